"""zuvornsys from Python: the maker's devices, their properties and their arrivals and removals.

    import zuvornsys
    with zuvornsys.Expert() as expert:
        for device in expert.devices():
            print(device.item_name, device.product_name)
"""

from .device import Device
from .errors import ZuvornsysError
from .events import Arrival, Removal
from .expert import Expert
from .info import ExpertInfo
from .timestamps import RawTimestamp
from .watch import Watch

__all__ = ["Arrival", "Device", "Expert", "ExpertInfo", "RawTimestamp", "Removal", "Watch", "ZuvornsysError"]
