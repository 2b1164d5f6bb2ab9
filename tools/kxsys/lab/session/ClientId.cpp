/*
 * Builds an identifier from a fixed prefix, the role and a random number, seeding a new generator
 * on every call.
 */
#include "lab/session/ClientId.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace kxsys::lab {

std::string clientId(const std::string &role) {
    std::random_device device;
    std::mt19937_64 random(uint64_t(device()) ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Sixteen hex digits and the terminating null.
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return "kxsys-" + role + "-" + suffix;
}

} // namespace kxsys::lab
