"""Where the module, its runtime library and the simulated runtime's device file are, chosen as
kxsys chooses them, and the device file checked before the runtime reads it.

The module finds the runtime library by name. A Python program is not in the module's folder,
so the runtime library beside the module is loaded first; the module's own load then finds that
one. The runtime stays loaded for the life of the process and reads its device file once, when
it is first used, so every expert of a process must name the same device file.
"""

import ctypes
import json
import os
import threading

from . import _abi

MODULE_VARIABLE = "ZUVORNSYS_MODULE"
DEVICES_VARIABLE = "ZUVORNU_DEVICES"
NO_MODULE_GIVEN = "no module given: set %s or pass module=" % MODULE_VARIABLE
_BUNDLED_LAB = "lab.json"

# python/zuvornsys/ in the source tree; an installed package has no source tree to fall back on.
_PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_SOURCE_TREE = os.path.dirname(_PROJECT)
IN_SOURCE_TREE = (os.path.isfile(os.path.join(_PROJECT, "pyproject.toml"))
                  and os.path.isdir(os.path.join(_SOURCE_TREE, "include", "kxsys")))


def _source_build_module():
    return os.path.join(_SOURCE_TREE, "build", _abi.BUILD_PRESET, "bin", _abi.MODULE_FILE)


def choose_module(requested):
    """`requested`, else ZUVORNSYS_MODULE, else (run from the source tree) the tree's own build."""
    path = requested or os.environ.get(MODULE_VARIABLE)
    if not path:
        if not IN_SOURCE_TREE:
            raise FileNotFoundError(NO_MODULE_GIVEN)
        path = _source_build_module()
    path = os.path.abspath(os.fspath(path))
    if not os.path.isfile(path):
        raise FileNotFoundError("module not found: %s" % path)
    return path


def load_module(path):
    try:
        return _abi.load_library(path)
    except OSError as error:
        raise OSError("module cannot be loaded: %s (%s)" % (path, error)) from None


# Installed, the module is PREFIX/lib/zuvornsys/ and the examples PREFIX/share/zuvornsys/examples/.
_INSTALLED_EXAMPLES = os.path.join(os.pardir, os.pardir, "share", "zuvornsys", "examples")


def _bundled_lab(module_path):
    folder = os.path.dirname(module_path)
    candidates = [os.path.join(folder, "examples", _BUNDLED_LAB),
                  os.path.normpath(os.path.join(folder, _INSTALLED_EXAMPLES, _BUNDLED_LAB))]
    if IN_SOURCE_TREE:
        candidates.append(os.path.join(_SOURCE_TREE, "examples", _BUNDLED_LAB))
    for candidate in candidates:
        if os.path.isfile(candidate):
            return candidate
    raise FileNotFoundError("bundled device file not found: %s (pass devices=FILE)" % candidates[0])


def choose_device_file(requested, module_path):
    """`requested`, else ZUVORNU_DEVICES, else the bundled lab beside the module, installed with
    it, or in the sources."""
    path = requested or os.environ.get(DEVICES_VARIABLE) or _bundled_lab(module_path)
    return os.path.abspath(os.fspath(path))


# --- The device file's check ------------------------------------------------------------------

_FILE_FITS, _FILE_NOT_JSON, _FILE_BREAKS_FORM = 0, 1, 2
_MESSAGE_SIZE = 4096


def _read_device_file(path):
    try:
        with open(path, "rb") as device_file:
            return device_file.read()
    except FileNotFoundError:
        raise FileNotFoundError("device file not found: %s" % path) from None
    except OSError as error:
        raise OSError("device file cannot be read: %s (%s)" % (path, error.strerror)) from None


def _check_by_runtime(runtime, path, content):
    """The simulated runtime's own check (the one kxsys applies); False when it cannot be asked."""
    try:
        check = runtime.vornSimCheckDeviceFile
    except AttributeError:
        return False  # a runtime without the simulated runtime's control API
    check.restype = ctypes.c_int
    check.argtypes = [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32]
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    answer = check(content, len(content), message, _MESSAGE_SIZE)
    reason = message.value.decode("utf-8", "replace")
    if answer == _FILE_NOT_JSON:
        raise ValueError("device file %s is not valid JSON: %s" % (path, reason))
    if answer == _FILE_BREAKS_FORM:
        raise ValueError("device file %s: %s" % (path, reason))
    return answer == _FILE_FITS


def _check_json(path, content):
    try:
        json.loads(content.decode("utf-8"))
    except UnicodeDecodeError as error:
        raise ValueError("device file %s is not valid JSON: byte %d is not UTF-8" % (path, error.start + 1)) from None
    except json.JSONDecodeError as error:
        raise ValueError("device file %s is not valid JSON: line %d, column %d: %s"
                         % (path, error.lineno, error.colno, error.msg)) from None


def check_device_file(path, runtime):
    """Raises FileNotFoundError, OSError or ValueError (kxsys's one line, without "kxsys: ")
    unless `path` is a device file the runtime will take. Without a simulated runtime to ask,
    the file must at least be JSON."""
    content = _read_device_file(path)
    if runtime is None or not _check_by_runtime(runtime, path, content):
        _check_json(path, content)


# --- The runtime library ----------------------------------------------------------------------

_lock = threading.Lock()
_runtime = None
_device_file_in_use = None


def _set_environment(name, value):
    """Sets a variable where the runtime library reads it, before the library is first used."""
    os.environ[name] = value
    if _abi.WINDOWS:
        # The runtime library reads its environment through msvcrt, whose own copy a variable set
        # through Python's C runtime does not reach.
        ctypes.cdll.msvcrt._wputenv(ctypes.c_wchar_p("%s=%s" % (name, value)))


def _runtime_beside(module_path):
    path = os.path.join(os.path.dirname(module_path), _abi.RUNTIME_FILE)
    # Its control API is plain C on both builds, so not loaded with the platform's convention.
    return ctypes.CDLL(path) if os.path.isfile(path) else None


def prepare(module_path, device_file):
    """Loads the runtime beside the module, if any, checks the device file and sets it for the runtime."""
    global _runtime, _device_file_in_use
    with _lock:
        if _runtime is None:
            _runtime = _runtime_beside(module_path)
        check_device_file(device_file, _runtime)
        if _device_file_in_use is not None and device_file != _device_file_in_use:
            raise ValueError("the runtime library of this process reads %s already; a process reads "
                             "one device file (use another process for %s)" % (_device_file_in_use, device_file))
        _set_environment(DEVICES_VARIABLE, device_file)
        if _runtime is not None:
            _device_file_in_use = device_file


def confirm(device_file):
    """The runtime answered an expert: from now on it reads `device_file`."""
    global _device_file_in_use
    with _lock:
        _device_file_in_use = device_file
