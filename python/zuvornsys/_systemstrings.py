"""System wide strings (BSTR): reading one handed out by the module and freeing it."""

import ctypes

from . import _platform

_library = None


def _functions():
    # Loaded on first use, after the module: natively that finds the stand-in the module linked.
    global _library
    if _library is None:
        library = _platform.load_library(_platform.SYSTEM_STRINGS_LIBRARY)
        library.SysFreeString.restype = None
        library.SysFreeString.argtypes = [ctypes.c_void_p]
        library.SysStringLen.restype = ctypes.c_uint
        library.SysStringLen.argtypes = [ctypes.c_void_p]
        _library = library
    return _library


def take_string(bstr):
    """The text of `bstr`, a string the caller owns, which is freed here. A null string is ""."""
    if not bstr:
        return ""
    library = _functions()
    try:
        units = library.SysStringLen(bstr)
        # Lone surrogates become U+FFFD, as kxsys writes them.
        return ctypes.string_at(bstr, 2 * units).decode("utf-16-le", "replace")
    finally:
        library.SysFreeString(bstr)


def take_out_string(out):
    """take_string of the BSTR an out-parameter (a ctypes.c_void_p) received; clears the out-parameter."""
    bstr, out.value = out.value, None
    return take_string(bstr)


def wide_text(text):
    """A NUL-terminated buffer of 16-bit code units holding `text`, for an LPCOLESTR argument."""
    return ctypes.create_string_buffer(text.encode("utf-16-le", "surrogatepass") + b"\0\0")
