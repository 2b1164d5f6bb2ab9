"""One counted reference to an interface of the module, released exactly once."""

import ctypes

from . import _interfaces
from ._status import failed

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
        status = call_slot(self.pointer, _interfaces.IUnknown, "QueryInterface", ctypes.byref(iid),
                           ctypes.byref(out))
        if failed(status) or not out.value:
            return None
        return ComRef(out.value, interface)

    def release(self):
        """Gives the reference back; answers the count the object reports, or None if already given."""
        pointer, self._pointer = self._pointer, None
        if pointer is None:
            return None
        return call_slot(pointer, _interfaces.IUnknown, "Release")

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
