"""Reads every value of a property bag at once, so that what was read outlives the bag."""

import ctypes

from . import _interfaces as I
from ._comref import ComRef
from ._status import S_OK, failed
from ._systemstrings import take_out_string
from ._tags import TAG_ITEM_NAME, tag_name
from .timestamps import timestamp_to_datetime

_CHUNK = 16

TYPE_BOOL, TYPE_LONG, TYPE_ULONG, TYPE_DOUBLE, TYPE_GUID, TYPE_STRING, TYPE_TIMESTAMP = range(1, 8)


def _all_tags(bag):
    out = ctypes.c_void_p()
    if bag.call("EnumTags", ctypes.byref(out)) != S_OK:
        return []
    tags = []
    with ComRef.adopt(out, I.IkxSysEnumPropertyTag) as enumerator:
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
    text = take_out_string(out)  # freed on failure too, should the bag have written one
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
    if type_code == TYPE_BOOL:
        return _plain(_read_number(bag, "GetBool", I.BOOL, tag), lambda v: v.value != 0)
    if type_code == TYPE_LONG:
        return _plain(_read_number(bag, "GetLong", ctypes.c_int32, tag), lambda v: v.value)
    if type_code == TYPE_ULONG:
        return _plain(_read_number(bag, "GetULong", I.ULONG, tag), lambda v: v.value)
    if type_code == TYPE_DOUBLE:
        return _plain(_read_number(bag, "GetDouble", ctypes.c_double, tag), lambda v: v.value)
    if type_code == TYPE_GUID:
        return _plain(_read_number(bag, "GetGUID", I.GUID, tag), I.GUID.to_uuid)
    if type_code == TYPE_STRING:
        return _read_string(bag, tag)
    if type_code == TYPE_TIMESTAMP:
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
        if tag == TAG_ITEM_NAME and isinstance(value, str):
            item = value
        values[tag_name(tag)] = value
    return item, values
