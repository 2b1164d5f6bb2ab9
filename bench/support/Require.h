// A benchmark whose set-up fails cannot measure anything: it says why and ends the run.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace bench {

inline void require(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "bench: %s\n", what);
        std::exit(2);
    }
}

} // namespace bench
