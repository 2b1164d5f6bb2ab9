"""One station, one publisher: a second `kxsys publish` of a station that is online refuses, one
started with --replace takes over, and of two started at once the later one stops. The lab never
shows one publisher's devices under the other's run."""

import re
import time

from labsupport import lines_but_the_version_note, read, wait_for
from test_lab_broker import publish, until_view, view


def test_a_second_publisher_of_an_online_station_refuses_with_one_line(kxsys, broker, stations):
    first = publish(kxsys, broker, stations, "bravo", [0x2b01])
    until_view(kxsys, broker, {"bravo": ("online", ["00002b01"])})
    second = publish(kxsys, broker, stations, "bravo", [0x6601], label="bravo-second")
    assert second.wait(30) == 1
    err = lines_but_the_version_note(read(second.err_path))
    assert len(err) == 1, err
    assert re.fullmatch(r"kxsys: bravo is already published by host .+ \(online since \d{4}-.+Z\); "
                        r"stop that one, or take the station over with --replace", err[0]), err
    assert view(kxsys, broker) == {"bravo": ("online", ["00002b01"])}
    assert first.poll() is None


def test_replace_takes_the_station_over_and_the_replaced_one_stops_saying_so(kxsys, broker, stations):
    first = publish(kxsys, broker, stations, "bravo", [0x2b01, 0x2b02])
    until_view(kxsys, broker, {"bravo": ("online", ["00002b01", "00002b02"])})
    second = publish(kxsys, broker, stations, "bravo", [0x6601], extra=["--replace"], label="bravo-second")
    assert first.wait(30) == 0
    lines = read(first.err_path).strip().splitlines()
    assert re.fullmatch(r"kxsys: bravo was taken over by host .+ \(online since .+\); stopping", lines[-1]), lines
    # Never the replaced one's devices under the new run, not even after it stopped.
    until_view(kxsys, broker, {"bravo": ("online", ["00006601"])})
    time.sleep(1)
    assert view(kxsys, broker) == {"bravo": ("online", ["00006601"])}
    assert second.poll() is None


def test_of_two_publishers_started_at_once_the_later_one_stops(kxsys, broker, stations):
    one = publish(kxsys, broker, stations, "bravo", [0x2b01])
    other = publish(kxsys, broker, stations, "bravo", [0x6601], label="bravo-other")
    assert wait_for(lambda: one.poll() is not None or other.poll() is not None, timeout=30)
    stopped, kept = (one, other) if one.poll() is not None else (other, one)
    assert stopped.wait(10) == 1
    kept_items = ["00002b01"] if kept is one else ["00006601"]
    until_view(kxsys, broker, {"bravo": ("online", kept_items)})
    # Both said so: the one that stopped, and the one that stayed (unless its check refused it first).
    assert "started first; stopping" in read(stopped.err_path) or "already published" in read(stopped.err_path)
    time.sleep(1)
    assert view(kxsys, broker) == {"bravo": ("online", kept_items)}
    assert kept.poll() is None
