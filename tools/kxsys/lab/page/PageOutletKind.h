// The page as `kxsys lab` knows it: --serve and its options, and the page made when they ask for it.
#pragma once

#include "lab/LabOutletKind.h"

namespace kxsys::lab {

extern const LabOutletKind pageOutlet;

} // namespace kxsys::lab
