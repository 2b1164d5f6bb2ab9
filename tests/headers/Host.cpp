// The same translation unit, compiled as C++.
#include "Host.c"
