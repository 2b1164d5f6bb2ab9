"""Status codes of the module and their meanings, worded as kxsys words them."""

S_OK = 0x00000000
S_FALSE = 0x00000001
E_NOTIMPL = 0x80004001
E_NOINTERFACE = 0x80004002
E_POINTER = 0x80004003
E_FAIL = 0x80004005
E_OUTOFMEMORY = 0x8007000E
KXSYS_E_WRONG_TYPE = 0x80040370
KXSYS_E_NO_TAG = 0x80040371
KXSYS_E_NO_ITEM = 0x80040375

# E_FAIL says more where the operation tells what failed.
_OPERATION_MEANINGS = {
    "createSysApiExpert": "runtime library missing or older than 1.11",
    "Start": "the device tree refused the observers",
    "Advise": "the notification worker could not be started",
}

_GENERAL_MEANINGS = {
    S_OK: "success",
    S_FALSE: "nothing to report",
    E_NOTIMPL: "not implemented",
    E_NOINTERFACE: "interface not supported",
    E_POINTER: "null pointer",
    E_FAIL: "unspecified failure",
    E_OUTOFMEMORY: "out of memory",
    KXSYS_E_WRONG_TYPE: "the tag holds a value of another type",
    KXSYS_E_NO_TAG: "no value under that tag",
    KXSYS_E_NO_ITEM: "no device with that item name",
}


def unsigned(status):
    """A status as the unsigned 32-bit word it is written as (0x80004005, not a negative number)."""
    return status & 0xFFFFFFFF


def failed(status):
    return unsigned(status) & 0x80000000 != 0


def status_meaning(status, operation=""):
    """The meaning of `status` for `operation`, or "" for a status kxsys has no words for."""
    status = unsigned(status)
    if status == E_FAIL and operation in _OPERATION_MEANINGS:
        return _OPERATION_MEANINGS[operation]
    return _GENERAL_MEANINGS.get(status, "")


def status_code_text(status):
    return "0x%08X" % unsigned(status)
