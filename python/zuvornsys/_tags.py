"""Names of the property tags, as the host headers and kxsys name them."""

TAG_NAMES = {
    0x1001000: "kTagFixed1001",
    0x1002000: "kTagBusClass",
    0x1003000: "kTagVendorId",
    0x1004000: "kTagVendorName",
    0x1005000: "kTagProductId",
    0x1006000: "kTagProductName",
    0x1007000: "kTagSerialNumber",
    0x1008000: "kTagMakerProduct",
    0x1009000: "kTagSimulated",
    0x100A000: "kTagLocationText",
    0x100B000: "kTagLocationNumber",
    0x1018000: "kTagPciLocationA",
    0x1019000: "kTagPciLocationB",
    0x101A000: "kTagPciLocationC",
    0x101B000: "kTagUsbLocation",
    0x101C000: "kTagFixed101C",
    0x101D000: "kTagItemName",
    0x101F000: "kTagNodeName",
    0x1022000: "kTagNodeGuid",
    0x1024000: "kTagFixed1024",
    0x102A000: "kTagFixed102A",
}

TAG_ITEM_NAME = 0x101D000


def tag_name(tag):
    """The tag's name, or its number in lower-case hexadecimal ("0x1234567") when it has none."""
    return TAG_NAMES.get(tag, "0x%x" % tag)
