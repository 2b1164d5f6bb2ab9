// An expert made through the module's factory and started against the simulated device tree;
// it stops and goes when this does.
#pragma once

#include <winapi.h>

#include "com/CZUComPtr.h"
#include "expert/ExpertFactory.h"
#include "kxsys/kxSysInterfaces.h"
#include "support/Require.h"
#include "vornSim.h"

namespace bench {

class StartedExpert {
public:
    StartedExpert() {
        require(zu::expert::createGatedExpert(expert_.put()) == S_OK, "the expert cannot be made");
        require(expert_->Start() == S_OK, "the expert does not start");
        vornSimWaitIdle();
    }
    StartedExpert(const StartedExpert &) = delete;
    StartedExpert &operator=(const StartedExpert &) = delete;
    ~StartedExpert() {
        expert_->Stop();
        vornSimWaitIdle();
    }

    IkxSysExpert *operator->() const { return expert_.get(); }
    IkxSysExpert *get() const { return expert_.get(); }

private:
    zu::com::CZUComPtr<IkxSysExpert> expert_;
};

} // namespace bench
