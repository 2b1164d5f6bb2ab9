"""kxsys publish and kxsys lab on RabbitMQ's MQTT plugin: it closes an MQTT 5 CONNECT without an
answer (both commands fall back to MQTT 3.1.1, once), keeps retained messages for exact topics only
(a wildcard gets none, so the lab has no station's status), and refuses a user name without a
password. One broker for the module: it takes some 15 s to start."""

import json
import os
import shutil
import tempfile

import paho.mqtt.client as mqtt
import pytest

import rabbitmqbroker
from labsupport import ROOT, item, lines_but_the_version_note, read, wait_for, write_devices

pytestmark = pytest.mark.skipif(not rabbitmqbroker.installed(), reason="rabbitmq-server is not installed")

FALLBACK_NOTE = "speaks MQTT 3.1.1 (it closed an MQTT 5 connection without an answer)"


@pytest.fixture(scope="module")
def rabbitmq():
    folder = tempfile.mkdtemp(prefix="lab-rabbitmq-")
    broker = rabbitmqbroker.RabbitMqBroker(folder)
    try:
        broker.start()
        yield broker
    finally:
        broker.stop()
        shutil.rmtree(folder, ignore_errors=True)


def retained_exactly(broker, topic, timeout=10):
    """The retained payload of one exact topic, as MQTT 3.1.1 gives it (None when none came)."""
    got = []
    client = mqtt.Client(protocol=mqtt.MQTTv311)
    client.username_pw_set("viewer", broker.passwords["viewer"])
    client.on_connect = lambda c, userdata, flags, rc: c.subscribe(topic, qos=1)
    client.on_message = lambda c, userdata, message: got.append(message.payload) if message.retain else None
    client.connect("127.0.0.1", broker.port)
    client.loop_start()
    try:
        wait_for(lambda: got, timeout, step=0.05)
    finally:
        client.disconnect()
        client.loop_stop()
    return json.loads(got[-1]) if got else None


def publish(kxsys, broker, stations, station, identifiers):
    devices = os.path.join(kxsys.folder, f"{station}.json")
    write_devices(devices, identifiers)
    process = kxsys.start(["publish", "--broker", broker.url(), "--station", station, "--devices",
                           kxsys.path(devices), "--keepalive", "5", *kxsys.credentials(broker, station)],
                          f"publish-{station}")
    stations.append(process)
    return process


def error_lines(process):
    return read(process.err_path).strip().splitlines()


