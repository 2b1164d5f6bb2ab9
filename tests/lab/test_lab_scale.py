"""A lab of 200 stations, written as today's stations write it, read whole every time on each
broker: every device exactly once, whatever order the broker delivers the retained set in."""

import json

import paho.mqtt.client as mqtt

from labsupport import FEEDER, ROOT, item, wait_for

STATION_COUNT = 200
DEVICES_PER_STATION = 55


def station_name(index):
    return f"bench-{index:03d}"


def feed_lab(broker):
    """Every station's status and devices, retained, through one connection."""
    client = mqtt.Client(client_id="lab-feeder", protocol=mqtt.MQTTv311)
    client.username_pw_set(FEEDER, broker.passwords[FEEDER])
    client.max_inflight_messages_set(1000)
    client.connect("127.0.0.1", broker.port)
    client.loop_start()
    assert wait_for(client.is_connected, timeout=10)
    sent = []
    expected = set()
    for index in range(STATION_COUNT):
        station = station_name(index)
        session = f"{index:016x}"
        status = {"state": "online", "since": "2027-01-01T00:00:00Z", "expert": {"name": "ZU", "version": "1"},
                  "devices": DEVICES_PER_STATION, "session": session, "instance": session,
                  "started": "2027-01-01T00:00:00Z", "host": station}
        sent.append(client.publish(f"{ROOT}/{station}/status", json.dumps(status), qos=1, retain=True))
        for device in range(DEVICES_PER_STATION):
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
