"""The expert (the module loaded as a host loads it, started, and queried) and its watches."""

import atexit
import ctypes
import queue
import threading
import weakref

from . import _abi as I
from . import _loading
from ._abi import E_NOINTERFACE, E_POINTER, KXSYS_E_NO_ITEM, take_out_string, unsigned
from ._host import ItemCollector, PlugPlaySink, in_module_call, look_up_device
from .types import Arrival, ExpertInfo, ZuvornsysError, check

_open_experts = weakref.WeakSet()
_open_watches = weakref.WeakSet()
_watches_lock = threading.Lock()
_shutting_down = False

CLOSED_UNDER_WATCH = "the watch ended: its expert was closed"


class _Closing:
    """Base of an object whose close() is idempotent and lets go of everything it holds."""

    def close(self):
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except BaseException:
            pass


def _close_on_own_thread(closable, name):
    # Inside a call from the module (the worker's sink call), closing would wait for that very call.
    threading.Thread(target=closable.close, name=name).start()


class Expert(_Closing):
    """The module's expert, started. Use it in a `with` block, or call close() when done.

    `module`: path of the module; else the variable ZUVORNSYS_MODULE; else, run from the source
    tree, the tree's build (build/native/bin/libzuvornsys.so, on Windows build/windows/bin/zuvornsys.dll).
    `devices`: the simulated runtime's device file; else ZUVORNU_DEVICES; else the bundled lab.
    """

    def __init__(self, module=None, devices=None):
        self._lock = threading.RLock()
        self._expert = None
        self._library = None
        self._started = False
        self._watch = None
        module_path = _loading.choose_module(module)
        device_file = _loading.choose_device_file(devices, module_path)
        _loading.prepare(module_path, device_file)
        self._library = _loading.load_module(module_path)
        try:
            self._create(module_path)
            _loading.confirm(device_file)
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
        self._expert = I.ComRef.adopt(out, I.IkxSysExpert)
        check(status, I.FACTORY_NAME)
        if self._expert is None:
            raise ZuvornsysError(E_POINTER, I.FACTORY_NAME)

    def close(self):
        """Ends any watch (its reader then gets ValueError), stops the expert, releases it and
        unloads the module. Repeatable."""
        if in_module_call():
            _close_on_own_thread(self, "zuvornsys expert close")
            return
        with self._lock:
            watch = self._watch() if self._watch else None
            self._watch = None
            if watch is not None:
                watch._end(CLOSED_UNDER_WATCH)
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
                I.unload_library(library)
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
            watch = Watch(self, plug_play, timeout)
            self._watch = weakref.ref(watch)
            return watch


_END = object()


class Watch(_Closing):
    """Arrival and Removal events as they happen, from the moment watch() returned.

    Iteration ends when `timeout` seconds pass without an event (None: never), when the watch is
    closed, or when the interpreter shuts down (before it waits for its threads; a watch started
    after that ends at once). Ending, closing, leaving a `with` block or dropping the iterator (a
    `break` out of a `for` loop) withdraws the sink; the events queued before are still read. An
    expert closed by its owner ends its watch with ValueError after those events. The watch keeps
    its expert alive until it ends.

    A Removal carries the device's last known properties: the watch lists the devices present
    when it starts and keeps each arrival's Device, each until that device's removal is read or
    the watch ends.
    """

    def __init__(self, expert, plug_play, timeout):
        self._lock = threading.Lock()
        self._sink = None
        if timeout is not None and timeout < 0:
            plug_play.release()
            raise ValueError("timeout must not be negative")
        self._timeout = timeout
        self._events = queue.Queue()
        self._expert = expert
        self._plug_play = plug_play  # an IkxSysExpertPlugPlay reference, released at close
        self._error = None
        self._ended = False
        self._known = {}
        sink = PlugPlaySink(self._events)
        try:
            check(plug_play.call("Advise", sink.pointer), "Advise")
        except BaseException:
            sink.release_own()
            self._plug_play.release()
            raise
        self._sink = sink
        try:
            # Listed after the sink is advised, so that no device goes unseen in between.
            self._known = {device.item_name: device for device in expert.devices()}
        except BaseException:
            self.close()
            raise
        with _watches_lock:
            shutting_down = _shutting_down
            if not shutting_down:
                _open_watches.add(self)
        if shutting_down:
            self.close()  # the interpreter no longer waits for it: it ends at once

    @property
    def closed(self):
        return self._sink is None

    def __iter__(self):
        return self

    def __next__(self):
        if self._ended:
            raise StopIteration
        try:
            event = self._events.get(timeout=self._timeout)
        except queue.Empty:
            event = _END
        if event is _END:
            self._ended = True
            self._known = {}
            self.close()
            if self._error is not None:
                raise ValueError(self._error)
            raise StopIteration
        return self._with_last_known(event)

    def _with_last_known(self, event):
        if isinstance(event, Arrival):
            if event.device is None:
                self._known.pop(event.item_name, None)
            else:
                self._known[event.item_name] = event.device
            return event
        return event._replace(device=self._known.pop(event.item_name, None))

    def _end(self, error):
        """Closes the watch; its reader gets ValueError(`error`) after the queued events."""
        with self._lock:
            if self._sink is not None:
                self._error = error
        self.close()

    def close(self):
        """Withdraws the sink; the worker has delivered its last call when this returns."""
        if in_module_call():
            _close_on_own_thread(self, "zuvornsys watch close")
            return
        with self._lock:
            sink, self._sink = self._sink, None
            if sink is None:
                return
            expert, self._expert = self._expert, None
            try:
                self._plug_play.call("Advise", None)
            finally:
                self._plug_play.release()
                sink.release_own()
                self._events.put(_END)
        with _watches_lock:
            _open_watches.discard(self)
        # Let go of the expert outside the lock: if this was its last reference, its close runs now.
        del expert


def _end_watches_at_shutdown():
    # Runs before the interpreter joins its threads, so that a thread waiting in a watch returns.
    global _shutting_down
    with _watches_lock:
        _shutting_down = True
        watches = list(_open_watches)
    for watch in watches:
        watch.close()


def _close_open_experts():
    # The worker thread must not call into an interpreter that is shutting down.
    for expert in list(_open_experts):
        expert.close()


# threading's own exit hook runs before the non-daemon threads are joined; atexit only after.
getattr(threading, "_register_atexit", atexit.register)(_end_watches_at_shutdown)
atexit.register(_close_open_experts)
