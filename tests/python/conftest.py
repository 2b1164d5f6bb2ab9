"""Fixtures of the Python package's tests: the native build, the simulated runtime's control API
and the stand-in's counters through ctypes, and kxsys's own report to compare with."""

import ctypes
import json
import os
import subprocess
import sys

import pytest

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_BIN = os.path.join(SOURCE_TREE, "build", "native", "bin")
PACKAGE_ROOT = os.path.join(SOURCE_TREE, "python")
EXAMPLES = os.path.join(SOURCE_TREE, "examples")

# A board the tests add to the lab through the simulated runtime, and its item name.
NEW_BOARD = {
    "codes": {"bus": " pci", "parent_bus": "none"},
    "values": {"id": "0x00abc001", "product": "0x7155", "serial": "0x0BADCAFE", "pci_location_a": 9, "pci_vendor": "0x1D7A"},
    "texts": {"node_name": "Dev42", "product_name": "PCI-7155 Multifunction I/O", "vendor_name": "Varnholt"},
}
NEW_NAME = "00abc001"

sys.path.insert(0, PACKAGE_ROOT)

import zuvornsys  # noqa: E402


def _require_build():
    for name in ("libzuvornsys.so", "libzuvornu.so", "libwinapi.so", "kxsys"):
        if not os.path.exists(os.path.join(BUILD_BIN, name)):
            pytest.exit("the native build is missing %s; build the native preset first" % name, returncode=1)


_require_build()


class SimulatedRuntime:
    """The control API of the simulated runtime that the package loaded (same file, same instance)."""

    def __init__(self):
        library = ctypes.CDLL(os.path.join(BUILD_BIN, "libzuvornu.so"))
        self._library = library
        for name, restype, argtypes in [
            ("vornSimInsertDevice", ctypes.c_uint32, [ctypes.c_char_p]),
            ("vornSimRemoveDevice", ctypes.c_int, [ctypes.c_uint32]),
            ("vornSimWaitIdle", None, []),
            ("vornSimSetVersion", None, [ctypes.c_uint32]),
            ("vornSimLiveBlocks", ctypes.c_uint32, []),
            ("vornSimObserverCount", ctypes.c_uint32, []),
            ("vornSimRefuseObservers", None, [ctypes.c_int]),
            ("vornSimRefuseThreads", None, [ctypes.c_int]),
            ("vornGetCurrentVersion", ctypes.c_uint32, []),
        ]:
            function = getattr(library, name)
            function.restype = restype
            function.argtypes = argtypes

    def insert(self, device):
        handle = self._library.vornSimInsertDevice(json.dumps(device).encode())
        assert handle != 0, "the runtime refused the device %r" % device
        return handle

    def remove(self, handle):
        assert self._library.vornSimRemoveDevice(handle) == 0

    def __getattr__(self, name):
        return getattr(self._library, name)


class StandIn:
    """The Win32 stand-in's counters."""

    def __init__(self):
        library = ctypes.CDLL(os.path.join(BUILD_BIN, "libwinapi.so"))
        library.winapiLiveStrings.restype = ctypes.c_uint32
        self.live_strings = library.winapiLiveStrings


@pytest.fixture(scope="session")
def expert():
    """One expert over the bundled lab for the whole run; the first one loads the runtime."""
    with zuvornsys.Expert() as shared:
        yield shared


@pytest.fixture(scope="session")
def sim(expert):
    return SimulatedRuntime()


@pytest.fixture(scope="session")
def stand_in(expert):
    return StandIn()


def run_kxsys(*arguments):
    result = subprocess.run([os.path.join(BUILD_BIN, "kxsys"), *arguments], capture_output=True, text=True,
                            env=_clean_environment())
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def kxsys_said(*arguments):
    """The lines kxsys writes on standard error for a run that fails with exit status 1 (bytes that
    are not UTF-8 read as U+FFFD, as the package decodes them); None for a run that succeeds."""
    result = subprocess.run([os.path.join(BUILD_BIN, "kxsys"), *arguments], capture_output=True, text=True,
                            errors="replace", env=_clean_environment())
    if result.returncode == 0:
        return None
    assert result.returncode == 1, (result.returncode, result.stdout, result.stderr)
    return result.stderr.splitlines()


@pytest.fixture(scope="session")
def kxsys_report():
    return run_kxsys("report", "--json")


def _clean_environment():
    environment = {k: v for k, v in os.environ.items() if k not in ("ZUVORNU_DEVICES", "ZUVORNSYS_MODULE",
                                                                    "LD_LIBRARY_PATH")}
    return environment


def run_python(code, cwd=None, timeout=60):
    """Runs `code` in a fresh interpreter with the package on its path; (exit status, stdout, stderr)."""
    environment = _clean_environment()
    environment["PYTHONPATH"] = PACKAGE_ROOT
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=environment,
                            cwd=cwd or SOURCE_TREE, timeout=timeout)
    return result.returncode, result.stdout, result.stderr


def as_kxsys_json(value):
    """A Python value written as kxsys writes it in JSON, to compare the two hosts."""
    import datetime
    import uuid

    if isinstance(value, uuid.UUID):
        return "{%s}" % str(value).upper()
    if isinstance(value, datetime.datetime):
        text = value.strftime("%Y-%m-%dT%H:%M:%S")
        return text + (".%06d" % value.microsecond if value.microsecond else "") + "Z"
    return value
