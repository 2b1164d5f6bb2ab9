// The host's side of one expert: the module loaded, the expert created and started; on the way
// out the expert stopped and released before the module is let go.
#pragma once

#include "com/ComPtr.h"
#include "host/ModuleLibrary.h"
#include "report/DeviceRecord.h"
#include "text/Utf8.h"

#include <vector>

namespace kxsys {

class ExpertSession {
public:
    // Throws SetupError (module) or OperationFailed (createSysApiExpert, Start).
    explicit ExpertSession(const std::string &modulePath);
    ExpertSession(const ExpertSession &) = delete;
    ExpertSession &operator=(const ExpertSession &) = delete;
    ~ExpertSession();

    IkxSysExpert *expert() const { return expert_.get(); }

    ExpertIdentity identity() const;
    std::vector<std::string> itemNames() const;
    std::vector<DeviceRecord> reportAll() const;
    // Throws OperationFailed with the module's status (0x80040375 for an unknown name). The
    // record's item is the device's own item name, however the name was written.
    DeviceRecord device(const std::string &itemName) const;

    // A null sink withdraws the current one.
    void advise(IkxSysExpertPlugPlaySink *sink);

private:
    ModuleLibrary library_; // declared first: it outlives the expert
    ComPtr<IkxSysExpert> expert_;
    bool started_ = false;
};

// Reads one device through GetItemProperties; the status, failure or not, goes to *status.
DeviceRecord readDevice(IkxSysExpert *expert, const WideString &itemName, HRESULT *status);

} // namespace kxsys
