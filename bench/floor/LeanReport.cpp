/*
 * Turns each listed identifier into an item name and fills the bag directly from the stored node,
 * with no lookup between, before the collector receives it.
 */
#include "floor/LeanReport.h"

#include "com/CZUComPtr.h"
#include "propertybag/CkxDynamicPropertyBag.h"

namespace bench {

void leanReport(const std::vector<ListedNode> &listed, IkxSysItemCollector &collector) {
    LeanText text;
    for (const ListedNode &device : listed) {
        const LeanItemName name(device.identifier);
        auto bag = zu::com::CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
        leanFill(*device.node, name.units, *bag.get(), text);
        collector.AddItem(bag.get());
    }
}

} // namespace bench
