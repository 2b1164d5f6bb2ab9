// Enumerator over item names that owns its list; names are handed out as new system strings.
#pragma once

#include "com/CZUComEnumOnSTL.h"
#include "com/EnumContainers.h"
#include "com/EnumCopyPolicies.h"
#include "com/RuntimeOwner.h"
#include "kxsys/kxSysInterfaces.h"

namespace zu::com {

using ItemNameEnumBase = CZUComEnumOnSTL<IkxSysEnumStringList, BSTR, CopyNameToSystemString, ItemNameList,
                                         CZUComMultiThreadModelNoCS>;

class CkxSysEnumItemNamesSTL : public ItemNameEnumBase {
public:
    ~CkxSysEnumItemNamesSTL() override;
    // Takes ownership of names and starts at its first element.
    void own(ItemNameList *names) noexcept;
};

// The enumerator with one reference, which takes the names over. If it cannot be made, its status
// is thrown and the names stay with the caller.
IkxSysEnumStringList *makeItemNameEnumerator(OwnedItemNames &&names);

} // namespace zu::com
