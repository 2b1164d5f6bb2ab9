"""A lab of 200 stations, written as today's stations write it, read whole every time on each
broker: every device exactly once, whatever order the broker delivers the retained set in; and a
broker that gives a subscriber only part of the retained set makes a lab reported short."""

import json
import re

import paho.mqtt.client as mqtt
import pytest

import labsupport
from labsupport import FEEDER, ROOT, item, lines_but_the_version_note, wait_for

STATION_COUNT = 200
DEVICES_PER_STATION = 55


def station_name(index):
    return f"bench-{index:03d}"


def feed_lab(broker, station_count=STATION_COUNT, devices_per_station=DEVICES_PER_STATION):
    """Every station's status and devices, retained, through one connection."""
    client = mqtt.Client(client_id="lab-feeder", protocol=mqtt.MQTTv311)
    client.username_pw_set(FEEDER, broker.passwords[FEEDER])
    client.max_inflight_messages_set(1000)
    client.connect("127.0.0.1", broker.port)
    client.loop_start()
    assert wait_for(client.is_connected, timeout=10)
    sent = []
    expected = set()
    for index in range(station_count):
        station = station_name(index)
        session = f"{index:016x}"
        status = {"state": "online", "since": "2027-01-01T00:00:00Z", "expert": {"name": "ZU", "version": "1"},
                  "devices": devices_per_station, "session": session, "instance": session,
                  "started": "2027-01-01T00:00:00Z", "host": station}
        sent.append(client.publish(f"{ROOT}/{station}/status", json.dumps(status), qos=1, retain=True))
        for device in range(devices_per_station):
            identifier = index * 1000 + device
            payload = {"item": item(identifier), "properties": {"kTagBusClass": 1, "kTagSerialNumber": str(identifier)},
                       "station": station, "since": "2027-01-01T00:00:00Z", "session": session}
            sent.append(client.publish(f"{ROOT}/{station}/devices/{item(identifier)}", json.dumps(payload),
                                       qos=1, retain=True))
            expected.add((station, item(identifier)))
    assert wait_for(lambda: all(message.is_published() for message in sent), timeout=120)
    client.loop_stop()
    client.disconnect()
    return expected


def test_every_device_of_200_stations_exactly_once_in_every_run(kxsys, broker):
    expected = feed_lab(broker)
    for run in range(3):
        result = kxsys.run(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"), "--json"],
                           timeout=120)
        assert result.returncode == 0, (run, result.stderr[-2000:])
        shown = [(line["station"], line["item"]) for line in json.loads(result.stdout)]
        assert len(shown) == len(expected) and set(shown) == expected, (run, len(shown), len(set(shown)))


def test_a_broker_that_gives_a_subscriber_1000_retained_messages_makes_a_short_lab(kxsys, folder, certificates):
    if "ejabberd" not in labsupport.broker_kinds():
        pytest.skip("ejabberd is not installed")
    # ejabberd as shipped: at most 1,000 retained messages for a subscription.
    broker = labsupport.make_broker("ejabberd", folder, certificates, limits_lifted=False)
    broker.start()
    try:
        stations, per_station = 30, 40
        feed_lab(broker, stations, per_station)
        result = kxsys.run(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"), "--json",
                            "--wait", "1"], timeout=120)
    finally:
        broker.stop()
    assert result.returncode == 3, result.stderr[-2000:]
    shown = {}
    for line in json.loads(result.stdout):
        shown.setdefault(line["station"], 0)
        shown[line["station"]] += line["item"] is not None
    # Every station's status came; of the 1,200 devices the 1,000 the broker gave are shown.
    assert (len(shown), sum(shown.values())) == (stations, 1000), shown
    warned = {}
    for warning in lines_but_the_version_note(result.stderr):
        match = re.fullmatch(r"kxsys: warning: (bench-\d{3}): (\d+) of 40 devices; the broker may limit retained "
                             r"messages", warning)
        assert match and match.group(1) not in warned, warning
        warned[match.group(1)] = int(match.group(2))
    assert warned == {station: count for station, count in shown.items() if count < per_station}
