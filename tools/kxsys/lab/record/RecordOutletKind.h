// The record as an outlet of `kxsys lab`: --record DB and its options attach a Recorder.
#pragma once

#include "lab/LabOutletKind.h"

namespace kxsys::lab::record {

extern const LabOutletKind recordOutlet;

} // namespace kxsys::lab::record
