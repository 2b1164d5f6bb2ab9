"""The page's server over HTTP: its JSON interface, read-only methods, the Host check, the
password, TLS, the limits and a client that stops reading."""

import json
import os
import socket
import subprocess
import time

import pytest

import pagesupport
from pagesupport import FakeFeed, request


def test_api_answers_the_lab(feed):
    status, headers, body = request(feed.port, path="/api/lab")
    assert status == 200 and headers["content-type"] == "application/json; charset=utf-8"
    rows = json.loads(body)
    assert [(r["station"], r["state"], r["item"]) for r in rows] == [
        ("bench-07", "online", "00001a2b"), ("bench-07", "online", "00002c40"),
        ("bench-12", "offline", "00001a2c"), ("bench-19", "online", None)]
    assert rows[0]["vendor"] == "Varnholt (0x1D7A)" and rows[0]["serial"] == "01A2B3C4"
    # The same keys as `kxsys lab --json`.
    assert sorted(rows[0]) == sorted([
        "station", "state", "since", "offline", "item", "bus", "vendor", "product", "serial", "location",
        "vendor_id", "vendor_name", "product_id", "product_name", "arrived"])

    stations = json.loads(request(feed.port, path="/api/stations")[2])
    assert stations["sequence"] == 1 and stations["broker"] == "connected"
    assert [s["name"] for s in stations["stations"]] == ["bench-07", "bench-12", "bench-19"]

    device = json.loads(request(feed.port, path="/api/device?station=bench-07&item=00002c40")[2])
    assert device["line"]["serial"] == "0000000100ABCDEF" and device["properties"]["kTagSerialNumber"] == "0000000100ABCDEF"
    assert request(feed.port, path="/api/device?station=bench-07&item=ffffffff")[0] == 404
    assert request(feed.port, path="/api/device?station=bench-07")[0] == 400
    assert request(feed.port, path="/api/device?station=" + "x" * 300 + "&item=1")[0] == 400

    status, _, body = request(feed.port, path="/api/history?serial=01A2B3C4")
    assert status == 404 and json.loads(body) == {"error": "no history: the lab runs without --record"}

    status, headers, body = request(feed.port, path="/metrics")
    assert status == 200 and headers["content-type"].startswith("text/plain; version=0.0.4")
    metrics = dict(l.rsplit(" ", 1) for l in body.decode().splitlines() if not l.startswith("#"))
    assert metrics['kxsys_lab_stations{state="online"}'] == "2"
    assert metrics['kxsys_lab_stations{state="offline"}'] == "1"
    assert metrics["kxsys_lab_devices"] == "3"

    status, headers, body = request(feed.port, "HEAD", "/")
    assert status == 200 and body == b"" and headers["content-type"].startswith("text/html")
    for path in ("/page.js", "/page.css"):
        assert request(feed.port, path=path)[0] == 200
    assert request(feed.port, path="/../../etc/passwd")[0] in (400, 404)


def test_history_served_when_the_lab_records(folder):
    fixture = os.path.join(folder, "history.json")
    with open(fixture, "w") as f:
        json.dump({"device": {"serial": "01A2B3C4", "item": "00001a2b"}, "intervals": [], "differences": []}, f)
    with FakeFeed("--history", fixture, stations=pagesupport.README_LAB) as feed:
        status, _, body = request(feed.port, path="/api/history?serial=01A2B3C4")
        assert status == 200 and json.loads(body)["device"]["serial"] == "01A2B3C4"
        assert request(feed.port, path="/api/history")[0] == 400


@pytest.mark.parametrize("method", ["POST", "PUT", "DELETE", "PATCH", "OPTIONS"])
def test_only_get_and_head(feed, method):
    for path in ("/", "/api/lab", "/api/events", "/nothing"):
        status, headers, _ = request(feed.port, method, path, headers={"Content-Length": "0"})
        assert status == 405 and headers["allow"] == "GET, HEAD", (method, path)
    assert len(json.loads(request(feed.port, path="/api/lab")[2])) == 4, "nothing changed"


