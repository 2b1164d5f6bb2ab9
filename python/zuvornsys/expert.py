"""The expert: the module loaded as a host loads it, started, and queried."""

import atexit
import ctypes
import threading
import weakref

from . import _interfaces as I
from ._closing import Closing
from . import _locations, _platform, _runtime
from ._collector import ItemCollector
from ._comref import ComRef
from ._devicelookup import look_up_device
from ._hostobject import in_module_call
from ._status import E_NOINTERFACE, E_POINTER, KXSYS_E_NO_ITEM, unsigned
from ._systemstrings import take_out_string
from .errors import ZuvornsysError, check
from .info import ExpertInfo
from .watch import Watch

_open_experts = weakref.WeakSet()


class Expert(Closing):
    """The module's expert, started. Use it in a `with` block, or call close() when done.

    `module`: path of the module; else the variable ZUVORNSYS_MODULE; else the source tree's
    build (build/native/bin/libzuvornsys.so, on Windows build/windows/bin/zuvornsys.dll).
    `devices`: the simulated runtime's device file; else ZUVORNU_DEVICES; else the bundled lab.
    """

    def __init__(self, module=None, devices=None):
        self._lock = threading.RLock()
        self._expert = None
        self._library = None
        self._started = False
        self._watch = None
        module_path = _locations.choose_module(module)
        device_file = _locations.choose_device_file(devices, module_path)
        _locations.check_device_file(device_file)
        _runtime.prepare(module_path, device_file)
        self._library = _load_module(module_path)
        try:
            self._create(module_path)
            _runtime.confirm(device_file)
            check(self._expert.call("Start"), "Start")
            self._started = True
        except BaseException:
            self.close()
            raise
        _open_experts.add(self)

    def _create(self, module_path):
        try:
            factory = I.CreateSysApiExpert((I.FACTORY_NAME, self._library))
        except AttributeError:
            raise OSError("module %s has no export %s" % (module_path, I.FACTORY_NAME)) from None
        out = ctypes.c_void_p()
        status = factory(ctypes.byref(out))
        self._expert = ComRef.adopt(out, I.IkxSysExpert)
        check(status, I.FACTORY_NAME)
        if self._expert is None:
            raise ZuvornsysError(E_POINTER, I.FACTORY_NAME)

    def close(self):
        """Withdraws any sink, stops the expert, releases it and unloads the module. Repeatable."""
        if in_module_call():
            threading.Thread(target=self.close, name="zuvornsys expert close").start()
            return
        with self._lock:
            watch = self._watch() if self._watch else None
            self._watch = None
            if watch is not None:
                watch.close()
            expert, self._expert = self._expert, None
            remaining = 0
            if expert is not None:
                if self._started:
                    expert.call("Stop")
                    self._started = False
                remaining = expert.release()
            library, self._library = self._library, None
            # A module whose expert is still referenced (by someone else) must stay loaded.
            if library is not None and remaining == 0:
                _platform.unload_library(library)
        _open_experts.discard(self)

    @property
    def closed(self):
        return self._expert is None

    def _live(self):
        if self._expert is None:
            raise ValueError("the expert is closed")
        return self._expert

    def _text(self, operation):
        out = ctypes.c_void_p()
        status = self._live().call(operation, ctypes.byref(out))
        text = take_out_string(out)
        check(status, operation)
        return text

    @property
    def info(self):
        """The expert's identifier, name, short name and version text."""
        with self._lock:
            identifier = I.GUID()
            check(self._live().call("GetExpertID", ctypes.byref(identifier)), "GetExpertID")
            return ExpertInfo(identifier.to_uuid(), self._text("GetDisplayName"), self._text("GetShortName"),
                              self._text("GetVersion"))

    def devices(self):
        """Every device reported, as a list of Device, in the order the module reports them."""
        with self._lock:
            collector = ItemCollector()
            try:
                check(self._live().call("ReportAllItems", collector.pointer), "ReportAllItems")
                return list(collector.devices)
            finally:
                collector.release_own()

    def device(self, name):
        """The Device with item name `name` ("00001a2b"; the module also finds "1A2B", "0x1a2b",
        " 1a2b"; an int is written as eight hexadecimal digits). KeyError when none has it."""
        if isinstance(name, int) and not isinstance(name, bool):
            if not 0 <= name <= 0xFFFFFFFF:
                raise KeyError(name)
            name = "%08x" % name
        if not isinstance(name, str):
            raise TypeError("an item name is a str or an int, not %s" % type(name).__name__)
        if "\0" in name:
            raise KeyError(name)
        with self._lock:
            status, device = look_up_device(self._live(), name)
        if unsigned(status) == KXSYS_E_NO_ITEM:
            raise KeyError(name)
        check(status, "GetItemProperties")
        if device is None:
            raise ZuvornsysError(E_POINTER, "GetItemProperties")
        return device

    def watch(self, timeout=None):
        """A Watch: iterate it for Arrival and Removal events. One watch at a time per expert."""
        with self._lock:
            current = self._watch() if self._watch else None
            if current is not None and not current.closed:
                raise RuntimeError("this expert is watched already; close that watch first")
            plug_play = self._live().query(I.IkxSysExpertPlugPlay)
            if plug_play is None:
                raise ZuvornsysError(E_NOINTERFACE, "QueryInterface(IkxSysExpertPlugPlay)")
            watch = Watch(plug_play, timeout)
            self._watch = weakref.ref(watch)
            return watch


def _load_module(path):
    try:
        return _platform.load_library(path)
    except OSError as error:
        raise OSError("module cannot be loaded: %s (%s)" % (path, error)) from None


@atexit.register
def _close_open_experts():
    # The worker thread must not call into an interpreter that is shutting down.
    for expert in list(_open_experts):
        expert.close()
