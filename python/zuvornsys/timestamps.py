"""Timestamp values (the 16-byte absolute time) as Python datetimes in UTC."""

import collections
import datetime

_EPOCH_1904 = datetime.datetime(1904, 1, 1, tzinfo=datetime.timezone.utc)

# A timestamp that a datetime cannot hold (before year 1 or after 9999), as the bag gave it.
RawTimestamp = collections.namedtuple("RawTimestamp", "seconds fraction")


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
