"""The plug-and-play sink: turns the worker thread's calls into events on a queue."""

import ctypes
import datetime

from . import _interfaces as I
from ._comref import BorrowedRef
from ._devicelookup import look_up_device
from ._hostobject import HostObject
from ._status import E_POINTER, S_OK, failed
from ._systemstrings import take_out_string
from .events import Arrival, Removal

DEVICE_INSERTED = 1
DEVICE_REMOVED = 2


def _names(enumerator):
    names = []
    while True:
        name = ctypes.c_void_p()
        fetched = I.ULONG(0)
        status = enumerator.call("Next", 1, ctypes.byref(name), ctypes.byref(fetched))
        text = take_out_string(name)
        if status != S_OK or fetched.value != 1:
            return names
        names.append(text)


class PlugPlaySink(HostObject):
    """Runs on the expert's worker thread; `events` is a queue.Queue that the watch reads."""

    def __init__(self, events):
        self._events = events
        super().__init__(I.IkxSysExpertPlugPlaySink, {"OnDeviceChange": self._on_device_change})

    def _on_device_change(self, expert, kind, names):
        if not names:
            return E_POINTER
        for name in _names(BorrowedRef(names, I.IkxSysEnumStringList)):
            time = datetime.datetime.now(datetime.timezone.utc)
            if kind == DEVICE_INSERTED:
                # Read now: a removal may follow before the watch's reader gets to it.
                device = None
                if expert:
                    status, device = look_up_device(BorrowedRef(expert, I.IkxSysExpert), name)
                    if failed(status):
                        device = None
                self._events.put(Arrival(time, name, device))
            elif kind == DEVICE_REMOVED:
                self._events.put(Removal(time, name))
        return S_OK
