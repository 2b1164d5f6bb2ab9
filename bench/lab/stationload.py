"""The load program of the lab benchmark: publishes, for many stations at once, exactly what a
station publishes. Its messages are a real station's, captured once, with the station's name put
in; check() compares them byte for byte with another real station's (times aside: they are when
each station saw its devices)."""

import re
import threading
import time

import paho.mqtt.client as mqtt

TIME = re.compile(rb'"(since|time|started)":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?Z"')
# A run's and a connection's identifiers: new on every start and every connection.
IDENTIFIER = re.compile(rb'"(session|instance)":"[0-9a-f]{16}"')


def retained_once(port, topic_filter, expected, wait):
    got = {}
    done = threading.Event()

    def on_connect(client, userdata, flags, rc):
        client.subscribe(topic_filter)

    def on_message(client, userdata, message):
        if message.retain:
            got[message.topic] = message.payload
            if len(got) >= expected:
                done.set()

    client = mqtt.Client()
    client.on_connect, client.on_message = on_connect, on_message
    client.connect("127.0.0.1", port)
    client.loop_start()
    done.wait(wait)
    client.disconnect()
    client.loop_stop()
    return got


def retained(port, topic_filter, expected, timeout=60):
    """The retained messages under the filter, {topic: payload}, once the broker holds `expected`."""
    deadline = time.monotonic() + timeout
    while True:
        got = retained_once(port, topic_filter, expected, 2)
        if len(got) >= expected:
            return got
        if time.monotonic() > deadline:
            raise RuntimeError(f"only {len(got)} of {expected} retained messages under {topic_filter}")
        time.sleep(0.3)


class StationTemplate:
    """A real station's retained messages, with its name as a hole."""

    def __init__(self, root, station, messages):
        self.root = root.encode()
        self.station = station.encode()
        self.messages = sorted(messages.items())

    def messages_for(self, station):
        name = station.encode()
        own = b"/".join([self.root, self.station]) + b"/"
        for topic, payload in self.messages:
            topic = topic.encode()
            yield (topic.replace(own, b"/".join([self.root, name]) + b"/", 1).decode(),
                   payload.replace(b'"station":"' + self.station + b'"', b'"station":"' + name + b'"'))


def mask_times(payload):
    """The payload with its times and per-run identifiers masked."""
    return IDENTIFIER.sub(rb'"\1":ID', TIME.sub(rb'"\1":TIME', payload))


def check(template, station, real_messages):
    """Empty when the load program's messages for the station are the real station's, byte for
    byte but for the times; else what differs."""
    loaded = {topic: mask_times(payload) for topic, payload in template.messages_for(station)}
    real = {topic: mask_times(payload) for topic, payload in real_messages.items()}
    if loaded.keys() != real.keys():
        return f"topics differ: {sorted(loaded.keys() ^ real.keys())[:3]}"
    for topic in loaded:
        if loaded[topic] != real[topic]:
            return f"{topic}: {loaded[topic][:120]!r} != {real[topic][:120]!r}"
    return ""


def publish_stations(port, template, stations):
    """Publishes every station's messages as a station does: retained, QoS 1."""
    client = mqtt.Client()
    client.max_inflight_messages_set(1000)
    client.max_queued_messages_set(0)
    client.connect("127.0.0.1", port)
    client.loop_start()
    last = None
    for station in stations:
        for topic, payload in template.messages_for(station):
            last = client.publish(topic, payload, qos=1, retain=True)
    if last is not None:
        last.wait_for_publish()
    client.loop_stop()
    client.disconnect()
