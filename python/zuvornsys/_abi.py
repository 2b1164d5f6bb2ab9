"""The module's binary interface: the platform's conventions, status codes, the interfaces of
include/kxsys with the slot and signature of each operation, counted references, system strings."""

import ctypes
import sys
import uuid

# --- The platform ---------------------------------------------------------------------------

WINDOWS = sys.platform == "win32"

# The host interfaces use the platform's default C convention natively and stdcall on Windows.
FUNCTYPE = ctypes.WINFUNCTYPE if WINDOWS else ctypes.CFUNCTYPE

MODULE_FILE = "zuvornsys.dll" if WINDOWS else "libzuvornsys.so"
RUNTIME_FILE = "zuvornu.dll" if WINDOWS else "libzuvornu.so"
BUILD_PRESET = "windows" if WINDOWS else "native"

# Natively the system strings come from the Win32 stand-in that the module itself links; loading
# it by its library name after the module yields that very instance.
SYSTEM_STRINGS_LIBRARY = "oleaut32" if WINDOWS else "libwinapi.so"


def load_library(path):
    """The library at `path` (or by library name), with functions of the platform's convention."""
    if WINDOWS:
        return ctypes.WinDLL(path)
    return ctypes.CDLL(path)


def unload_library(library):
    """Drops the load that `load_library` took; ctypes itself never unloads."""
    import _ctypes

    if WINDOWS:
        _ctypes.FreeLibrary(library._handle)
    else:
        _ctypes.dlclose(library._handle)


# --- Status codes, worded as kxsys words them -------------------------------------------------

S_OK = 0x00000000
S_FALSE = 0x00000001
E_NOTIMPL = 0x80004001
E_NOINTERFACE = 0x80004002
E_POINTER = 0x80004003
E_FAIL = 0x80004005
E_OUTOFMEMORY = 0x8007000E
KXSYS_E_WRONG_TYPE = 0x80040370
KXSYS_E_NO_TAG = 0x80040371
KXSYS_E_NO_ITEM = 0x80040375

# E_FAIL says more where the operation tells what failed.
_OPERATION_MEANINGS = {
    "createSysApiExpert": "runtime library missing or older than 1.11",
    "Start": "the device tree refused the observers",
    "Advise": "the notification worker could not be started",
}

_GENERAL_MEANINGS = {
    S_OK: "success",
    S_FALSE: "nothing to report",
    E_NOTIMPL: "not implemented",
    E_NOINTERFACE: "interface not supported",
    E_POINTER: "null pointer",
    E_FAIL: "unspecified failure",
    E_OUTOFMEMORY: "out of memory",
    KXSYS_E_WRONG_TYPE: "the tag holds a value of another type",
    KXSYS_E_NO_TAG: "no value under that tag",
    KXSYS_E_NO_ITEM: "no device with that item name",
}


def unsigned(status):
    """A status as the unsigned 32-bit word it is written as (0x80004005, not a negative number)."""
    return status & 0xFFFFFFFF


def failed(status):
    return unsigned(status) & 0x80000000 != 0


def status_meaning(status, operation=""):
    """The meaning of `status` for `operation`, or "" for a status kxsys has no words for."""
    status = unsigned(status)
    if status == E_FAIL and operation in _OPERATION_MEANINGS:
        return _OPERATION_MEANINGS[operation]
    return _GENERAL_MEANINGS.get(status, "")


def status_code_text(status):
    return "0x%08X" % unsigned(status)


# --- Types and interfaces ---------------------------------------------------------------------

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

# Value type codes of a bag (kxSysType*) and change kinds passed to a sink (kxSysDevice*).
TYPE_BOOL, TYPE_LONG, TYPE_ULONG, TYPE_DOUBLE, TYPE_GUID, TYPE_STRING, TYPE_TIMESTAMP = range(1, 8)
DEVICE_INSERTED = 1
DEVICE_REMOVED = 2

