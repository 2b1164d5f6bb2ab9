// The same translation unit, compiled as C++.
#include "Definitions.c"
