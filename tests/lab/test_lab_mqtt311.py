"""kxsys publish and kxsys lab with a broker that speaks MQTT 3.1.1 only: a relay in front of the
test's broker refuses every MQTT 5 CONNECT as such a broker does (with the 3.1.1 refusal, or by
closing the connection without any answer), and passes everything else on."""

import json
import os
import re
import signal
import socket
import threading

import pytest

import labsupport
from labsupport import ROOT, item, read, wait_for, write_devices

CONNACK_UNACCEPTABLE_PROTOCOL_VERSION = bytes([0x20, 0x02, 0x00, 0x01])


class Mqtt311Front:
    """A loopback relay: a CONNECT of protocol level 5 gets the 3.1.1 refusal and is closed; any
    other connection is relayed byte for byte to the broker. Counts both, and can cut every
    relayed connection as a lost network would."""

    def __init__(self, broker_port, answers=True):
        self.broker_port = broker_port
        self.answers = answers
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.refused = 0
        self.relayed = 0
        self.lock = threading.Lock()
        self.open = []
        self.accepting = threading.Thread(target=self._accept, daemon=True)
        self.accepting.start()

    def url(self):
        return f"mqtt://127.0.0.1:{self.port}"

    def counts(self):
        with self.lock:
            return self.refused, self.relayed

    def cut(self):
        with self.lock:
            for connection in self.open:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()
        self.cut()
        self.accepting.join(5)

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _serve(self, client):
        start = self._read_connect_start(client)
        if start is None:
            client.close()
            return
        protocol_level = start[-1]
        if protocol_level == 5:
            if self.answers:
                client.sendall(CONNACK_UNACCEPTABLE_PROTOCOL_VERSION)
            client.close()
            with self.lock:
                self.refused += 1
            return
        broker = socket.create_connection(("127.0.0.1", self.broker_port))
        broker.sendall(start)
        with self.lock:
            self.relayed += 1
            self.open += [client, broker]
        back = threading.Thread(target=self._pump, args=(broker, client), daemon=True)
        back.start()
        self._pump(client, broker)
        back.join()
        with self.lock:
            self.open = [s for s in self.open if s not in (client, broker)]
        client.close()
        broker.close()

    @staticmethod
    def _read_exactly(connection, count, data):
        while len(data) < count:
            chunk = connection.recv(count - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def _read_connect_start(self, client):
        """The CONNECT's bytes up to its protocol level: the fixed header, its remaining length,
        the protocol name and the level."""
        data = self._read_exactly(client, 2, b"")
        while data is not None and data[-1] & 0x80 and len(data) < 5:
            data = self._read_exactly(client, len(data) + 1, data)
        if data is None or data[0] != 0x10:
            return None
        name_at = len(data)
        data = self._read_exactly(client, name_at + 2, data)
        if data is None:
            return None
        name_length = int.from_bytes(data[name_at:name_at + 2], "big")
        return self._read_exactly(client, name_at + 2 + name_length + 1, data)

    @staticmethod
    def _pump(source, target):
        try:
            while True:
                chunk = source.recv(65536)
                if not chunk:
                    break
                target.sendall(chunk)
        except OSError:
            pass
        try:
            target.shutdown(socket.SHUT_WR)
        except OSError:
            pass


@pytest.fixture(params=["refuses", "closes"])
def front(broker, request):
    relay = Mqtt311Front(broker.port, answers=request.param == "refuses")
    yield relay
    relay.close()


def view(kxsys, broker, front):
    result = kxsys.run(["lab", "--broker", front.url(), "--json", *kxsys.credentials(broker, "viewer")])
    if result.returncode == 1 and ("kxsys: no station under" in result.stderr or "no station's status" in result.stderr):
        return {}  # nothing published yet
    assert result.returncode == 0, result.stderr
    shown = {}
    for line in json.loads(result.stdout):
        _, items = shown.setdefault(line["station"], (line["state"], []))
        if line["item"] is not None:
            items.append(line["item"])
    return shown


def until_view(kxsys, broker, front, expected, timeout=30):
    seen = wait_for(lambda: (lambda v: v if v == expected else None)(view(kxsys, broker, front)), timeout)
    assert seen == expected, view(kxsys, broker, front)


def watch_events(watch):
    return [json.loads(line) for line in read(watch.out_path).splitlines() if line.strip()]


def watch_until(watch, wanted, timeout=30):
    """The watch's events once one of them is wanted (a pair of event and item)."""
    seen = wait_for(lambda: wanted in [(e["event"], e.get("item")) for e in watch_events(watch)], timeout)
    assert seen, watch_events(watch)
    return watch_events(watch)


def test_a_station_and_the_lab_fall_back_to_mqtt_311_and_keep_it_across_reconnects(kxsys, broker, front, stations):
    devices = os.path.join(kxsys.folder, "alpha.json")
    write_devices(devices, [0x1a01, 0x1a02])
    station = kxsys.start(["publish", "--broker", front.url(), "--station", "alpha", "--devices",
                           kxsys.path(devices), "--keepalive", "5", *kxsys.credentials(broker, "alpha")],
                          "publish-alpha")
    stations.append(station)
    until_view(kxsys, broker, front, {"alpha": ("online", [item(0x1a01), item(0x1a02)])})
    refused, relayed = front.counts()
    assert refused >= 2 and relayed >= 2, (refused, relayed)  # the station's and the lab view's
    notes = read(station.err_path).strip().splitlines()
    reason = "it refused MQTT 5" if front.answers else "it closed an MQTT 5 connection without an answer"
    assert len(notes) == 2 and f"3.1.1 ({reason})" in notes[0] and front.url().split("//")[1] in notes[0], notes
    assert notes[1] == f"kxsys: publishing alpha's 2 devices on {front.url()}", notes

    watch = kxsys.start(["lab", "--broker", front.url(), "--watch", "--json",
                         *kxsys.credentials(broker, "viewer")], "watch")
    stations.append(watch)
    watch_until(watch, ("watching", None))
    write_devices(devices, [0x1a01, 0x1a02, 0x1a03])
    watch_until(watch, ("arrival", item(0x1a03)))

    # A lost connection: both reconnect with 3.1.1 at once, without asking for MQTT 5 again.
    refused, relayed = front.counts()
    front.cut()
    assert wait_for(lambda: front.counts()[1] >= relayed + 2, timeout=30), front.counts()
    assert front.counts()[0] == refused
    assert "lost the connection" in read(station.err_path)
    write_devices(devices, [0x1a02, 0x1a03])
    until_view(kxsys, broker, front, {"alpha": ("online", [item(0x1a02), item(0x1a03)])})
    events = watch_until(watch, ("removal", item(0x1a01)))
    # 3.1.1 answers the watch's second subscription and every reconnect with the retained set
    # again: none of it is shown as a change.
    assert [e["item"] for e in events if e["event"] == "arrival"] == [item(0x1a03)], events

    # 3.1.1's own refusal of a connection is told in its words.
    wrong = os.path.join(kxsys.folder, "wrong-password")
    labsupport.write_secret(wrong, "not the password\n")
    refused_view = kxsys.run(["lab", "--broker", front.url(), "--username", "viewer", "--password-file",
                              kxsys.path(wrong)])
    assert refused_view.returncode == 1 and len(refused_view.stderr.strip().splitlines()) == 1
    assert re.search(r"refused.*not authori[sz]ed", refused_view.stderr, re.IGNORECASE), refused_view.stderr

    # The will is set on the 3.1.1 connection as well.
    labsupport.stop(station, signal.SIGKILL)
    until_view(kxsys, broker, front, {"alpha": ("offline", [item(0x1a02), item(0x1a03)])}, timeout=15)