def test_security_headers_and_no_cors(feed):
    for path in ("/", "/page.js", "/api/lab", "/nothing"):
        status, headers, _ = request(feed.port, path=path, headers={"Origin": "http://evil.example"})
        csp = headers["content-security-policy"]
        assert "script-src 'self'" in csp and "unsafe-inline" not in csp and "default-src 'none'" in csp, path
        assert headers["x-content-type-options"] == "nosniff"
        assert not any(name.startswith("access-control-") for name in headers), path


@pytest.mark.parametrize("host, allowed", [
    ("127.0.0.1:{port}", True), ("localhost:{port}", True), ("[::1]:{port}", True), ("localhost", True),
    ("evil.example:{port}", False), ("evil.example", False), ("127.0.0.1:{other}", False),
    ("localhost.evil.example:{port}", False), ("", False),
])
def test_host_is_checked_on_loopback(feed, host, allowed):
    status, _, _ = request(feed.port, path="/api/lab", host=host.format(port=feed.port, other=feed.port + 1))
    assert (status == 200) == allowed and (allowed or status == 403), (host, status)


def test_request_without_host_is_refused(feed):
    answer = pagesupport.raw_exchange(feed.port, b"GET /api/lab HTTP/1.0\r\n\r\n")
    assert answer.startswith(b"HTTP/1.1 403")


def test_password(folder):
    passwords = os.path.join(folder, "page.pw")
    with open(passwords, "w") as f:
        f.write("# the wall screen\nwall:s3cret pass\nadmin:other\n")
    import base64

    def basic(text):
        return {"Authorization": "Basic " + base64.b64encode(text.encode()).decode()}

    with FakeFeed("--serve-password-file", passwords, stations=pagesupport.README_LAB) as feed:
        for path in ("/", "/api/lab", "/api/events", "/metrics"):
            status, headers, _ = request(feed.port, path=path)
            assert status == 401 and headers["www-authenticate"].startswith("Basic"), path
        for wrong in ("wall:s3cret", "wall:s3cret pass2", "admin:s3cret pass", "", "wall"):
            assert request(feed.port, path="/api/lab", headers=basic(wrong))[0] == 401, wrong
        assert request(feed.port, path="/api/lab", headers={"Authorization": "Bearer x"})[0] == 401
        assert request(feed.port, path="/api/lab", headers=basic("wall:s3cret pass"))[0] == 200
        assert request(feed.port, path="/api/lab", headers=basic("admin:other"))[0] == 200


