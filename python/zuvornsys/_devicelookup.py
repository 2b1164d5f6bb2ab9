"""One device by item name: GetItemProperties and the reading of its bag."""

import ctypes

from . import _interfaces as I
from ._bagreader import read_bag
from ._comref import ComRef
from ._status import failed
from ._systemstrings import wide_text
from .device import Device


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
    status = expert.call("GetItemProperties", wide_text(name), ctypes.byref(out))
    bag = ComRef.adopt(out, I.IkxSysPropertyBag)
    if bag is None:
        return status, None
    with bag:
        if failed(status):
            return status, None
        item, values = read_bag(bag, name)
    # The bag names the device as it was asked for; the Device carries the name it is listed under.
    return status, Device(canonical_item_name(name) or item, values)
