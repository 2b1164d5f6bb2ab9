// The storage of the interface and class identifiers, which the host headers only declare.
#define KXSYS_DEFINE_GUIDS
#include "kxsys/zuvornsys.h"
