"""The one exception a failed operation of the module raises."""

from . import _status


class ZuvornsysError(Exception):
    """An operation of the module answered a failure status.

    `status` is the unsigned 32-bit status word (0x80004005), `meaning` its wording ("" when
    there is none), `operation` the interface operation that answered it.
    """

    def __init__(self, status, operation=""):
        self.status = _status.unsigned(status)
        self.operation = operation
        self.meaning = _status.status_meaning(status, operation)
        text = _status.status_code_text(status)
        super().__init__(text + " " + self.meaning if self.meaning else text)


def check(status, operation):
    """Raises ZuvornsysError for a failure status; answers S_OK or S_FALSE otherwise."""
    if _status.failed(status):
        raise ZuvornsysError(status, operation)
    return _status.unsigned(status)
