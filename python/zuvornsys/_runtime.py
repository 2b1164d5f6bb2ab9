"""The runtime library, shared by every expert of the process and kept loaded for its life.

The module finds the runtime library by name. A Python program is not in the module's folder,
so the runtime library beside the module is loaded first; the module's own load then finds that
one. The simulated runtime reads its device file once, when it is first used, so every expert of
a process must name the same device file.
"""

import threading

from . import _platform
from ._locations import DEVICES_VARIABLE, runtime_beside

_lock = threading.Lock()
_runtime = None
_device_file_in_use = None


def prepare(module_path, device_file):
    """Sets the device file for the runtime and loads the runtime beside the module, if any."""
    global _runtime, _device_file_in_use
    with _lock:
        if _device_file_in_use is not None and device_file != _device_file_in_use:
            raise ValueError("the runtime library of this process reads %s already; a process reads "
                             "one device file (use another process for %s)" % (_device_file_in_use, device_file))
        _platform.set_environment(DEVICES_VARIABLE, device_file)
        beside = runtime_beside(module_path)
        if _runtime is None and beside is not None:
            _runtime = _platform.load_library(beside)
        if _runtime is not None:
            _device_file_in_use = device_file


def confirm(device_file):
    """The runtime answered an expert: from now on it reads `device_file`."""
    global _device_file_in_use
    with _lock:
        _device_file_in_use = device_file
