// The host's side of one expert: the module loaded, the expert created and started; on the way
// out the expert stopped and released before the module is let go. What the expert reports about
// devices is read into records by report/DeviceReading.h.
#pragma once

#include "com/ComPtr.h"
#include "host/ExpertIdentity.h"
#include "host/ModuleLibrary.h"

#include <string>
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

    // A null sink withdraws the current one.
    void advise(IkxSysExpertPlugPlaySink *sink);

private:
    ModuleLibrary library_; // declared first: it outlives the expert
    ComPtr<IkxSysExpert> expert_;
    bool started_ = false;
};

} // namespace kxsys
