"""Arrivals and removals made through the simulated runtime, as a watch reports them."""

import datetime
import gc
import threading
import time

import pytest

import zuvornsys
from conftest import NEW_BOARD, NEW_NAME, run_python


def test_watch_sees_an_arrival_and_a_removal_then_ends_on_its_timeout(expert, sim):
    with expert.watch(timeout=1.0) as watch:
        before = datetime.datetime.now(datetime.timezone.utc)
        handle = sim.insert(NEW_BOARD)
        arrival = next(watch)
        sim.remove(handle)
        removal = next(watch)
        started_waiting = time.monotonic()
        rest = list(watch)
        waited = time.monotonic() - started_waiting
    assert (type(arrival), type(removal), rest) == (zuvornsys.Arrival, zuvornsys.Removal, [])
    assert arrival.item_name == removal.item_name == NEW_NAME
    assert arrival.device.item_name == NEW_NAME
    assert removal.device == arrival.device  # the removal carries what the arrival read
    assert (arrival.device.serial_number, arrival.device["kTagNodeName"]) == ("0BADCAFE", "Dev42")
    assert before <= arrival.time <= removal.time
    assert waited >= 1.0  # it ended because a whole timeout passed without an event
    assert watch.closed


def test_an_arrival_gone_before_it_is_read_has_no_device(expert, sim):
    with expert.watch(timeout=1.0) as watch:
        handle = sim.insert(NEW_BOARD)
        sim.remove(handle)  # the worker may read the arrival after this, or before
        events = list(watch)
    assert [(type(event), event.item_name) for event in events] == [
        (zuvornsys.Arrival, NEW_NAME), (zuvornsys.Removal, NEW_NAME)]
    assert events[0].device is None or events[0].device.product_name == "PCI-7155 Multifunction I/O"
    assert events[1].device == events[0].device  # all the watch knew of it, or nothing


def test_breaking_out_of_a_watch_withdraws_its_sink(expert, sim):
    handles = []
    inserter = threading.Timer(0.2, lambda: handles.append(sim.insert(NEW_BOARD)))
    inserter.start()
    try:
        for event in expert.watch(timeout=5):
            assert isinstance(event, zuvornsys.Arrival)
            break
        else:
            pytest.fail("no arrival within the timeout")
    finally:
        inserter.join()
        for handle in handles:
            sim.remove(handle)
        sim.vornSimWaitIdle()
    with expert.watch(timeout=0) as again:  # a second watch may start: the first one is gone
        assert not again.closed


def test_one_watch_at_a_time(expert):
    with expert.watch(timeout=0):
        with pytest.raises(RuntimeError):
            expert.watch()


def test_closing_the_expert_ends_a_watch_without_timeout_with_an_error(sim):
    expert = zuvornsys.Expert()
    watch = expert.watch()
    seen, errors = [], []

    def read():
        try:
            seen.extend(watch)
        except ValueError as error:
            errors.append(str(error))

    reader = threading.Thread(target=read)
    reader.start()
    handle = sim.insert(NEW_BOARD)
    sim.vornSimWaitIdle()
    deadline = time.monotonic() + 5
    while not seen and time.monotonic() < deadline:
        time.sleep(0.01)
    expert.close()
    reader.join(5)
    sim.remove(handle)
    sim.vornSimWaitIdle()
    assert not reader.is_alive()
    assert [event.item_name for event in seen] == [NEW_NAME]
    assert errors == ["the watch ended: its expert was closed"]
    assert watch.closed
    assert list(watch) == []  # said once; the ended watch then stays ended


def test_a_negative_timeout_is_refused(expert):
    with pytest.raises(ValueError):
        expert.watch(timeout=-1)


def test_a_removal_of_a_device_present_at_the_start_carries_its_listed_properties(expert, sim):
    handle = sim.insert(NEW_BOARD)
    try:
        sim.vornSimWaitIdle()
        listed = expert.device(NEW_NAME)
        watch = expert.watch(timeout=1.0)
    finally:
        sim.remove(handle)
    with watch:
        removal = next(watch)
    assert (type(removal), removal.item_name) == (zuvornsys.Removal, NEW_NAME)
    assert removal.device == listed and removal.device["kTagNodeName"] == "Dev42"


def test_a_watch_keeps_a_temporary_expert_alive_until_it_ends(sim):
    observers = sim.vornSimObserverCount()
    watch = zuvornsys.Expert().watch(timeout=1.0)  # nothing else holds the expert
    gc.collect()
    handle = sim.insert(NEW_BOARD)
    try:
        events = list(watch)
    finally:
        sim.remove(handle)
    gc.collect()
    sim.vornSimWaitIdle()
    assert [(type(event), event.item_name) for event in events] == [(zuvornsys.Arrival, NEW_NAME)]
    assert sim.vornSimObserverCount() == observers  # once the watch ended, its expert was closed


def test_the_interpreter_exits_while_a_thread_waits_in_a_watch():
    code = ("import threading, zuvornsys\n"
            "expert = zuvornsys.Expert()\n"
            "watching = threading.Event()\n"
            "def wait():\n"
            "    watch = expert.watch()\n"
            "    watching.set()\n"
            "    print('watch ended with', list(watch), flush=True)\n"
            "threading.Thread(target=wait).start()\n"  # not a daemon: the interpreter joins it
            "watching.wait()\n"
            "print('main done', flush=True)\n")
    status, out, err = run_python(code, timeout=30)
    assert status == 0, err
    assert out.splitlines() == ["main done", "watch ended with []"]
