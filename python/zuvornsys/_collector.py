"""The item collector handed to ReportAllItems: reads each bag as it is handed over."""

import ctypes

from . import _interfaces as I
from ._bagreader import read_bag
from ._comref import BorrowedRef
from ._hostobject import HostObject
from ._status import E_NOTIMPL, E_POINTER, S_OK
from .device import Device


class ItemCollector(HostObject):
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
        item, values = read_bag(BorrowedRef(bag, I.IkxSysPropertyBag))
        self.devices.append(Device(item, values))
        return S_OK
