// The C entry points of the runtime library, looked up by name at run time. The simulated
// runtime defines them; the module binds them through RuntimeLibrary.
#pragma once

#include <cstddef>
#include <cstdint>

#include <winapi.h>

class iDeviceTree;
class iThread;
class iThreadController;
struct tThreadControllerParam;

extern "C" {
using vornGetCurrentVersionFn = uint32_t();
using vornCompareVersionFn = int32_t(uint32_t a, uint32_t b);
using vornVersionToStringFn = void(uint32_t version, char *buffer16);
using memNewUsingCRTFn = void *(size_t size, uint32_t flags, int32_t *status);
using memDeleteFn = void(void *block);
using vornGetDeviceTreeFn = iDeviceTree *();
using vornCreateThreadControllerFn = iThreadController *(const tThreadControllerParam *param, int32_t *status);
using vornDestroyThreadControllerFn = void(iThreadController *controller, int32_t *status);
using vornThreadBaseDestructFn = void(iThread *thread);
}

namespace zu::runtime {

// Names under which the library exports them (C linkage, no decoration).
inline constexpr const char kGetCurrentVersion[] = "vornGetCurrentVersion";
inline constexpr const char kCompareVersion[] = "vornCompareVersion";
inline constexpr const char kVersionToString[] = "vornVersionToString";
inline constexpr const char kMemNewUsingCRT[] = "_memNewUsingCRT";
inline constexpr const char kMemDelete[] = "_memDelete";
inline constexpr const char kGetDeviceTree[] = "vornGetDeviceTree";
inline constexpr const char kCreateThreadController[] = "vornCreateThreadController";
inline constexpr const char kDestroyThreadController[] = "vornDestroyThreadController";
inline constexpr const char kThreadBaseDestruct[] = "vornThreadBaseDestruct";

// The library's file name, wide as every path the module loads by.
#ifdef _WIN32
inline constexpr WCHAR kRuntimeLibraryName[] = L"zuvornu.dll";
#else
inline constexpr WCHAR kRuntimeLibraryName[] = u"libzuvornu.so";
#endif

} // namespace zu::runtime
