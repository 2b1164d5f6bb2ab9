"""Every value type read from a bag of the module, including those no device of the lab carries."""

import ctypes
import datetime
import math

import pytest

from zuvornsys import RawTimestamp
from zuvornsys import _abi as I
from zuvornsys._abi import ComRef, wide_text
from zuvornsys._host import read_bag

UTC = datetime.timezone.utc
SECONDS_1904_TO_1970 = 2082844800


@pytest.fixture
def bag(expert):
    """A device's bag straight from the module, to write more values into."""
    out = ctypes.c_void_p()
    assert expert._live().call("GetItemProperties", wide_text("00001a2b"), ctypes.byref(out)) == 0
    with ComRef.adopt(out, I.IkxSysPropertyBag) as device_bag:
        bag3 = device_bag.query(I.IkxSysPropertyBag3)
        with bag3:
            bag3.call("Clear")
            yield bag3


def _set_timestamp(bag, tag, seconds, fraction):
    assert bag.call("SetTimestamp", tag, ctypes.byref(I.Timestamp(fraction, seconds))) == 0


@pytest.mark.parametrize("seconds, fraction, expected", [
    (SECONDS_1904_TO_1970, 0, datetime.datetime(1970, 1, 1, tzinfo=UTC)),
    (SECONDS_1904_TO_1970 + 86399, 1 << 63, datetime.datetime(1970, 1, 1, 23, 59, 59, 500000, tzinfo=UTC)),
    (0, 0xFFFFFFFFFFFFFFFF, datetime.datetime(1904, 1, 1, 0, 0, 0, 999999, tzinfo=UTC)),  # never rounds up to 1 s
    (-1, 0, datetime.datetime(1903, 12, 31, 23, 59, 59, tzinfo=UTC)),
    (1 << 62, 5, RawTimestamp(1 << 62, 5)),  # beyond what a datetime holds
])
def test_timestamps_read_as_utc_datetimes(bag, seconds, fraction, expected):
    _set_timestamp(bag, 0x2000000, seconds, fraction)
    assert read_bag(bag)[1] == {"0x2000000": expected}


def test_each_value_type_reads_as_its_python_type(bag):
    assert bag.call("SetDouble", 0x1000, ctypes.c_double(-0.0)) == 0
    assert bag.call("SetBool", 0x1001000, 7) == 0
    assert bag.call("SetULong", 0x1003000, 0xFFFFFFFF) == 0
    assert bag.call("SetLong", 0x100B000, -5) == 0
    assert bag.call("SetString", 0x1004000, None) == 0
    assert bag.call("SetString", 0x1006000, wide_text("Ü \U0001F600")) == 0
    item, values = read_bag(bag, "fallback")
    assert item == "fallback"  # no kTagItemName in this bag
    assert list(values) == ["0x1000", "kTagFixed1001", "kTagVendorId", "kTagVendorName", "kTagProductName",
                            "kTagLocationNumber"]
    assert math.copysign(1.0, values["0x1000"]) == -1.0
    assert (values["kTagFixed1001"], values["kTagVendorId"], values["kTagLocationNumber"]) == (True, 0xFFFFFFFF, -5)
    assert (values["kTagVendorName"], values["kTagProductName"]) == ("", "Ü \U0001F600")
