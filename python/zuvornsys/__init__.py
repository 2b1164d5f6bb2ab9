"""zuvornsys from Python: the maker's devices, their properties and their arrivals and removals.

    import zuvornsys
    with zuvornsys.Expert() as expert:
        for device in expert.devices():
            print(device.item_name, device.product_name)
"""

from .expert import Expert, Watch
from .types import Arrival, Device, ExpertInfo, RawTimestamp, Removal, ZuvornsysError

__all__ = ["Arrival", "Device", "Expert", "ExpertInfo", "RawTimestamp", "Removal", "Watch", "ZuvornsysError"]
