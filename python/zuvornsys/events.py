"""The changes a watch reports: a device arrived, or one left."""

import collections

Arrival = collections.namedtuple("Arrival", "time item_name device")
Arrival.__doc__ = """A device arrived. `device` is its Device, or None when it left again before it could be read.
`time` is when the change reached the package (datetime, UTC)."""

Removal = collections.namedtuple("Removal", "time item_name")
Removal.__doc__ = """A device left; only its item name is known. `time` as for Arrival."""
