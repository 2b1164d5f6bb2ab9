// A device description that parses as JSON but does not have the device file's shape.
#pragma once

#include <stdexcept>

namespace vornsim {

class FormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vornsim