def test_publish_and_the_watch_fall_back_to_mqtt_311_once_and_keep_it_across_a_broker_restart(
        kxsys, rabbitmq, stations):
    mqtt5_before = rabbitmq.mqtt5_connects()
    station = publish(kxsys, rabbitmq, stations, "alpha", [0x1a01, 0x1a02])
    publishing = f"kxsys: publishing alpha's 2 devices on {rabbitmq.url()}"
    assert wait_for(lambda: publishing in error_lines(station), timeout=60), error_lines(station)
    notes = error_lines(station)
    assert len(notes) == 2 and FALLBACK_NOTE in notes[0] and rabbitmq.url().split("//")[1] in notes[0], notes
    assert wait_for(lambda: rabbitmq.mqtt5_connects() == mqtt5_before + 1, timeout=5), rabbitmq.mqtt5_connects()
    status = retained_exactly(rabbitmq, f"{ROOT}/alpha/status")
    assert status and status["state"] == "online" and status["devices"] == 2, status
    assert retained_exactly(rabbitmq, f"{ROOT}/alpha/devices/{item(0x1a02)}")["item"] == item(0x1a02)

    watch = kxsys.start(["lab", "--broker", rabbitmq.url(), "--watch", "--json",
                         *kxsys.credentials(rabbitmq, "viewer")], "watch")
    stations.append(watch)
    assert wait_for(lambda: '"watching"' in read(watch.out_path), timeout=60), read(watch.err_path)
    labs_before = rabbitmq.accepted("kxsys-lab-")
    # The station's first connection and the watch's each asked for MQTT 5 once.
    assert wait_for(lambda: rabbitmq.mqtt5_connects() == mqtt5_before + 2, timeout=5), rabbitmq.mqtt5_connects()

    rabbitmq.restart()
    reconnected = f"kxsys: reconnected to {rabbitmq.url()}"
    assert wait_for(lambda: any(line.startswith(reconnected) for line in error_lines(station)), timeout=60), \
        error_lines(station)
    # The new connection's session in a status written after the restart: the station published
    # again, and asked the broker for MQTT 3.1.1 alone.
    renewed = wait_for(lambda: (lambda s: s if s and s.get("session") != status["session"] else None)(
        retained_exactly(rabbitmq, f"{ROOT}/alpha/status", timeout=2)), timeout=30)
    assert renewed and renewed["state"] == "online", renewed
    assert rabbitmq.mqtt5_connects() == mqtt5_before + 2
    lines = error_lines(station)
    assert sum(FALLBACK_NOTE in line for line in lines) == 1, lines
    assert any(line.startswith(f"kxsys: lost the connection to {rabbitmq.url()}") for line in lines), lines
    assert station.poll() is None, lines
    # The watch is back too, on 3.1.1 (no MQTT 5 attempt above), and sees what comes now.
    assert wait_for(lambda: rabbitmq.accepted("kxsys-lab-") > labs_before, timeout=60), read(watch.err_path)
    # Its subscription follows the connection a moment later: a new device until one is seen.
    devices, seen = [0x1a01, 0x1a02], False
    for added in (0x1a03, 0x1a04, 0x1a05):
        devices.append(added)
        write_devices(os.path.join(kxsys.folder, "alpha.json"), devices)
        arrival = '"event":"arrival","station":"alpha","time":"'
        seen = wait_for(lambda: any(arrival in line and f'"item":"{item(added)}"' in line
                                    for line in read(watch.out_path).splitlines()), timeout=10)
        if seen:
            break
    assert seen, read(watch.out_path)
    assert rabbitmq.mqtt5_connects() == mqtt5_before + 2
    assert f"kxsys: lost the connection to {rabbitmq.url()}" in read(watch.err_path)


def test_the_lab_connects_and_names_exact_topic_retention_when_no_status_arrives(kxsys, rabbitmq, stations):
    station = publish(kxsys, rabbitmq, stations, "bravo", [0x2b01])
    assert wait_for(lambda: retained_exactly(rabbitmq, f"{ROOT}/bravo/status", timeout=1), timeout=60)
    mqtt5 = rabbitmq.mqtt5_connects()
    shown = kxsys.run(["lab", "--broker", rabbitmq.url(), "--json", "--wait", "1",
                       *kxsys.credentials(rabbitmq, "viewer")])
    assert shown.returncode == 1, shown.stderr
    assert shown.stdout == ""  # no lab to print
    # MQTT 5 asked once and closed unanswered, then 3.1.1 (the note is publish's alone): a lab
    # that could not connect would say so instead of the line below.
    assert wait_for(lambda: rabbitmq.mqtt5_connects() == mqtt5 + 1, timeout=5), rabbitmq.mqtt5_connects()
    lines = shown.stderr.strip().splitlines()
    assert len(lines) == 1 and lines[0].startswith(f"kxsys: no station under {ROOT} on {rabbitmq.url()}"), lines
    assert "a broker that keeps retained messages for exact topics only" in lines[0], lines
    assert station.poll() is None, error_lines(station)


def test_a_user_name_without_a_password_is_refused_with_a_hint_to_give_one(kxsys, rabbitmq):
    refused = kxsys.run(["lab", "--broker", rabbitmq.url(), "--username", "viewer"])
    assert refused.returncode == 1
    lines = lines_but_the_version_note(refused.stderr)
    assert len(lines) == 1, lines
    assert "refused the connection" in lines[0] and "'viewer'" in lines[0], lines
    assert "without a password" in lines[0] and "--password-file" in lines[0], lines
