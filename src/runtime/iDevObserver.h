// Observers the device tree calls on its own threads when a node is inserted or removed.
#pragma once

class iDeviceNode;

class iDevObserver {
public:
    virtual void notify(iDeviceNode *node) = 0;
    virtual ~iDevObserver() = default;
};

class iDevObserverDeviceInserted : public iDevObserver {};
class iDevObserverDeviceRemoved : public iDevObserver {};
