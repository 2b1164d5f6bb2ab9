"""Component objects that the package hands to the module: a table of callbacks and a count.

The object starts with one reference, the package's own. The module adds and drops its own
references from any thread; the Python object must outlive every one of them, so an object whose
count has not reached 0 when the package drops its reference is kept for the rest of the process.
"""

import ctypes
import threading

from . import _interfaces as I
from ._status import E_FAIL, E_NOINTERFACE, E_POINTER, S_OK

# Objects the module still holds a reference to although the package is done with them.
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
