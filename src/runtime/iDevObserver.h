// Observers the device tree calls on its own threads when a node is inserted or removed.
//
// The runtime calls slot 0 and nothing else; the table holds exactly that one slot, so the
// destructor is not virtual (observers are members of their owner, never deleted through this
// base).
#pragma once

class iDeviceNode;

class iDevObserver {
public:
    // Slot 0.
    virtual void notify(iDeviceNode *node) = 0;

protected:
    ~iDevObserver() = default;
};

class iDevObserverDeviceInserted : public iDevObserver {
protected:
    ~iDevObserverDeviceInserted() = default;
};
class iDevObserverDeviceRemoved : public iDevObserver {
protected:
    ~iDevObserverDeviceRemoved() = default;
};
