#include "report/DeviceReading.h"

#include "KxsysError.h"
#include "host/ItemCollector.h"
#include "report/BagReader.h"
#include "report/ItemName.h"

namespace kxsys {

std::vector<DeviceRecord> reportAll(const ExpertSession &session) {
    ComPtr<ItemCollector> collector = ComPtr<ItemCollector>::attach(new ItemCollector);
    check(session.expert()->ReportAllItems(collector.get()), "ReportAllItems");
    std::vector<DeviceRecord> devices;
    for (const ComPtr<IkxSysPropertyBag> &bag : collector->bags())
        devices.push_back(readBag(bag.get()));
    return devices;
}

DeviceRecord deviceNamed(const ExpertSession &session, const std::string &itemName) {
    HRESULT status = S_OK;
    DeviceRecord record = readDevice(session.expert(), toWide(itemName), &status);
    check(status, "GetItemProperties");
    // The bag's kTagItemName is the name as it was asked for; the device's own name is the
    // canonical one, the name that list and report print.
    if (const std::optional<std::string> canonical = canonicalItemName(itemName))
        record.item = *canonical;
    return record;
}

DeviceRecord readDevice(IkxSysExpert *expert, const WideString &itemName, HRESULT *status) {
    ComPtr<IkxSysPropertyBag> bag;
    *status = expert->GetItemProperties(itemName.c_str(), bag.put());
    if (FAILED(*status) || !bag)
        return DeviceRecord{toUtf8(itemName), {}};
    return readBag(bag.get(), toUtf8(itemName));
}

} // namespace kxsys
