// A thread body that the runtime's thread controller runs.
#pragma once

#include <cstdint>

class iThread {
public:
    // The runtime library's own base clean-up.
    virtual ~iThread();
    // Runs on the controller's thread; the argument is ignored.
    virtual uint32_t run(uint32_t argument) = 0;
};
