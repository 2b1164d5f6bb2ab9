/*
 * Each node's identifier is read first, then the module's code and the floor's run against
 * separate tracing wrappers around that same node. The listing decision is compared before the bag
 * is filled, and the recorded reads are compared as whole lists, so a missing, extra or reordered
 * read counts as a difference. The first mismatch prints the device and exits with status 2, so
 * returning at all means that every node in the list agreed.
 */
#include "floor/FloorCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brindle/CzuLock.h"
#include "com/CZUComPtr.h"
#include "devices/DeviceInventory.h"
#include "devices/NodeAttributes.h"
#include "devices/NodeText.h"
#include "devices/PropertyTranslation.h"
#include "devices/ReportingRule.h"
#include "floor/LeanTranslation.h"
#include "floor/TracingNode.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "support/BagContents.h"

namespace bench {
namespace {

[[noreturn]] void differ(uint32_t identifier, const char *what) {
    std::fprintf(stderr, "bench: the floor and the module differ on device %08x: %s\n", identifier, what);
    std::exit(2);
}

// std::visit calls this with each side's held type. Unlike types take the first overload and
// differ; equal types compare byte for byte. WideText needs its own overload because memcmp would
// compare the object's representation instead of its text.
struct SameValue {
    template <class A, class B> bool operator()(const A &, const B &) const { return false; }
    template <class T> bool operator()(const T &a, const T &b) const { return std::memcmp(&a, &b, sizeof a) == 0; }
    bool operator()(const WideText &a, const WideText &b) const { return a == b; }
};

// Compares position by position, so the same entries in another order count as different.
bool sameContents(const BagContents &a, const BagContents &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].tag != b[i].tag || !std::visit(SameValue{}, a[i].value, b[i].value))
            return false;
    return true;
}

using BagPtr = zu::com::CZUComPtr<zu::com::CZUComObject<zu::propertybag::CkxDynamicPropertyBag>>;

void requireSameRule(iDeviceNode &node, uint32_t identifier) {
    TracingNode moduleSide(node), floorSide(node);
    zu::devices::NodeText moduleText;
    LeanText floorText;
    const bool moduleLists = zu::devices::isReportable(moduleSide, moduleText);
    if (moduleLists != leanIsReportable(floorSide, floorText))
        differ(identifier, "whether it is listed");
    if (moduleSide.reads != floorSide.reads)
        differ(identifier, "the reporting rule's reads");
}

void requireSameFill(iDeviceNode &node, uint32_t identifier) {
    TracingNode moduleSide(node), floorSide(node);
    const LeanItemName name(identifier);
    auto moduleBag = BagPtr::attach(zu::propertybag::createBag());
    {
        zu::devices::DeviceInventory inventory;
        zu::devices::NodeText text;
        {
            Brindle::CzuLock guard(inventory.lock());
            inventory.append(&moduleSide, identifier);
        }
        if (zu::devices::fillProperties(inventory, identifier, name.units, *moduleBag.get(), text) != S_OK)
            differ(identifier, "the module did not fill its bag");
        // Declared after the inventory and so destroyed before it: the lock is let go while the
        // inventory still exists.
        Brindle::CzuLock guard(inventory.lock());
        inventory.clear();
    }
    auto floorBag = BagPtr::attach(zu::propertybag::createBag());
    LeanText text;
    leanFill(floorSide, name.units, *floorBag.get(), text);
    if (moduleSide.reads != floorSide.reads)
        differ(identifier, "the translation's reads");
    if (!sameContents(readContents(*moduleBag.get()), readContents(*floorBag.get())))
        differ(identifier, "the bags' contents");
}

} // namespace

void requireSameWork(const std::vector<iDeviceNode *> &nodes) {
    for (iDeviceNode *node : nodes) {
        // Read from the node itself, not through a tracer, so this read appears in neither list.
        const uint32_t identifier = zu::devices::valueOf(*node, zu::devices::value::kIdentifier);
        requireSameRule(*node, identifier);
        requireSameFill(*node, identifier);
    }
}

} // namespace bench
