"""What differs between the two builds of the module: file names, calling convention, loading."""

import ctypes
import os
import sys

WINDOWS = sys.platform == "win32"

# The host interfaces use the platform's default C convention natively and stdcall on Windows.
FUNCTYPE = ctypes.WINFUNCTYPE if WINDOWS else ctypes.CFUNCTYPE

MODULE_FILE = "zuvornsys.dll" if WINDOWS else "libzuvornsys.so"
RUNTIME_FILE = "zuvornu.dll" if WINDOWS else "libzuvornu.so"
BUILD_PRESET = "windows" if WINDOWS else "native"

# Natively the system strings come from the Win32 stand-in that the module itself links; loading
# it by its library name after the module yields that very instance.
SYSTEM_STRINGS_LIBRARY = "oleaut32" if WINDOWS else "libwinapi.so"


def load_library(path):
    """The library at `path` (or by library name), with functions of the platform's convention."""
    if WINDOWS:
        return ctypes.WinDLL(path)
    return ctypes.CDLL(path)


def unload_library(library):
    """Drops the load that `load_library` took; ctypes itself never unloads."""
    import _ctypes

    if WINDOWS:
        _ctypes.FreeLibrary(library._handle)
    else:
        _ctypes.dlclose(library._handle)


def set_environment(name, value):
    """Sets a variable where the runtime library reads it, before the library is first used."""
    os.environ[name] = value
    if WINDOWS:
        # The runtime library reads its environment through msvcrt, whose own copy a variable set
        # through Python's C runtime does not reach.
        ctypes.cdll.msvcrt._wputenv(ctypes.c_wchar_p("%s=%s" % (name, value)))
