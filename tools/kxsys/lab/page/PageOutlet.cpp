#include "lab/page/PageOutlet.h"

namespace kxsys::lab::page {

// Out of memory is the only failure here; the page then misses a change, and the next whole
// set (or a reload) puts it right.
void PageOutlet::whole(const LabModel &lab, bool first) {
    try {
        feed_.whole(lab, first);
    } catch (...) {
    }
}

void PageOutlet::changed(const LabChange &change, const LabModel &lab) {
    try {
        feed_.changed(change, lab);
    } catch (...) {
    }
}

void PageOutlet::connectionLost(const std::string &reason) {
    try {
        feed_.connectionLost(reason);
    } catch (...) {
    }
}

} // namespace kxsys::lab::page
