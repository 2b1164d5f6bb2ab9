"""What the page's tests share: the fake lab feed (a lab model driven from standard input with the
page's server attached), the README's lab as its first whole set, raw HTTP requests, and headless
Chromium."""

import http.client
import json
import os
import socket
import ssl
import subprocess
import tempfile
import threading
import time

FEED = os.environ.get("ZU_FAKE_LAB_FEED", "")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def line(item, bus, vendor, vendor_id, product, product_id, serial, location):
    return [item, bus, f"{vendor} ({vendor_id})", f"{product} ({product_id})", serial, location,
            vendor_id, vendor, product_id, product]


def device(item, fields, since="2026-12-22T19:04:46Z", properties=None):
    return {"item": item, "line": fields, "since": since,
            "properties": properties if properties is not None else {"kTagSerialNumber": fields[4]}}


# The lab the README shows: bench-07 with two boards, bench-12 offline with one, bench-19 empty.
README_LAB = [
    {"name": "bench-07", "state": "online", "since": "2026-12-22T19:04:40Z", "lost": False,
     "expert_name": "zuvornsys", "expert_version": "16.0.0",
     "devices": [
         device("00001a2b", line("00001a2b", "pci", "Varnholt", "0x1D7A", "PCI-7155 Multifunction I/O", "0x7155",
                                 "01A2B3C4", "3/0/0")),
         device("00002c40", line("00002c40", "pci", "Varnholt", "0x1D7A", "PXD-7370 Digitizer", "0x7370",
                                 "0000000100ABCDEF", "5/0/1")),
     ]},
    {"name": "bench-12", "state": "offline", "since": "2026-12-22T18:30:00Z", "lost": False,
     "devices": [
         device("00001a2c", line("00001a2c", "pci", "Varnholt", "0x1D7A", "PCI-7155 Multifunction I/O", "0x7155",
                                 "01A2B3C5", "4/0/0")),
     ]},
    {"name": "bench-19", "state": "online", "since": "2026-12-22T19:10:00Z", "lost": False, "devices": []},
]


class FakeFeed:
    """The fake lab feed as a process: `play` sends one line and waits for its acknowledgement."""

    def __init__(self, *options, stations=None, port=None):
        if not FEED:
            raise RuntimeError("ZU_FAKE_LAB_FEED names no fake lab feed")
        serve = ["--serve", f"127.0.0.1:{port}"] if port else ["--serve-any-port"]
        # Standard error to a file: a sanitizer's report must neither block the feed nor get lost.
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([FEED, *serve, *options], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, bufsize=1)
        first = self.process.stdout.readline()
        if not first.startswith("page: "):
            self.process.kill()
            self.process.wait()
            raise RuntimeError("the fake lab feed did not start: " + first + self.error_text())
        self.url = first.split(" ", 1)[1].strip()
        self.port = int(self.url.rsplit(":", 1)[1].strip("/"))
        if stations is not None:
            self.play({"op": "whole", "first": True, "root": "zuvornsys", "stations": stations})

    def play(self, message):
        self.process.stdin.write(json.dumps(message) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError("the fake lab feed answered " + answer)

    def play_many(self, messages):
        text = "".join(json.dumps(m) + "\n" for m in messages)
        self.process.stdin.write(text)
        self.process.stdin.flush()
        for _ in messages:
            answer = self.process.stdout.readline().strip()
            if answer != "ok":
                raise RuntimeError("the fake lab feed answered " + answer)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write('{"op":"stop"}\n')
                self.process.stdin.flush()
                self.process.wait(timeout=15)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def error_text(self):
        self.errors.seek(0)
        return self.errors.read()

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        code = self.stop()
        if kind is None:
            assert code == 0, f"the fake lab feed ended with {code}: {self.error_text()}"


def request(port, method="GET", path="/", headers=None, host=None, tls_context=None, timeout=10):
    """One request; answers (status, headers as a dict of lower-case names, body bytes)."""
    if tls_context is not None:
        connection = http.client.HTTPSConnection("127.0.0.1", port, timeout=timeout, context=tls_context)
    else:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    all_headers = {"Host": host if host is not None else f"127.0.0.1:{port}"}
    all_headers.update(headers or {})
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    for name, value in all_headers.items():
        connection.putheader(name, value)
    connection.endheaders()
    response = connection.getresponse()
    body = response.read() if method != "HEAD" else b""
    result = (response.status, {k.lower(): v for k, v in response.getheaders()}, body)
    connection.close()
    return result


def raw_exchange(port, data, timeout=10):
    """Sends bytes as they are and answers everything the server sends before it closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as sock:
        sock.sendall(data)
        received = b""
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                received += chunk
        except socket.timeout:
            pass
        return received


class EventReader:
    """An event stream read on a thread: the events (name, id, data) as they come."""

    def __init__(self, port, path="/api/events"):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        self.events = []
        self.start = None  # the number of the last event before the stream began
        self.status_line = b""
        self.opened = threading.Event()
        self.closed = threading.Event()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        buffer = b""
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    break
                buffer += chunk
                if not self.status_line and b"\r\n" in buffer:
                    self.status_line = buffer.split(b"\r\n", 1)[0]
                if b": open" in buffer:
                    self.opened.set()
                for block in buffer.split(b"\n\n")[:-1]:
                    fields = {}
                    for part in block.split(b"\n"):
                        part = part.split(b"\r\n")[-1]
                        if b": " in part:
                            name, value = part.split(b": ", 1)
                            fields[name.decode(errors="replace")] = value.decode(errors="replace")
                    if fields.get("event") == "start":
                        self.start = json.loads(fields["data"])["sequence"]
                    elif "event" in fields:
                        self.events.append((fields["event"], int(fields.get("id", 0)), fields.get("data", "")))
                buffer = buffer.split(b"\n\n")[-1]
        except OSError:
            pass
        finally:
            self.opened.set()
            self.closed.set()

    def wait_for(self, count, timeout=10):
        deadline = time.time() + timeout
        while len(self.events) < count and time.time() < deadline and not self.closed.is_set():
            time.sleep(0.01)
        return len(self.events) >= count

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)  # wakes the reading thread; close alone would not
            self.sock.close()
        except OSError:
            pass


def make_certificate(folder):
    cert, key = os.path.join(folder, "page.crt"), os.path.join(folder, "page.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def tls_context_for(cert):
    context = ssl.create_default_context(cafile=cert)
    return context


def chromium(width=1280, height=800):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", f"--window-size={width},{height}",
                     "--disable-dev-shm-usage"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_until(predicate, timeout=10, interval=0.05):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            value = predicate()
            if value:
                return value
        except Exception:  # the page is between states: look again
            pass
        time.sleep(interval)
    return predicate()
