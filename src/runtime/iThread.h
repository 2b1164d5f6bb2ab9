// A thread body that the runtime's thread controller runs.
//
// The runtime calls this table by slot number with the layout of its own compiler: slot 0 holds
// that compiler's scalar deleting destructor, slot 1 the body. A C++ virtual destructor would
// take two slots here (complete and deleting), so the destructor is not virtual and slot 0 is an
// ordinary virtual function of the same form, holding the place.
#pragma once

#include <cstdint>

class iThread {
public:
    // Slot 0: the runtime never calls it, and the module never destroys a body through it; it
    // answers the object's address, as a deleting destructor does, and frees nothing.
    virtual void *scalarDeletingDestructor(uint32_t flags);
    // Slot 1: runs on the controller's thread; the argument is ignored.
    virtual uint32_t run(uint32_t argument) = 0;

protected:
    // The runtime library's own base clean-up; the owner of a body destroys it by its own type.
    ~iThread();
};
