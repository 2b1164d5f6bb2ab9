// The control API of vornSim.h.
#include "vornSim.h"

#include "Runtime.h"
#include "threads/SimThreadController.h"
#include "vornsim/DeviceFile.h"
#include "memory/Allocator.h"

#include <algorithm>
#include <cstring>
#include <string>

using vornsim::Runtime;

namespace {

constexpr int kFailed = -1;

// Control calls answer with a code; nothing may be thrown out of them.
template <class Result, class Body> Result guarded(Result onFailure, Body body) {
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

// "L:C" as the words kxsys and the Python package put it in: "line L, column C".
std::string linePosition(const std::string &position) {
    const size_t colon = position.find(':');
    return "line " + position.substr(0, colon) + ", column " + position.substr(colon + 1);
}

// Copies `text` into the caller's buffer, cut before a UTF-8 sequence that does not fit whole.
void writeMessage(const std::string &text, char *message, uint32_t size) {
    if (message == nullptr || size == 0)
        return;
    // One byte is reserved for the terminator. If the first byte left out is a continuation byte,
    // the cut moves back to the start of its sequence: "ab" plus a two-byte character in a buffer
    // of 4 starts at length 3 and ends as "ab".
    size_t length = std::min<size_t>(text.size(), size - 1);
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(message, text.data(), length);
    message[length] = '\0';
}

} // namespace

extern "C" {

void vornSimReset(void) {
    // The 0 exists only because guarded needs a value to return; an exception from the reset is
    // swallowed.
    guarded(0, [] { Runtime::instance().reset(); return 0; });
}

void vornSimSetVersion(uint32_t word) { Runtime::instance().setVersion(word); }

uint32_t vornSimInsertDevice(const char *deviceJson) {
    // 0 is the one failure answer: null text, a description the parser does not accept and an
    // exception all end in it.
    return guarded(0u, [deviceJson] {
        if (deviceJson == nullptr)
            return 0u;
        auto description = vornsim::parseDeviceText(deviceJson);
        return description ? Runtime::instance().tree().insert(std::move(*description)) : 0u;
    });
}

int vornSimRemoveDevice(uint32_t handle) {
    return guarded(kFailed, [handle] { return Runtime::instance().tree().remove(handle) ? 0 : kFailed; });
}

int vornSimAnnounce(uint32_t handle, int kind) {
    return guarded(kFailed, [handle, kind] {
        // Checked before the mapping, because the conditional below would turn every value other
        // than VORN_SIM_INSERTED into a removal.
        if (kind != VORN_SIM_INSERTED && kind != VORN_SIM_REMOVED)
            return kFailed;
        const auto announced = kind == VORN_SIM_INSERTED ? vornsim::AnnouncementKind::inserted
                                                         : vornsim::AnnouncementKind::removed;
        return Runtime::instance().tree().announce(handle, announced) ? 0 : kFailed;
    });
}

int vornSimLoadDevices(const char *fileJson) {
    return guarded(kFailed, [fileJson] {
        if (fileJson == nullptr)
            return kFailed;
        return Runtime::instance().loadDevices(fileJson, "vornSimLoadDevices") ? 0 : kFailed;
    });
}

int vornSimCheckDeviceFile(const char *fileText, uint32_t length, char *message, uint32_t size) {
    // Clears the buffer first, so that a file that fits, a null text or an exception leaves an
    // empty message instead of the caller's old bytes.
    writeMessage("", message, size);
    return guarded(kFailed, [fileText, length, message, size] {
        if (fileText == nullptr)
            return kFailed;
        // The length is explicit, so the text needs no terminator and may contain null bytes.
        const vornsim::DeviceFileResult result = vornsim::parseDeviceFile(std::string(fileText, length));
        if (result.file)
            return VORN_SIM_FILE_FITS;
        if (!result.position.empty()) {
            writeMessage(linePosition(result.position) + ": " + result.message, message, size);
            return VORN_SIM_FILE_NOT_JSON;
        }
        writeMessage(result.message, message, size);
        return VORN_SIM_FILE_BREAKS_FORM;
    });
}

void vornSimWaitIdle(void) {
    guarded(0, [] { Runtime::instance().tree().waitIdle(); return 0; });
}

// With after = 2 and count = 1 the next two allocations succeed, the third fails and the fourth
// succeeds again.
void vornSimFailAllocations(uint32_t after, uint32_t count) { vornsim::failAllocations(after, count); }

uint32_t vornSimLiveBlocks(void) { return vornsim::liveBlocks(); }

uint32_t vornSimLiveBytes(void) { return vornsim::liveBytes(); }

// Affects only later registrations; observers already registered keep being notified.
void vornSimRefuseObservers(int refuse) { Runtime::instance().tree().refuseObservers(refuse != 0); }

void vornSimRefuseThreads(int refuse) { Runtime::instance().refuseThreads(refuse != 0); }

uint32_t vornSimObserverCount(void) { return Runtime::instance().tree().observerCount(); }

uint32_t vornSimLiveThreadControllers(void) { return vornsim::SimThreadController::live(); }

} // extern "C"
