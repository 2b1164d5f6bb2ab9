// Which identifier names which interface, so that interface tables and QueryInterface calls are
// written with types alone.
#pragma once

#include "kxsys/zuvornsys.h"

namespace kxsys {

template <class Interface> struct InterfaceTraits;

#define KXSYS_INTERFACE(Interface)                                  \
    template <> struct InterfaceTraits<Interface> {                 \
        static const IID &id() { return IID_##Interface; }          \
    }

KXSYS_INTERFACE(IUnknown);
KXSYS_INTERFACE(IkxSysExpert);
KXSYS_INTERFACE(IkxSysExpertInfo);
KXSYS_INTERFACE(IkxSysExpertPlugPlay);
KXSYS_INTERFACE(IkxSysPropertyBag);
KXSYS_INTERFACE(IkxSysPropertyBag2);
KXSYS_INTERFACE(IkxSysPropertyBag3);
KXSYS_INTERFACE(IkxSysPropertyBag4);
KXSYS_INTERFACE(IkxSysEnumStringList);
KXSYS_INTERFACE(IkxSysEnumPropertyTag);
KXSYS_INTERFACE(IkxSysItemCollector);
KXSYS_INTERFACE(IkxSysExpertPlugPlaySink);

#undef KXSYS_INTERFACE

template <class Interface> const IID &interfaceId() { return InterfaceTraits<Interface>::id(); }

} // namespace kxsys
