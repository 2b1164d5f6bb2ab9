// The enumerator the sink is handed with each change, naming that one device. A sink that kept no
// reference to the last one is handed it again, its name rewritten in place for the next device
// and from its start, so that the records the worker takes out of the queue together make one
// enumerator and one name rather than one each; otherwise a new one is made.
#pragma once

#include <cstdint>

#include "com/CZUComPtr.h"
#include "com/EnumContainers.h"
#include "kxsys/kxSysInterfaces.h"

namespace zu::expert {

class ChangeEnumerator {
public:
    // Throws when a new enumerator cannot be made; then this holds none.
    IkxSysEnumStringList *naming(uint32_t identifier);

    // Releases this reference; never allocates.
    void letGo() noexcept { enumerator_.reset(); }

private:
    bool heldHereAlone() const noexcept;

    zu::com::CZUComPtr<IkxSysEnumStringList> enumerator_;
    zu::com::ItemNameList *names_ = nullptr; // the enumerator's own list
};

} // namespace zu::expert
