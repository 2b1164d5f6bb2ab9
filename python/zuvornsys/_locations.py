"""Where the module and the simulated runtime's device file are, chosen as kxsys chooses them."""

import json
import os

from . import _platform

MODULE_VARIABLE = "ZUVORNSYS_MODULE"
DEVICES_VARIABLE = "ZUVORNU_DEVICES"
_BUNDLED_LAB = "lab.json"

# python/zuvornsys/ inside the source tree.
_SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def source_build_directory():
    return os.path.join(_SOURCE_TREE, "build", _platform.BUILD_PRESET, "bin")


def choose_module(requested):
    """`requested`, else ZUVORNSYS_MODULE, else the source tree's own build of the module."""
    path = requested or os.environ.get(MODULE_VARIABLE) or os.path.join(source_build_directory(),
                                                                         _platform.MODULE_FILE)
    path = os.path.abspath(os.fspath(path))
    if not os.path.isfile(path):
        raise FileNotFoundError("module not found: %s" % path)
    return path


def _bundled_lab(module_path):
    candidates = [os.path.join(os.path.dirname(module_path), "examples", _BUNDLED_LAB),
                  os.path.join(_SOURCE_TREE, "examples", _BUNDLED_LAB)]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return candidate
    raise FileNotFoundError("bundled device file not found: %s (pass devices=FILE)" % candidates[0])


def choose_device_file(requested, module_path):
    """`requested`, else ZUVORNU_DEVICES, else the bundled lab beside the module or in the sources."""
    path = requested or os.environ.get(DEVICES_VARIABLE) or _bundled_lab(module_path)
    return os.path.abspath(os.fspath(path))


def check_device_file(path):
    """Raises FileNotFoundError or ValueError, naming the file, unless it is readable JSON."""
    try:
        with open(path, "rb") as device_file:
            content = device_file.read()
    except FileNotFoundError:
        raise FileNotFoundError("device file not found: %s" % path) from None
    except OSError as error:
        raise OSError("device file cannot be read: %s (%s)" % (path, error.strerror)) from None
    try:
        json.loads(content.decode("utf-8"))
    except UnicodeDecodeError as error:
        raise ValueError("device file %s is not valid JSON: byte %d is not UTF-8" % (path, error.start + 1)) from None
    except json.JSONDecodeError as error:
        raise ValueError("device file %s is not valid JSON: line %d, column %d: %s"
                         % (path, error.lineno, error.colno, error.msg)) from None


def runtime_beside(module_path):
    """The runtime library in the module's folder, or None when there is none."""
    path = os.path.join(os.path.dirname(module_path), _platform.RUNTIME_FILE)
    return path if os.path.isfile(path) else None
