"""The package as a host of the module: the component objects it hands over (the item collector
and the plug-and-play sink) and the reading of the bags the module hands back."""

import ctypes
import datetime
import threading

from . import _abi as I
from ._abi import E_FAIL, E_NOINTERFACE, E_NOTIMPL, E_POINTER, S_OK, failed
from ._tags import TAG_NAMES
from .types import Arrival, Device, Removal, timestamp_to_datetime

# --- Objects handed to the module -------------------------------------------------------------
#
# An object starts with one reference, the package's own. The module adds and drops its own
# references from any thread; the Python object must outlive every one of them, so an object whose
# count has not reached 0 when the package drops its reference is kept for the rest of the process.

_still_referenced = []
_still_referenced_lock = threading.Lock()

_calls = threading.local()


def in_module_call():
    """Whether this thread is inside a call from the module (the worker thread in a sink call).

    Closing an expert there would wait for the very call it is in, so closing defers to a thread
    of its own."""
    return getattr(_calls, "depth", 0) > 0


def _guard(function, on_error):
    # No exception may travel back into the module: a callback answers `on_error` instead.
    def guarded(*args):
        _calls.depth = getattr(_calls, "depth", 0) + 1
        try:
            return function(*args)
        except BaseException:
            return on_error
        finally:
            _calls.depth -= 1
    return guarded


class HostObject:
    """Answers `interface` (and IUnknown) with the operations of `operations`, a dict from the
    operation's name to a callable taking the operation's arguments after the interface pointer."""

    def __init__(self, interface, operations):
        self._interface = interface
        self._count = 1
        self._count_lock = threading.Lock()
        own = {
            "QueryInterface": _guard(self._query_interface, E_FAIL),
            "AddRef": _guard(self._add_ref, 0),
            "Release": _guard(self._release, 0),
        }
        by_slot = [None] * len(interface.slots)
        self._callbacks = []  # the ctypes thunks live as long as this object
        for name, (slot, prototype) in interface.slots.items():
            body = own.get(name) or _guard(lambda this, *args, _f=operations[name]: _f(*args), E_FAIL)
            callback = prototype(body)
            self._callbacks.append(callback)
            by_slot[slot] = ctypes.cast(callback, ctypes.c_void_p).value
        self._table = (ctypes.c_void_p * len(by_slot))(*by_slot)
        self._object = (ctypes.c_void_p * 1)(ctypes.addressof(self._table))

    @property
    def pointer(self):
        """The interface pointer to hand to the module (borrowed: the package's reference)."""
        return ctypes.addressof(self._object)

    @property
    def reference_count(self):
        with self._count_lock:
            return self._count

    def release_own(self):
        """Drops the package's reference; the object stays alive while the module still holds one."""
        if self._release() != 0:
            with _still_referenced_lock:
                _still_referenced.append(self)

    def _query_interface(self, this, iid, out):
        if not out:
            return E_POINTER
        out[0] = None
        if not iid:
            return E_POINTER
        wanted = bytes(iid.contents)
        if wanted not in (bytes(I.IUnknown.iid), bytes(self._interface.iid)):
            return E_NOINTERFACE
        self._add_ref(this)
        out[0] = self.pointer
        return S_OK

    def _add_ref(self, this=None):
        with self._count_lock:
            self._count += 1
            return self._count

    def _release(self, this=None):
        with self._count_lock:
            if self._count > 0:
                self._count -= 1
            return self._count


# --- Reading a bag ----------------------------------------------------------------------------

_CHUNK = 16
_TAG_ITEM_NAME = next(number for number, name in TAG_NAMES.items() if name == "kTagItemName")


def tag_name(tag):
    """The tag's name, or its number in lower-case hexadecimal ("0x1234567") when it has none."""
    return TAG_NAMES.get(tag, "0x%x" % tag)


def _all_tags(bag):
    out = ctypes.c_void_p()
    if bag.call("EnumTags", ctypes.byref(out)) != S_OK:
        return []
    tags = []
    with I.ComRef.adopt(out, I.IkxSysEnumPropertyTag) as enumerator:
        chunk = (I.ULONG * _CHUNK)()
        while True:
            fetched = I.ULONG(0)
            status = enumerator.call("Next", _CHUNK, chunk, ctypes.byref(fetched))
            if failed(status) or fetched.value > _CHUNK:
                break
            tags.extend(chunk[:fetched.value])
            if status != S_OK or fetched.value == 0:
                break
    return tags


def _read_number(bag, getter, ctype, tag):
    value = ctype()
    if failed(bag.call(getter, tag, ctypes.byref(value))):
        return None
    return value


def _read_string(bag, tag):
    out = ctypes.c_void_p()
    status = bag.call("GetString", tag, ctypes.byref(out))
    text = I.take_out_string(out)  # freed on failure too, should the bag have written one
    return None if failed(status) else text


def _read_timestamp(bag, tag):
    bag3 = bag.query(I.IkxSysPropertyBag3)
    if bag3 is None:
        return None
    with bag3:
        value = _read_number(bag3, "GetTimestamp", I.Timestamp, tag)
    return None if value is None else timestamp_to_datetime(value.seconds, value.fraction)


def _plain(value, convert):
    return None if value is None else convert(value)


