// Item names into the inventory's look-up and the expert's GetItemProperties, checked against
// the C library's own reading of a hexadecimal number (strtoull), minus the two cases the module
// refuses on purpose: a minus sign and a number beyond 32 bits.
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "brindle/CzuLock.h"
#include "com/CZUComPtr.h"
#include "devices/DeviceInventory.h"
#include "expert/ExpertFactory.h"
#include "vornSim.h"

namespace {

using zu::com::CZUComPtr;

// The position in this array is also the index of the fake node that stands for the identifier.
// The values include both ends of the 32-bit range.
const uint32_t kIdentifiers[] = {0x0, 0x1a2b, 0xffffffff, 0x10, 0xabcdef01};

void require(bool condition, const char *what) {
    if (!condition) {
        __builtin_printf("item name mismatch: %s\n", what);
        __builtin_trap();
    }
}

// Gives the number a name should be read as, or nothing if it must be refused.
std::optional<uint32_t> reference(const std::string &name) {
    size_t start = name.find_first_not_of(" \t\n\v\f\r");
    // strtoull accepts a minus and negates the result, so "-0" would read as 0 and match a listed
    // identifier. The blanks skipped here are those strtoull skips itself.
    if (start != std::string::npos && name[start] == '-')
        return std::nullopt;
    const char *text = name.c_str();
    char *end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(text, &end, 16);
    // Refuses text without a digit and numbers too large, such as "100000000". Text after the
    // number is allowed: "1a2bxyz" reads as 0x1a2b, and so does "0x1a2b".
    if (end == text || errno == ERANGE || number > 0xFFFFFFFFull)
        return std::nullopt;
    return uint32_t(number);
}

// Stands for device nodes; the inventory only compares their addresses.
iDeviceNode *fakeNode(size_t index) {
    static char storage[8];
    return reinterpret_cast<iDeviceNode *>(&storage[index]);
}

// Built on first use and kept for all later inputs, so look-ups must leave it unchanged. The
// entries are appended under its own lock.
zu::devices::DeviceInventory &inventory() {
    static zu::devices::DeviceInventory *listed = [] {
        auto *made = new zu::devices::DeviceInventory;
        const Brindle::CzuLock guard = made->lock();
        for (size_t i = 0; i < sizeof kIdentifiers / sizeof kIdentifiers[0]; ++i)
            made->append(fakeNode(i), kIdentifiers[i]);
        made->append(fakeNode(7), 0x1a2b); // younger twin: the older one is found
        return made;
    }();
    return *listed;
}

// Also made once and left running. The devices are inserted and settled before Start, and the
// second wait lets the start finish, so no look-up runs against a half-filled list.
IkxSysExpert *expert() {
    static IkxSysExpert *started = [] {
        IkxSysExpert *made = nullptr;
        vornSimReset();
        for (uint32_t identifier : kIdentifiers) {
            const std::string device = R"({"codes": {"1": " usb"}, "values": {"0": )" + std::to_string(identifier) +
                                       R"(, "19": 1}, "texts": {"7": "Varnholt"}})";
            vornSimInsertDevice(device.c_str());
        }
        vornSimWaitIdle();
        if (zu::expert::createGatedExpert(&made) != S_OK || made->Start() != S_OK)
            __builtin_trap();
        vornSimWaitIdle();
        return made;
    }();
    return started;
}

std::optional<size_t> expectedIndex(const std::optional<uint32_t> &identifier) {
    if (!identifier)
        return std::nullopt;
    // The first match wins, so 0x1a2b gives index 1 and not the twin at node 7.
    for (size_t i = 0; i < sizeof kIdentifiers / sizeof kIdentifiers[0]; ++i)
        if (kIdentifiers[i] == *identifier)
            return i;
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The look-up, on the 8-bit text as given.
    const std::string narrow(reinterpret_cast<const char *>(data), size);
    const std::string name = narrow.substr(0, narrow.find('\0'));
    const std::optional<size_t> index = expectedIndex(reference(name));
    {
        // The lock is held from the look-up until the returned node has been compared.
        const Brindle::CzuLock guard = inventory().lock();
        iDeviceNode *found = inventory().findDevice(name.c_str());
        require(found == (index ? fakeNode(*index) : nullptr), "findDevice");
    }

    // The expert, on the same text widened unit by unit, and on arbitrary 16-bit text.
    fuzz::FuzzInput in(data, size);
    // Reads the same bytes in another way: the first one now sets the length, and later ones may
    // pair up into 16-bit units.
    std::u16string wideText = in.text(64);
    wideText = wideText.substr(0, wideText.find(u'\0'));
    bool ascii = true;
    for (char16_t unit : wideText)
        ascii = ascii && unit < 0x80;
    for (const std::u16string &asked : {std::u16string(name.begin(), name.end()), wideText}) {
        bool asciiName = true;
        for (char16_t unit : asked)
            asciiName = asciiName && unit < 0x80;
        // Any non-null address will do: it makes a failing call prove that it clears the output.
        IkxSysPropertyBag *bag = reinterpret_cast<IkxSysPropertyBag *>(&ascii);
        const HRESULT status = expert()->GetItemProperties(asked.c_str(), &bag);
        require(status == S_OK || status == KXSYS_E_NO_ITEM, "GetItemProperties status");
        require((status == S_OK) == (bag != nullptr), "bag only on success");
        // The reference reads 8-bit text, so units from 0x80 up cannot be narrowed for it. Such
        // names are held just to the status and pointer checks above.
        if (asciiName) {
            const std::string text(asked.begin(), asked.end());
            require((status == S_OK) == expectedIndex(reference(text)).has_value(), "GetItemProperties finds");
        }
        if (bag != nullptr)
            bag->Release();
    }
    return 0;
}