def test_tls_with_password(folder):
    cert, key = pagesupport.make_certificate(folder)
    passwords = os.path.join(folder, "page.pw")
    with open(passwords, "w") as f:
        f.write("wall:secret\n")
    with FakeFeed("--serve-password-file", passwords, "--serve-cert", cert, "--serve-key", key,
                  stations=pagesupport.README_LAB) as feed:
        assert feed.url.startswith("https://")
        context = pagesupport.tls_context_for(cert)
        auth = {"Authorization": "Basic d2FsbDpzZWNyZXQ="}
        assert request(feed.port, path="/api/lab", headers=auth, tls_context=context)[0] == 200
        assert request(feed.port, path="/api/lab", tls_context=context)[0] == 401
        assert not pagesupport.raw_exchange(feed.port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startswith(b"HTTP/1.1 200")


@pytest.mark.parametrize("options, fault", [
    (["--serve-host", "0.0.0.0"], "--serve-password-file"),
    (["--serve-host", "0.0.0.0", "--serve-password-file", "pw"], "TLS"),
    (["--serve-host", "192.0.2.1", "--serve-cert", "c.pem"], "--serve-key"),
])
def test_off_loopback_needs_protection(options, fault):
    run = subprocess.run([pagesupport.FEED, "--serve-any-port", *options], stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=10)
    assert run.returncode == 2 and run.stdout == ""
    assert len(run.stderr.splitlines()) == 1 and fault in run.stderr


def test_limits_on_streams_requests_and_time():
    with FakeFeed("--max-streams", "2", stations=pagesupport.README_LAB) as feed:
        for _ in range(3):  # a HEAD of the stream holds no place
            assert request(feed.port, "HEAD", "/api/events")[0] == 200
        first, second = pagesupport.EventReader(feed.port), pagesupport.EventReader(feed.port)
        assert first.opened.wait(5) and second.opened.wait(5)
        third = pagesupport.EventReader(feed.port)
        third.closed.wait(5)
        assert third.status_line.startswith(b"HTTP/1.1 503")
        first.close()
        deadline = time.time() + 10
        while time.time() < deadline:
            fourth = pagesupport.EventReader(feed.port)
            fourth.opened.wait(5)
            if fourth.status_line.startswith(b"HTTP/1.1 200"):
                break
            fourth.close()
            time.sleep(0.2)
        assert fourth.status_line.startswith(b"HTTP/1.1 200"), "a closed stream frees its place"
        fourth.close()
        second.close()

        huge_header = b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Fill: %s\r\n\r\n" % (feed.port, b"a" * 20000)
        assert not pagesupport.raw_exchange(feed.port, huge_header).startswith(b"HTTP/1.1 200")
        long_uri = b"GET /api/lab?%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (b"a" * 10000, feed.port)
        assert pagesupport.raw_exchange(feed.port, long_uri).startswith(b"HTTP/1.1 414")
        body = b"POST /api/lab HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: 100000000\r\n\r\n" % feed.port
        assert pagesupport.raw_exchange(feed.port, body).split(b" ")[1] in (b"405", b"413")

        # A request that never ends is closed after the read timeout, not held.
        started = time.time()
        with socket.create_connection(("127.0.0.1", feed.port), timeout=20) as stalled:
            stalled.sendall(b"GET /api/lab HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            answer = stalled.recv(100)
        assert answer == b"" or answer.startswith(b"HTTP/1.1 4"), answer
        assert time.time() - started < 15
        assert request(feed.port, path="/api/lab")[0] == 200, "the server still answers"


def test_client_that_stops_reading_is_dropped(folder):
    big = "x" * 4000  # large events fill the socket buffers quickly
    # A queue of 256 events (1 MB here): room for a reader the machine holds back a moment, none
    # for one that stopped (the changes are 12 MB).
    with FakeFeed("--stream-queue", "256", stations=pagesupport.README_LAB) as feed:
        stalled = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.connect(("127.0.0.1", feed.port))
        stalled.sendall(f"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:{feed.port}\r\n\r\n".encode())
        reader = pagesupport.EventReader(feed.port)
        assert reader.opened.wait(5)
        assert pagesupport.wait_until(lambda: reader.start == 1), "the stream tells where it begins"
        changes = 3000
        started = time.time()
        for start in range(0, changes, 100):
            feed.play_many([{"op": "changed", "station": "bench-07", "time": f"t{i}",
                             "device": pagesupport.device("00001a2b", pagesupport.line(
                                 "00001a2b", "pci", "Varnholt", "0x1D7A", big, "0x7155", f"S{i}", "3/0/0"))}
                            for i in range(start, start + 100)])
        played = time.time() - started
        assert reader.wait_for(changes, timeout=30), f"the reading stream got {len(reader.events)} of {changes}"
        assert [e[1] for e in reader.events] == list(range(2, changes + 2)), "every event, in order"
        metrics = request(feed.port, path="/metrics")[2].decode()
        assert "kxsys_page_streams_dropped_total 1\n" in metrics
        assert "kxsys_page_streams 1\n" in metrics
        assert played < 30
        # The stalled client's connection is ended: what it still reads ends.
        stalled.settimeout(20)
        received = 0
        try:
            while True:
                chunk = stalled.recv(1 << 16)
                if not chunk:
                    break
                received += len(chunk)
        except socket.timeout:
            pytest.fail("the stalled stream was not closed")
        assert received < changes * len(big), "it was not sent every event"
        stalled.close()
        reader.close()