def _read_value(bag, tag, type_code):
    if type_code == I.TYPE_BOOL:
        return _plain(_read_number(bag, "GetBool", I.BOOL, tag), lambda v: v.value != 0)
    if type_code == I.TYPE_LONG:
        return _plain(_read_number(bag, "GetLong", ctypes.c_int32, tag), lambda v: v.value)
    if type_code == I.TYPE_ULONG:
        return _plain(_read_number(bag, "GetULong", I.ULONG, tag), lambda v: v.value)
    if type_code == I.TYPE_DOUBLE:
        return _plain(_read_number(bag, "GetDouble", ctypes.c_double, tag), lambda v: v.value)
    if type_code == I.TYPE_GUID:
        return _plain(_read_number(bag, "GetGUID", I.GUID, tag), I.GUID.to_uuid)
    if type_code == I.TYPE_STRING:
        return _read_string(bag, tag)
    if type_code == I.TYPE_TIMESTAMP:
        return _read_timestamp(bag, tag)
    return None


def read_bag(bag, fallback_item=""):
    """(item name, {tag name: value}) of `bag`, a borrowed IkxSysPropertyBag ComRef-like object.

    Values are bool, int, float, uuid.UUID, str or datetime; a value of a type outside the seven
    codes, or one that cannot be read, is None. The item name is kTagItemName's when it has one.
    """
    item = fallback_item
    values = {}
    for tag in _all_tags(bag):
        type_code = I.ULONG(0)
        if failed(bag.call("GetType", tag, ctypes.byref(type_code))):
            continue  # the tag left the bag since the enumeration began
        value = _read_value(bag, tag, type_code.value)
        if tag == _TAG_ITEM_NAME and isinstance(value, str):
            item = value
        values[tag_name(tag)] = value
    return item, values


# --- One device by item name ------------------------------------------------------------------

_SPACE = " \t\n\v\f\r"
_HEX = "0123456789abcdefABCDEF"


def canonical_item_name(name):
    """The item name ("00001a2b") of the device `name` designates, read as the module reads a
    name: leading white space, an optional "+" and "0x", hexadecimal digits, the rest ignored.
    None when no digit is read or the number does not fit 32 bits."""
    text = name.lstrip(_SPACE)
    if text.startswith("+"):
        text = text[1:]
    if len(text) > 2 and text[0] == "0" and text[1] in "xX" and text[2] in _HEX:
        text = text[2:]
    digits = len(text) - len(text.lstrip(_HEX))
    if digits == 0 or int(text[:digits], 16) > 0xFFFFFFFF:
        return None
    return "%08x" % int(text[:digits], 16)


def look_up_device(expert, name):
    """(status, Device or None) for `name` on `expert`, an IkxSysExpert reference."""
    out = ctypes.c_void_p()
    status = expert.call("GetItemProperties", I.wide_text(name), ctypes.byref(out))
    bag = I.ComRef.adopt(out, I.IkxSysPropertyBag)
    if bag is None:
        return status, None
    with bag:
        if failed(status):
            return status, None
        item, values = read_bag(bag, name)
    # The bag names the device as it was asked for; the Device carries the name it is listed under.
    return status, Device(canonical_item_name(name) or item, values)


# --- The item collector handed to ReportAllItems ----------------------------------------------

class ItemCollector(HostObject):
    """Reads each bag as it is handed over, into `devices`."""

    def __init__(self):
        self.devices = []
        super().__init__(I.IkxSysItemCollector, {
            "GetCount": self._get_count,
            "GetItem": self._get_item,
            "AddItem": self._add_item,
        })

    def _get_count(self, count):
        if not count:
            return E_POINTER
        count[0] = len(self.devices)
        return S_OK

    def _get_item(self, index, bag):
        # The bags are read as they come and not kept, so there is none to hand back.
        if bag:
            bag[0] = None
        return E_NOTIMPL

    def _add_item(self, bag):
        if not bag:
            return E_POINTER
        item, values = read_bag(I.BorrowedRef(bag, I.IkxSysPropertyBag))
        self.devices.append(Device(item, values))
        return S_OK


# --- The plug-and-play sink -------------------------------------------------------------------

def _names(enumerator):
    names = []
    while True:
        name = ctypes.c_void_p()
        fetched = I.ULONG(0)
        status = enumerator.call("Next", 1, ctypes.byref(name), ctypes.byref(fetched))
        text = I.take_out_string(name)
        if status != S_OK or fetched.value != 1:
            return names
        names.append(text)


class PlugPlaySink(HostObject):
    """Runs on the expert's worker thread; `events` is a queue.Queue that the watch reads.

    A removal is queued without a device: the watch, which reads the events in order, gives it
    the device it last knew under that name."""

    def __init__(self, events):
        self._events = events
        super().__init__(I.IkxSysExpertPlugPlaySink, {"OnDeviceChange": self._on_device_change})

    def _on_device_change(self, expert, kind, names):
        if not names:
            return E_POINTER
        for name in _names(I.BorrowedRef(names, I.IkxSysEnumStringList)):
            time = datetime.datetime.now(datetime.timezone.utc)
            if kind == I.DEVICE_INSERTED:
                # Read now: a removal may follow before the watch's reader gets to it.
                device = None
                if expert:
                    status, device = look_up_device(I.BorrowedRef(expert, I.IkxSysExpert), name)
                    if failed(status):
                        device = None
                self._events.put(Arrival(time, name, device))
            elif kind == I.DEVICE_REMOVED:
                self._events.put(Removal(time, name, None))
        return S_OK
