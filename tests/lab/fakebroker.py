"""A small MQTT broker of the tests' own, for what a real one never does: it serves one scripted
scenario per connection (what to answer to the CONNECT, which retained messages to write before
the SUBACK, where to cut the connection, what malformed bytes to send), and ignores what a real
broker would enforce (the client's maximum packet size)."""

import socket
import struct
import threading


def varint(number):
    out = bytearray()
    while True:
        byte = number % 128
        number //= 128
        out.append(byte | (0x80 if number else 0))
        if not number:
            return bytes(out)


def text(value):
    data = value.encode() if isinstance(value, str) else value
    return struct.pack(">H", len(data)) + data


def packet(first_byte, body):
    return bytes([first_byte]) + varint(len(body)) + body


def publish(topic, payload, v5=True, retain=True):
    data = payload.encode() if isinstance(payload, str) else payload
    return packet(0x30 | (1 if retain else 0), text(topic) + (b"\x00" if v5 else b"") + data)


def connack(code=0, v5=True, properties=b""):
    if not v5:
        return packet(0x20, bytes([0, code]))
    return packet(0x20, bytes([0, code]) + varint(len(properties)) + properties)


def suback(packet_id, codes, v5=True):
    return packet(0x90, struct.pack(">H", packet_id) + (b"\x00" if v5 else b"") + bytes(codes))


def disconnect(reason):
    return packet(0xE0, bytes([reason, 0]))


class Connection:
    """One client's connection as a scenario sees it."""

    def __init__(self, sock, number):
        self.sock = sock
        self.number = number  # 0 for the first connection
        self.v5 = True
        self.client_properties = b""

    def send(self, data):
        self.sock.sendall(data)

    def read_packet(self, resets=False):
        """(first byte, body), or None when the client closed; with resets, a connection the
        client reset raises ConnectionResetError."""
        head = self._exactly(1, resets)
        if head is None:
            return None
        length, shift = 0, 0
        while True:
            byte = self._exactly(1, resets)
            if byte is None:
                return None
            length |= (byte[0] & 0x7F) << shift
            shift += 7
            if not byte[0] & 0x80:
                break
        body = self._exactly(length, resets) if length else b""
        return None if body is None else (head[0], body)

    def read_connect(self):
        first = self.read_packet()
        if first is None or first[0] != 0x10:
            return False
        body = first[1]
        name_length = struct.unpack(">H", body[:2])[0]
        level = body[2 + name_length]
        self.v5 = level == 5
        if self.v5:
            at = 2 + name_length + 1 + 1 + 2  # level, flags, keep-alive
            length, shift, used = 0, 0, 0
            while True:
                byte = body[at + used]
                used += 1
                length |= (byte & 0x7F) << shift
                shift += 7
                if not byte & 0x80:
                    break
            self.client_properties = body[at + used:at + used + length]
        return True

    def maximum_packet_size(self):
        """The client's Maximum Packet Size property (0x27), or None."""
        at = self.client_properties.find(b"\x27")
        if at < 0 or at + 5 > len(self.client_properties):
            return None
        return struct.unpack(">I", self.client_properties[at + 1:at + 5])[0]

    def read_subscribe(self):
        """(packet id, [filters]) of the next SUBSCRIBE; answers pings and acknowledges publishes
        on the way. None when the client closed."""
        while True:
            got = self.read_packet()
            if got is None:
                return None
            kind, body = got
            if kind == 0xC0:
                self.send(b"\xd0\x00")
                continue
            if kind >> 4 == 3:
                continue
            if kind == 0xE0:
                return None
            if kind != 0x82:
                continue
            return self.subscription(body)

    def subscription(self, body):
        """(packet id, [filters]) of a SUBSCRIBE's body."""
        packet_id = struct.unpack(">H", body[:2])[0]
        at = 2
        if self.v5:
            length = body[at]  # the client sends no long properties
            at += 1 + length
        filters = []
        while at < len(body):
            size = struct.unpack(">H", body[at:at + 2])[0]
            filters.append(body[at + 2:at + 2 + size].decode())
            at += 2 + size + 1
        return packet_id, filters

    def serve_subscriptions(self):
        """SUBACK, granted at QoS 0, for every further SUBSCRIBE, until the client leaves."""
        while True:
            got = self.read_subscribe()
            if got is None:
                return
            self.send(suback(got[0], [0] * len(got[1]), self.v5))

    def _exactly(self, count, resets=False):
        data = b""
        while len(data) < count:
            try:
                chunk = self.sock.recv(count - len(data))
            except ConnectionResetError:
                if resets:
                    raise
                return None
            except OSError:
                return None
            if not chunk:
                return None
            data += chunk
        return data


class FakeBroker:
    """Listens on a free loopback port; scenario(connection) runs for each connection."""

    def __init__(self, scenario):
        self.scenario = scenario
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.connections = 0
        self.seen = []  # the Connection of each client, in order
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def url(self):
        return f"mqtt://127.0.0.1:{self.port}"

    def close(self):
        self.listener.close()
        self.thread.join(5)

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            connection = Connection(client, self.connections)
            self.connections += 1
            self.seen.append(connection)
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        try:
            if connection.read_connect():
                self.scenario(connection)
        except OSError:
            pass
        finally:
            try:
                connection.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            connection.sock.close()
