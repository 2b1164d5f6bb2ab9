"""One device by item name: GetItemProperties and the reading of its bag."""

import ctypes

from . import _interfaces as I
from ._bagreader import read_bag
from ._comref import ComRef
from ._status import failed
from ._systemstrings import wide_text
from .device import Device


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
    return status, Device(item, values)
