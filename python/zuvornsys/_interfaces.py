"""The host interfaces of include/kxsys: identifiers and the slot and signature of each operation."""

import ctypes
import uuid

from ._platform import FUNCTYPE

HRESULT = ctypes.c_int32
ULONG = ctypes.c_uint32
BOOL = ctypes.c_int32
BSTR = ctypes.c_void_p  # 16-bit code units on both builds, so never ctypes.c_wchar_p
POINTER = ctypes.POINTER
VOIDP = ctypes.c_void_p


class GUID(ctypes.Structure):
    _fields_ = [("Data1", ctypes.c_uint32), ("Data2", ctypes.c_uint16), ("Data3", ctypes.c_uint16),
                ("Data4", ctypes.c_uint8 * 8)]

    @classmethod
    def from_uuid(cls, value):
        return cls.from_buffer_copy(value.bytes_le)

    def to_uuid(self):
        return uuid.UUID(bytes_le=bytes(self))


class Timestamp(ctypes.Structure):
    """kxSysAttrTimestampUTC: fraction of a second in units of 2^-64 s, seconds since 1904 UTC."""
    _fields_ = [("fraction", ctypes.c_uint64), ("seconds", ctypes.c_int64)]


class Interface:
    """One interface: its identifier and its operations by name, each a (slot, prototype) pair.

    The prototypes take the interface pointer first, as every slot does.
    """

    def __init__(self, name, iid, base, operations):
        self.name = name
        self.iid = GUID.from_uuid(uuid.UUID(iid)) if iid else None
        self.slots = dict(base.slots) if base else {}
        first = len(self.slots)
        for offset, (operation, restype, argtypes) in enumerate(operations):
            self.slots[operation] = (first + offset, FUNCTYPE(restype, VOIDP, *argtypes))

    def __repr__(self):
        return "<interface %s>" % self.name


IUnknown = Interface("IUnknown", "00000000-0000-0000-C000-000000000046", None, [
    ("QueryInterface", HRESULT, (POINTER(GUID), POINTER(VOIDP))),
    ("AddRef", ULONG, ()),
    ("Release", ULONG, ()),
])


def _enumerator_operations(element):
    return [
        ("Next", HRESULT, (ULONG, POINTER(element), POINTER(ULONG))),
        ("Skip", HRESULT, (ULONG,)),
        ("Reset", HRESULT, ()),
        ("Clone", HRESULT, (POINTER(VOIDP),)),
    ]


IkxSysEnumStringList = Interface("IkxSysEnumStringList", "FB09815D-7F02-459F-87B8-78227BE84126", IUnknown,
                                 _enumerator_operations(BSTR))
IkxSysEnumPropertyTag = Interface("IkxSysEnumPropertyTag", "B21429CD-0DDD-48FA-9DDD-33A1CFA79CDE", IUnknown,
                                  _enumerator_operations(ULONG))

IkxSysPropertyBag = Interface("IkxSysPropertyBag", "9F3973B1-2DAD-4ED7-98E5-DF0BDA39414C", IUnknown, [
    ("EnumTags", HRESULT, (POINTER(VOIDP),)),
    ("HasTag", HRESULT, (ULONG,)),
    ("GetType", HRESULT, (ULONG, POINTER(ULONG))),
    ("Remove", HRESULT, (ULONG,)),
    ("Clear", HRESULT, ()),
    ("SetBool", HRESULT, (ULONG, BOOL)),
    ("SetLong", HRESULT, (ULONG, ctypes.c_int32)),
    ("SetULong", HRESULT, (ULONG, ULONG)),
    ("SetDouble", HRESULT, (ULONG, ctypes.c_double)),
    ("SetGUID", HRESULT, (ULONG, GUID)),
    ("SetString", HRESULT, (ULONG, VOIDP)),
    ("SetDateTime", HRESULT, (ULONG, VOIDP)),
    ("GetBool", HRESULT, (ULONG, POINTER(BOOL))),
    ("GetLong", HRESULT, (ULONG, POINTER(ctypes.c_int32))),
    ("GetULong", HRESULT, (ULONG, POINTER(ULONG))),
    ("GetDouble", HRESULT, (ULONG, POINTER(ctypes.c_double))),
    ("GetGUID", HRESULT, (ULONG, POINTER(GUID))),
    ("GetString", HRESULT, (ULONG, POINTER(BSTR))),
    ("GetDateTime", HRESULT, (ULONG, VOIDP)),
])
IkxSysPropertyBag2 = Interface("IkxSysPropertyBag2", "B122AAB9-2F03-4E75-A0D1-A0F7C7DF2838", IkxSysPropertyBag, [
    ("Clone", HRESULT, (POINTER(VOIDP),)),
    ("ClearChanges", HRESULT, ()),
    ("EnumChangedTags", HRESULT, (POINTER(VOIDP),)),
])
IkxSysPropertyBag3 = Interface("IkxSysPropertyBag3", "E275E061-297B-4463-A5F1-5D2D9D8F3898", IkxSysPropertyBag2, [
    ("GetTimestamp", HRESULT, (ULONG, POINTER(Timestamp))),
    ("SetTimestamp", HRESULT, (ULONG, POINTER(Timestamp))),
])

IkxSysExpertInfo = Interface("IkxSysExpertInfo", "B259235B-6978-4402-8910-E19E1295F326", IUnknown, [
    ("GetExpertID", HRESULT, (POINTER(GUID),)),
    ("GetDisplayName", HRESULT, (POINTER(BSTR),)),
    ("GetVersion", HRESULT, (POINTER(BSTR),)),
    ("GetShortName", HRESULT, (POINTER(BSTR),)),
])
IkxSysExpert = Interface("IkxSysExpert", "9C257614-172D-4D5D-81BB-3D4F72BD30A4", IkxSysExpertInfo, [
    ("Start", HRESULT, ()),
    ("Stop", HRESULT, ()),
    ("ReportAllItems", HRESULT, (VOIDP,)),
    ("EnumItemNames", HRESULT, (POINTER(VOIDP),)),
    ("GetItemProperties", HRESULT, (VOIDP, POINTER(VOIDP))),
    ("Reserved12", HRESULT, (ULONG, ULONG, ULONG, ULONG, ULONG)),
])
IkxSysExpertPlugPlay = Interface("IkxSysExpertPlugPlay", "C20E7758-0346-431A-A411-BF7C1E736A60", IUnknown, [
    ("Advise", HRESULT, (VOIDP,)),
])

# The host's own interfaces, which this package implements.
IkxSysItemCollector = Interface("IkxSysItemCollector", "5A1C7E30-4B2D-4F6A-9C3E-7D1B2A4C6E80", IUnknown, [
    ("GetCount", HRESULT, (POINTER(ULONG),)),
    ("GetItem", HRESULT, (ULONG, POINTER(VOIDP))),
    ("AddItem", HRESULT, (VOIDP,)),
])
IkxSysExpertPlugPlaySink = Interface("IkxSysExpertPlugPlaySink", "6B2D8F41-5C3E-4A7B-8D4F-8E2C3B5D7F91", IUnknown, [
    ("OnDeviceChange", HRESULT, (VOIDP, ULONG, VOIDP)),
])

# The factory the module exports.
CreateSysApiExpert = FUNCTYPE(HRESULT, POINTER(VOIDP))
FACTORY_NAME = "createSysApiExpert"

EXPERT_ID = uuid.UUID("0BE8EF24-2B06-40ED-8087-1A695CC0684D")
