/*
 * The Win32 subset this system calls. On Windows this is the system's own headers; on POSIX it
 * declares our stand-in, libwinapi.so, which answers the same calls with the same behaviour.
 * Usable from C and from C++.
 */
#ifndef ZU_WINAPI_H
#define ZU_WINAPI_H

#ifdef _WIN32

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <time.h>

#else /* the POSIX stand-in */

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <time.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define ZU_WINAPI_EXTERN_C extern "C"
#else
#define ZU_WINAPI_EXTERN_C extern
#endif

#define WINAPI
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define __stdcall
#define WINAPI_IMPORT ZU_WINAPI_EXTERN_C __attribute__((visibility("default")))

/* Integers whose width the contract fixes: 32 bits on both platforms, whatever `long` is. */
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef int32_t BOOL;
typedef int32_t HRESULT;
typedef int32_t INT;
typedef uint32_t UINT;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t ULONG_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef char CHAR;
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef OLECHAR *BSTR;
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef void *HANDLE;
typedef void *HLOCAL;
typedef void *HMODULE;
typedef void *HINSTANCE;
typedef BOOL *LPBOOL;
typedef DWORD *LPDWORD;
typedef intptr_t (*FARPROC)(void);
typedef int errno_t;
typedef int64_t __time64_t;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
#ifdef __cplusplus
typedef const GUID &REFGUID;
typedef const IID &REFIID;
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
#else
typedef const GUID *REFGUID;
typedef const IID *REFIID;
#define IsEqualGUID(a, b) (memcmp((a), (b), sizeof(GUID)) == 0)
#endif
#define IsEqualIID(a, b) IsEqualGUID(a, b)

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

/* Opaque here: the stand-in keeps a recursive mutex inside. */
typedef struct _CRITICAL_SECTION {
    union {
        unsigned char bytes[64];
        long long alignment;
        void *pointerAlignment;
    } opaque;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

#define TRUE 1
#define FALSE 0

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_HANDLE ((HRESULT)0x80070006)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_INVALID_DATA 13u
#define ERROR_OUTOFMEMORY 14u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_MR_MID_NOT_FOUND 317u
#define ERROR_INVALID_FLAGS 1004u
#define ERROR_NO_UNICODE_TRANSLATION 1113u

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

#ifdef __cplusplus
extern "C" {
#endif

/* Library loading */
WINAPI_IMPORT HMODULE LoadLibraryA(LPCSTR fileName);
WINAPI_IMPORT HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
/* The wide forms take UTF-16 names, which the stand-in hands to the system as UTF-8 bytes. */
WINAPI_IMPORT HMODULE LoadLibraryW(LPCWSTR fileName);
WINAPI_IMPORT HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
WINAPI_IMPORT BOOL FreeLibrary(HMODULE module);
WINAPI_IMPORT FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
WINAPI_IMPORT BOOL DisableThreadLibraryCalls(HMODULE module);
/* The module's full path, as it was resolved when the module was loaded. When it does not fit
 * with its NUL, the first `size` characters without a NUL, `size` and ERROR_INSUFFICIENT_BUFFER. */
WINAPI_IMPORT DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
WINAPI_IMPORT DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
/* FROM_ADDRESS: `moduleName` is an address inside the module wanted. Without UNCHANGED_REFCOUNT
 * the module's count is raised, to be lowered with FreeLibrary. */
WINAPI_IMPORT BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE *module);

/* Environment */
/* The value's length without its NUL; when `size` is too small, the size needed with it; 0 and
 * ERROR_ENVVAR_NOT_FOUND when the variable is not set. */
WINAPI_IMPORT DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
WINAPI_IMPORT DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);

/* Module handles: `name` is a module name, or with FROM_ADDRESS any address inside the module.
   PIN keeps the module loaded until the process ends; UNCHANGED_REFCOUNT takes no reference. */
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u
WINAPI_IMPORT BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE *module);

/* Errors and system texts */
WINAPI_IMPORT DWORD GetLastError(void);
WINAPI_IMPORT void SetLastError(DWORD error);
WINAPI_IMPORT DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                   LPSTR buffer, DWORD size, va_list *arguments);
WINAPI_IMPORT HLOCAL LocalFree(HLOCAL memory);

/* Events and critical sections */
WINAPI_IMPORT HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                                  LPCSTR name);
WINAPI_IMPORT BOOL SetEvent(HANDLE event);
WINAPI_IMPORT BOOL ResetEvent(HANDLE event);
WINAPI_IMPORT DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
WINAPI_IMPORT BOOL CloseHandle(HANDLE handle);
WINAPI_IMPORT void InitializeCriticalSection(LPCRITICAL_SECTION section);
WINAPI_IMPORT void EnterCriticalSection(LPCRITICAL_SECTION section);
WINAPI_IMPORT void LeaveCriticalSection(LPCRITICAL_SECTION section);
WINAPI_IMPORT void DeleteCriticalSection(LPCRITICAL_SECTION section);
WINAPI_IMPORT LONG InterlockedIncrement(LONG volatile *value);
WINAPI_IMPORT LONG InterlockedDecrement(LONG volatile *value);
WINAPI_IMPORT void Sleep(DWORD milliseconds);
WINAPI_IMPORT DWORD GetCurrentThreadId(void);

/* Code pages */
WINAPI_IMPORT UINT GetACP(void);
WINAPI_IMPORT int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes,
                                      LPWSTR destination, int destinationUnits);
WINAPI_IMPORT int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits,
                                      LPSTR destination, int destinationBytes, LPCSTR defaultChar,
                                      LPBOOL usedDefaultChar);

/* Task memory and system strings, shared by the host and every module of the process */
WINAPI_IMPORT LPVOID CoTaskMemAlloc(SIZE_T bytes);
WINAPI_IMPORT LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
WINAPI_IMPORT void CoTaskMemFree(LPVOID block);
WINAPI_IMPORT BSTR SysAllocString(const OLECHAR *text);
WINAPI_IMPORT BSTR SysAllocStringLen(const OLECHAR *text, UINT units);
/* Replaces *string with a copy of text, keeping its block when it can; FALSE, and *string as it
   was, when memory runs out. */
WINAPI_IMPORT INT SysReAllocString(BSTR *string, const OLECHAR *text);
WINAPI_IMPORT UINT SysStringLen(BSTR text);
WINAPI_IMPORT UINT SysStringByteLen(BSTR text);
WINAPI_IMPORT void SysFreeString(BSTR text);

/* Time */
WINAPI_IMPORT BOOL FileTimeToLocalFileTime(const FILETIME *utc, LPFILETIME local);
WINAPI_IMPORT BOOL FileTimeToSystemTime(const FILETIME *fileTime, LPSYSTEMTIME systemTime);
WINAPI_IMPORT __time64_t _mktime64(struct tm *fields);
WINAPI_IMPORT errno_t _localtime64_s(struct tm *fields, const __time64_t *time);

WINAPI_IMPORT const IID IID_IUnknown;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
#else
typedef struct IUnknown IUnknown;
typedef struct IUnknownVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IUnknown *This, REFIID iid, void **out);
    ULONG(STDMETHODCALLTYPE *AddRef)(IUnknown *This);
    ULONG(STDMETHODCALLTYPE *Release)(IUnknown *This);
} IUnknownVtbl;
struct IUnknown {
    IUnknownVtbl *lpVtbl;
};
#endif
typedef IUnknown *LPUNKNOWN;

#endif /* _WIN32 */

#endif /* ZU_WINAPI_H */
