// The identifier of each interface, for code that names interfaces by type.
#pragma once

#include <winapi.h>

#include "kxsys/kxSysInterfaces.h"

namespace zu::com {

// Declared but not defined, so naming an interface that has no specialization below fails to
// compile instead of yielding a wrong identifier.
template <class Interface> struct InterfaceId;

// Returns a reference to the identifier object itself, not a copy: InterfaceList stores its
// address in a static table, so the object must live as long as that table.
#define ZU_INTERFACE_ID(Interface, id) \
    template <> struct InterfaceId<Interface> { static const IID &get() { return id; } }

// InterfaceList::query compares against this one before it walks its table.
ZU_INTERFACE_ID(IUnknown, IID_IUnknown);
ZU_INTERFACE_ID(IkxSysExpert, IID_IkxSysExpert);
ZU_INTERFACE_ID(IkxSysExpertInfo, IID_IkxSysExpertInfo);
ZU_INTERFACE_ID(IkxSysExpertPlugPlay, IID_IkxSysExpertPlugPlay);
ZU_INTERFACE_ID(IkxSysPropertyBag, IID_IkxSysPropertyBag);
ZU_INTERFACE_ID(IkxSysPropertyBag2, IID_IkxSysPropertyBag2);
ZU_INTERFACE_ID(IkxSysPropertyBag3, IID_IkxSysPropertyBag3);
ZU_INTERFACE_ID(IkxSysPropertyBag4, IID_IkxSysPropertyBag4);
ZU_INTERFACE_ID(IkxSysEnumStringList, IID_IkxSysEnumStringList);
ZU_INTERFACE_ID(IkxSysEnumPropertyTag, IID_IkxSysEnumPropertyTag);
ZU_INTERFACE_ID(IkxSysItemCollector, IID_IkxSysItemCollector);
ZU_INTERFACE_ID(IkxSysExpertPlugPlaySink, IID_IkxSysExpertPlugPlaySink);

#undef ZU_INTERFACE_ID

template <class Interface> const IID &interfaceId() { return InterfaceId<Interface>::get(); }

} // namespace zu::com
