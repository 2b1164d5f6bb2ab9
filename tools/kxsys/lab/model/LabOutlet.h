// A consumer of the lab model's changes: the terminal view, the record, the page.
#pragma once
#include "lab/model/LabModel.h"
#include <string>

namespace kxsys::lab {

// A consumer of the lab model. Every call comes from one thread, never two at once, in the order
// the broker delivered the messages; the model is already up to date when a call is made. An outlet
// must not block for long (queue slow work on its own thread) and must not throw.
class LabOutlet {
public:
    virtual ~LabOutlet() = default;
    // The broker's retained set is whole: once after the first connection (first == true) and after
    // every reconnect. `lab` is the whole lab as it is now; an outlet reconciles what it holds with it.
    virtual void whole(const LabModel &lab, bool first) = 0;
    // One change after the lab was whole.
    virtual void changed(const LabChange &change, const LabModel &lab) = 0;
    // The connection to the broker was lost: until the next whole(), changes may have been missed.
    virtual void connectionLost(const std::string &reason) { (void)reason; }

    // True when the outlet's work is done once the lab was first whole (a one-shot listing):
    // the run ends there unless another outlet runs until the stop.
    virtual bool finishedWhenWhole() const { return false; }
    // False when the outlet never reads a device's properties text: the model then keeps none
    // (a lab of many devices is read faster and held in less memory).
    virtual bool readsProperties() const { return true; }
    // The run stopped (Ctrl-C, SIGTERM): called once, after the connection closed and the last change.
    virtual void stopped() {}
};

} // namespace kxsys::lab
