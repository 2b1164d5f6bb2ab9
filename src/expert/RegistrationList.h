// The list of observer registrations handed to the device tree, owning its array of record
// pointers (runtime memory), which goes back to the runtime allocator however the owner is left.
#pragma once

#include <cstdint>

#include "runtime/tObserverRegistration.h"

namespace zu::expert {

class RegistrationList {
public:
    static constexpr uint32_t kInitialCapacity = 2;

    RegistrationList() noexcept; // a failed allocation sets the failure flag
    RegistrationList(const RegistrationList &) = delete;
    RegistrationList &operator=(const RegistrationList &) = delete;
    ~RegistrationList();

    // Appends the record (not copied: it must outlive the list's use). When full the array grows
    // to twice its capacity; if that fails the failure flag is set and the record is not added.
    void append(tObserverRegistration *record) noexcept;

    bool failed() const { return list_.failed != 0; }
    tRegistrationList *get() { return &list_; }

private:
    bool grow() noexcept;

    tRegistrationList list_;
};

} // namespace zu::expert
