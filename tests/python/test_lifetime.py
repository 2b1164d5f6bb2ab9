"""After close, nothing of an expert is left: runtime blocks, system strings, observers, references."""

import gc

import pytest

import zuvornsys
from zuvornsys import _host
from conftest import NEW_BOARD


def _resources(sim, stand_in):
    return {"runtime blocks": sim.vornSimLiveBlocks(), "system strings": stand_in.live_strings(),
            "observers": sim.vornSimObserverCount(), "host objects kept": len(_host._still_referenced)}


def _use_everything(expert, sim):
    expert.info
    expert.devices()
    expert.device("1A2B")
    with pytest.raises(KeyError):
        expert.device("00002c41")
    with expert.watch(timeout=0.5) as watch:
        handle = sim.insert(NEW_BOARD)
        assert isinstance(next(watch), zuvornsys.Arrival)
        sim.remove(handle)
        assert isinstance(next(watch), zuvornsys.Removal)
    expert.watch(timeout=0)  # a watch left open is closed with its expert


def _close_explicitly(expert):
    expert.close()


def _drop_unclosed(expert):
    del expert
    gc.collect()


@pytest.mark.parametrize("finish", [_close_explicitly, _drop_unclosed])
def test_an_expert_leaves_nothing_behind(sim, stand_in, finish):
    before = _resources(sim, stand_in)
    expert = zuvornsys.Expert()
    _use_everything(expert, sim)
    finish(expert)
    del expert
    sim.vornSimWaitIdle()
    assert _resources(sim, stand_in) == before


def test_devices_outlive_their_expert(sim):
    with zuvornsys.Expert() as expert:
        device = expert.device("00001a2b")
        everything = expert.devices()
    assert device.product_name == "PCI-7155 Multifunction I/O"
    assert everything[0] == device

