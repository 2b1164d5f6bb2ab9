"""What the package hands out: devices, the changes a watch reports, the expert's identity,
timestamps a datetime cannot hold, and the exception of a failed operation."""

import collections
import collections.abc
import datetime

from . import _abi


class Device(collections.abc.Mapping):
    """The properties of one device, read out of its bag when it was reported.

    Keys are the tag names kxsys prints ("kTagVendorName"; a tag without a name under its
    hexadecimal number, "0x1234567"), in ascending tag order. Values are bool, int, float,
    uuid.UUID, str or datetime (UTC); None for a value that could not be read.
    """

    __slots__ = ("_item_name", "_properties")

    def __init__(self, item_name, properties):
        self._item_name = item_name
        self._properties = dict(properties)

    @property
    def item_name(self):
        """The name the module lists the device under: eight lower-case hexadecimal digits."""
        return self._item_name

    def __getitem__(self, tag_name):
        return self._properties[tag_name]

    def __iter__(self):
        return iter(self._properties)

    def __len__(self):
        return len(self._properties)

    def __repr__(self):
        return "<Device %s %s>" % (self._item_name, self._properties.get("kTagProductName", "?"))

    def __eq__(self, other):
        if isinstance(other, Device):
            return self._item_name == other._item_name and self._properties == other._properties
        return super().__eq__(other)

    __hash__ = None

    vendor_id = property(lambda self: self.get("kTagVendorId"), doc="kTagVendorId, or None")
    vendor_name = property(lambda self: self.get("kTagVendorName"), doc="kTagVendorName, or None")
    product_id = property(lambda self: self.get("kTagProductId"), doc="kTagProductId, or None")
    product_name = property(lambda self: self.get("kTagProductName"), doc="kTagProductName, or None")
    serial_number = property(lambda self: self.get("kTagSerialNumber"), doc="kTagSerialNumber, or None")
    bus = property(lambda self: self.get("kTagBusClass"), doc="kTagBusClass (1 PCI, 2 USB, ...), or None")


Arrival = collections.namedtuple("Arrival", "time item_name device")
Arrival.__doc__ = """A device arrived. `device` is its Device, or None when it left again before it could be read.
`time` is when the change reached the package (datetime, UTC)."""

Removal = collections.namedtuple("Removal", "time item_name device")
Removal.__doc__ = """A device left. The expert answers nothing for a device that is gone, so `device` is the
last Device the watch knew under that item name: from its arrival, or from the listing the watch
took when it started; None when the watch knew none. `time` as for Arrival."""

ExpertInfo = collections.namedtuple("ExpertInfo", "id name short_name version")
ExpertInfo.__doc__ = """The expert's identity: id (uuid.UUID), name, short name and version text."""

# A timestamp that a datetime cannot hold (before year 1 or after 9999), as the bag gave it.
RawTimestamp = collections.namedtuple("RawTimestamp", "seconds fraction")

_EPOCH_1904 = datetime.datetime(1904, 1, 1, tzinfo=datetime.timezone.utc)


def _microseconds(fraction):
    # To the nearest microsecond, from the top 32 bits of the 2^-64 s fraction, as kxsys rounds.
    rounded = ((fraction >> 32) * 1000000 + (1 << 31)) >> 32
    return min(rounded, 999999)


def timestamp_to_datetime(seconds, fraction):
    """The UTC datetime of `seconds` since 1904-01-01 and `fraction` (units of 2^-64 s)."""
    try:
        return _EPOCH_1904 + datetime.timedelta(seconds=seconds, microseconds=_microseconds(fraction))
    except OverflowError:
        return RawTimestamp(seconds, fraction)


class ZuvornsysError(Exception):
    """An operation of the module answered a failure status.

    `status` is the unsigned 32-bit status word (0x80004005), `meaning` its wording ("" when
    there is none), `operation` the interface operation that answered it.
    """

    def __init__(self, status, operation=""):
        self.status = _abi.unsigned(status)
        self.operation = operation
        self.meaning = _abi.status_meaning(status, operation)
        text = _abi.status_code_text(status)
        super().__init__(text + " " + self.meaning if self.meaning else text)


def check(status, operation):
    """Raises ZuvornsysError for a failure status; answers S_OK or S_FALSE otherwise."""
    if _abi.failed(status):
        raise ZuvornsysError(status, operation)
    return _abi.unsigned(status)
