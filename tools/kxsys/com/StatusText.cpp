/*
 * Puts a status code into words by asking two tables in turn: first the meanings tied to a named
 * operation, then the general ones. A code found in neither has an empty meaning, and its text is
 * then the bare hexadecimal number. No state is kept between calls.
 */
#include "com/StatusText.h"

#include "kxsys/kxSysTypes.h"

#include <cstdio>

namespace kxsys {
namespace {

// E_FAIL is the one code whose meaning depends on the operation; null sends the caller on to the
// general table.
const char *operationMeaning(HRESULT status, std::string_view operation) {
    if (status != E_FAIL)
        return nullptr;
    if (operation == "createSysApiExpert")
        return "runtime library missing or older than 1.11";
    if (operation == "Start")
        return "the device tree refused the observers";
    if (operation == "Advise")
        return "the notification worker could not be started";
    return nullptr;
}

const char *generalMeaning(HRESULT status) {
    switch (status) {
    case S_OK: return "success";
    case S_FALSE: return "nothing to report";
    case E_NOTIMPL: return "not implemented";
    case E_NOINTERFACE: return "interface not supported";
    case E_POINTER: return "null pointer";
    case E_FAIL: return "unspecified failure";
    case E_OUTOFMEMORY: return "out of memory";
    case KXSYS_E_WRONG_TYPE: return "the tag holds a value of another type";
    case KXSYS_E_NO_TAG: return "no value under that tag";
    case KXSYS_E_NO_ITEM: return "no device with that item name";
    default: return nullptr;
    }
}

} // namespace

std::string statusMeaning(HRESULT status, std::string_view operation) {
    const char *meaning = operationMeaning(status, operation);
    if (meaning == nullptr)
        meaning = generalMeaning(status);
    // A std::string must not be built from a null pointer, so an unknown code becomes "" here.
    return meaning != nullptr ? meaning : "";
}

std::string statusText(HRESULT status, std::string_view operation) {
    // "0x", eight digits and the terminator take 11 of the 16 characters.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
    std::string meaning = statusMeaning(status, operation);
    return meaning.empty() ? std::string(code) : std::string(code) + " (" + meaning + ")";
}

} // namespace kxsys
