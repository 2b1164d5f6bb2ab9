/*
 * Makes system-string allocations fail on command. Off Windows the request goes straight to the
 * switch in winapi_test.h. On Windows the first request swaps three import slots of the running
 * program for wrappers, which ask two shared counters whether to return a failure or pass the call
 * on to the saved real function. The slots stay redirected afterwards, so later requests only set
 * the counters.
 */
#include "StringFaults.h"

#include <winapi.h>

#ifndef _WIN32
#include "winapi_test.h"

namespace bagtest {

void failStringAllocations(uint32_t after, uint32_t count) { winapiFailStringAllocations(after, count); }

} // namespace bagtest

#else
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace bagtest {
namespace {

std::atomic<uint32_t> succeedingLeft{0}, failingLeft{0};

// With (2, 1) two calls pass while succeedingLeft goes 2, 1, 0, the third fails and takes
// failingLeft to 0, and the fourth passes. While failingLeft is 0, succeedingLeft is not used up.
bool failsNow() {
    if (failingLeft.load() == 0)
        return false;
    if (succeedingLeft.load() > 0) {
        --succeedingLeft;
        return false;
    }
    // The all-ones count is not decremented, so failing goes on until the counters are set again.
    if (failingLeft.load() != 0xFFFFFFFFu)
        --failingLeft;
    return true;
}

using AllocateFn = BSTR(WINAPI *)(const OLECHAR *);
using AllocateLengthFn = BSTR(WINAPI *)(const OLECHAR *, UINT);
using ReallocateFn = INT(WINAPI *)(BSTR *, const OLECHAR *);
AllocateFn realAllocate;
AllocateLengthFn realAllocateLength;
ReallocateFn realReallocate;

BSTR WINAPI allocate(const OLECHAR *text) { return failsNow() ? nullptr : realAllocate(text); }
BSTR WINAPI allocateLength(const OLECHAR *text, UINT units) {
    return failsNow() ? nullptr : realAllocateLength(text, units);
}
INT WINAPI reallocate(BSTR *string, const OLECHAR *text) { return failsNow() ? FALSE : realReallocate(string, text); }

// The import address table entry of `name` from oleaut32 in this program, or null.
ULONG_PTR *importSlot(const char *name) {
    // A null module name gives the program's own executable, so imports of other loaded modules
    // are not searched.
    auto *base = reinterpret_cast<unsigned char *>(GetModuleHandleW(nullptr));
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto *library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        if (_stricmp(reinterpret_cast<const char *>(base + library->Name), "oleaut32.dll") != 0)
            continue;
        // The two tables run in parallel: this one still holds names after the loader has written
        // function addresses into the other.
        auto *names = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + library->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto *byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), name) == 0)
                return reinterpret_cast<ULONG_PTR *>(&slots->u1.Function);
        }
    }
    return nullptr;
}

template <class Fn> void redirect(const char *name, Fn wrapper, Fn &real) {
    ULONG_PTR *slot = importSlot(name);
    if (slot == nullptr)
        std::abort(); // the program does not import it: nothing could be made to fail
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    // Saved before the slot changes, so a wrapper always has a real function to call.
    real = reinterpret_cast<Fn>(*slot);
    *slot = reinterpret_cast<ULONG_PTR>(wrapper);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

void redirectOnce() {
    // A second redirection would save the wrapper as the real function, and it would then call
    // itself without end.
    static const bool redirected = [] {
        redirect("SysAllocString", &allocate, realAllocate);
        redirect("SysAllocStringLen", &allocateLength, realAllocateLength);
        redirect("SysReAllocString", &reallocate, realReallocate);
        return true;
    }();
    (void)redirected;
}

} // namespace

void failStringAllocations(uint32_t after, uint32_t count) {
    redirectOnce();
    // Switched off first, so a call on another thread does not meet the new success count together
    // with the old failure count.
    failingLeft = 0;
    succeedingLeft = after;
    failingLeft = count;
}

} // namespace bagtest
#endif
