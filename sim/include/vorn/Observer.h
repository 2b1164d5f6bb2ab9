// An observer of the device tree, an object of the module. The runtime knows nothing of its
// class: it reads the object's table and calls slot 0, the notification, with the member calling
// convention, as a runtime built by another compiler does.
#pragma once

#include "vorn/MemberCall.h"

namespace vorn {

class DeviceNode;
struct Observer;

struct ObserverTable {
    void(VORN_MEMBER_CALL *notify)(Observer *self, DeviceNode *node); // slot 0
};

// The first word of every observer is its table.
struct Observer {
    const ObserverTable *table;
};

inline void notifyObserver(Observer *observer, DeviceNode *node) { observer->table->notify(observer, node); }

} // namespace vorn
