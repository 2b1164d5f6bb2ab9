"""One device as the module reported it: a read-only mapping from tag names to values."""

import collections.abc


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
