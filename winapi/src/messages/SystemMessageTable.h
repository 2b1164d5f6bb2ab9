#pragma once
#include <winapi.h>

#include <cstddef>

namespace winapi {

struct SystemMessage {
    DWORD id;
    const char *text; // without the closing line break
};

// Sorted by id.
extern const SystemMessage kSystemMessages[];
extern const size_t kSystemMessageCount;

// Null for an id the system has no text for.
const char *systemMessageText(DWORD id);

} // namespace winapi