# The factory the module exports.
CreateSysApiExpert = FUNCTYPE(HRESULT, POINTER(VOIDP))
FACTORY_NAME = "createSysApiExpert"

EXPERT_ID = uuid.UUID("0BE8EF24-2B06-40ED-8087-1A695CC0684D")


# --- Counted references -----------------------------------------------------------------------

_POINTER_ARRAY = ctypes.POINTER(ctypes.c_void_p)


def call_slot(pointer, interface, operation, *args):
    """Calls `operation` of `interface` on the raw interface pointer, through its table."""
    slot, prototype = interface.slots[operation]
    table = ctypes.cast(pointer, _POINTER_ARRAY)[0]
    function = prototype(ctypes.cast(table, _POINTER_ARRAY)[slot])
    return function(pointer, *args)


class ComRef:
    """Owns one reference to `pointer`, an interface pointer of type `interface`.

    `release()` (or leaving a `with` block) gives the reference back; it does so once only, so
    every path may call it.
    """

    __slots__ = ("_pointer", "interface")

    def __init__(self, pointer, interface):
        if not pointer:
            raise ValueError("null interface pointer")
        self._pointer = pointer
        self.interface = interface

    @classmethod
    def adopt(cls, out, interface):
        """Takes over the reference an out-parameter (a ctypes.c_void_p) received, or None when null."""
        return cls(out.value, interface) if out.value else None

    @property
    def pointer(self):
        if self._pointer is None:
            raise ValueError("the %s reference was released" % self.interface.name)
        return self._pointer

    def call(self, operation, *args):
        return call_slot(self.pointer, self.interface, operation, *args)

    def query(self, interface):
        """A new reference to `interface` of the same object, or None when it does not answer it."""
        out = ctypes.c_void_p()
        iid = interface.iid
        status = call_slot(self.pointer, IUnknown, "QueryInterface", ctypes.byref(iid), ctypes.byref(out))
        if failed(status) or not out.value:
            return None
        return ComRef(out.value, interface)

    def release(self):
        """Gives the reference back; answers the count the object reports, or None if already given."""
        pointer, self._pointer = self._pointer, None
        if pointer is None:
            return None
        return call_slot(pointer, IUnknown, "Release")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()


class BorrowedRef(ComRef):
    """An interface pointer lent for the length of one call (a callback argument): never released."""

    __slots__ = ()

    def release(self):
        self._pointer = None
        return None


# --- System strings (BSTR) --------------------------------------------------------------------

_strings_library = None


def _string_functions():
    # Loaded on first use, after the module: natively that finds the stand-in the module linked.
    global _strings_library
    if _strings_library is None:
        library = load_library(SYSTEM_STRINGS_LIBRARY)
        library.SysFreeString.restype = None
        library.SysFreeString.argtypes = [ctypes.c_void_p]
        library.SysStringLen.restype = ctypes.c_uint
        library.SysStringLen.argtypes = [ctypes.c_void_p]
        _strings_library = library
    return _strings_library


def take_string(bstr):
    """The text of `bstr`, a string the caller owns, which is freed here. A null string is ""."""
    if not bstr:
        return ""
    library = _string_functions()
    try:
        units = library.SysStringLen(bstr)
        # Lone surrogates become U+FFFD, as kxsys writes them.
        return ctypes.string_at(bstr, 2 * units).decode("utf-16-le", "replace")
    finally:
        library.SysFreeString(bstr)


def take_out_string(out):
    """take_string of the BSTR an out-parameter (a ctypes.c_void_p) received; clears the out-parameter."""
    bstr, out.value = out.value, None
    return take_string(bstr)


def wide_text(text):
    """A NUL-terminated buffer of 16-bit code units holding `text`, for an LPCOLESTR argument."""
    return ctypes.create_string_buffer(text.encode("utf-16-le", "surrogatepass") + b"\0\0")
