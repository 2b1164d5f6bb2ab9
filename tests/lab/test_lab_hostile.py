"""The lab against hostile stations and brokers: what a station writes is shown as data in every
form, one message cannot exhaust the view's memory, messages are applied in the broker's order,
and every refusal or lost connection is one line a person can act on. Against the tests' own
Mosquitto and against a fake broker (fakebroker.py) for what a real one never sends."""

import csv
import io
import json
import os
import re
import signal
import struct
import subprocess
import time

import pytest

import labsupport
from fakebroker import FakeBroker, connack, disconnect, publish, suback
from labsupport import ROOT, read, wait_for, write_devices

RAW_CONTROLS = re.compile("[\x00-\x08\x0b-\x1f\x7f\u0080-\u009f\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069]")

FORGED_PRODUCT = "x\nalpha    online   0000beef  FORGED"
HOSTILE_TEXTS = {
    "kTagProductName": FORGED_PRODUCT + "\x1b[2J\x07\x00",
    "kTagVendorName": "=cmd|' /C calc'!A0\u009b2J",
    "kTagSerialNumber": "@SUM(1)\u202egnp.exe",
    "kTagLocationText": "+1\x1b]52;c;ZXZpbA==\x07",
}


def device_message(item, station, texts=None, product="PCI-7155"):
    properties = {"kTagBusClass": 1, "kTagVendorId": 7546, "kTagVendorName": "Varnholt", "kTagProductId": 29013,
                  "kTagProductName": product, "kTagSerialNumber": "00000005", "kTagItemName": item}
    properties.update(texts or {})
    return json.dumps({"item": item, "properties": properties, "station": station,
                       "since": "2027-01-02T10:00:00.000000Z"})


def status_message(state="online"):
    return json.dumps({"state": state, "since": "2027-01-02T10:00:00.000000Z",
                       "expert": {"name": "zuvornsys", "version": "1.0"}, "devices": 1})


def retain(broker, user, topic, payload=None, payload_file=None):
    """Writes a retained message as the station's user (only its own subtree is allowed)."""
    message = ["-f", payload_file] if payload_file else (["-n"] if payload is None else ["-s"])
    subprocess.run(["mosquitto_pub", "-p", str(broker.port), "-u", user, "-P", broker.passwords[user],
                    "-t", topic, *message, "-r", "-q", "1"], check=True, timeout=60,
                   input=None if payload is None else payload.encode())


def lab_run(kxsys, url, *options, credentials=(), timeout=60):
    return kxsys.run(["lab", "--broker", url, *credentials, *options], timeout=timeout)


def viewer(kxsys, broker):
    return kxsys.credentials(broker, "viewer")


# --- station text is data --------------------------------------------------------------------


def test_a_hostile_station_forges_no_row_and_sends_no_control_to_the_terminal(kxsys, broker):
    retain(broker, "bravo", f"{ROOT}/bravo/status", status_message())
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b01", device_message("00002b01", "bravo", HOSTILE_TEXTS))
    # A device naming another station than its topic: the warning shows the name escaped.
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b02", device_message("00002b02", "\x1b[2Jalpha"))

    table = lab_run(kxsys, broker.url(), credentials=viewer(kxsys, broker))
    assert table.returncode == 0, table.stderr
    lines = table.stdout.splitlines()
    assert len(lines) == 2 and lines[1].startswith("bravo "), table.stdout
    assert "x\\x0aalpha    online   0000beef  FORGED" in lines[1]
    warning = [line for line in table.stderr.splitlines() if line.startswith("kxsys: warning:")]
    assert len(warning) == 1 and "station '\\x1b[2Jalpha'" in warning[0], table.stderr
    for shown in (table.stdout, table.stderr):
        assert not RAW_CONTROLS.search(shown), repr(shown)

    csv_run = lab_run(kxsys, broker.url(), "--csv", credentials=viewer(kxsys, broker))
    assert not RAW_CONTROLS.search(csv_run.stdout.replace("\n", "")), repr(csv_run.stdout)
    rows = list(csv.DictReader(io.StringIO(csv_run.stdout)))
    assert len(rows) == 1
    assert rows[0]["product"].startswith(FORGED_PRODUCT)  # the newline kept, inside its quotes
    assert rows[0]["vendor"].startswith("'=cmd")
    assert rows[0]["serial"].startswith("'@SUM")
    assert rows[0]["location"].startswith("'+1") or rows[0]["location"] == ""

    json_run = lab_run(kxsys, broker.url(), "--json", credentials=viewer(kxsys, broker))
    assert not re.search("[\u0080-\u009f\u202e]", json_run.stdout)
    shown = json.loads(json_run.stdout)
    assert [line["station"] for line in shown] == ["bravo"]
    assert shown[0]["vendor"].startswith("=cmd|' /C calc'!A0\u009b2J")  # the whole value, escaped in JSON


def test_a_watch_prints_hostile_text_escaped_on_one_line(kxsys, broker, stations):
    retain(broker, "bravo", f"{ROOT}/bravo/status", status_message())
    watch = kxsys.start(["lab", "--broker", broker.url(), "--watch", *viewer(kxsys, broker)], "watch-text")
    stations.append(watch)
    assert wait_for(lambda: "watching" in read(watch.out_path))
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b01", device_message("00002b01", "bravo", HOSTILE_TEXTS))
    assert wait_for(lambda: "arrival" in read(watch.out_path))
    labsupport.stop(watch, signal.SIGINT if kxsys.windows else signal.SIGTERM)
    lines = [line for line in read(watch.out_path).splitlines() if "arrival" in line]
    assert len(lines) == 1 and "FORGED" in lines[0], read(watch.out_path)
    assert not RAW_CONTROLS.search(read(watch.out_path))


def test_one_long_text_widens_no_row(kxsys, broker):
    retain(broker, "bravo", f"{ROOT}/bravo/status", status_message())
    for i in range(30):
        retain(broker, "bravo", f"{ROOT}/bravo/devices/{0x2b00 + i:08x}",
               device_message(f"{0x2b00 + i:08x}", "bravo", product="P" * 200_000 if i == 7 else "PCI-7155"))
    table = lab_run(kxsys, broker.url(), credentials=viewer(kxsys, broker))
    assert table.returncode == 0, table.stderr
    assert len(table.stdout.splitlines()) == 31
    assert max(len(line) for line in table.stdout.splitlines()) < 200
    shown = json.loads(lab_run(kxsys, broker.url(), "--json", credentials=viewer(kxsys, broker)).stdout)
    assert max(len(line["product"]) for line in shown) >= 200_000  # the whole text in JSON


# --- bounded ---------------------------------------------------------------------------------


def memory_case(kxsys, arguments, limit_mb):
    """(exit status, stdout, stderr, peak MB) of a native run under an address-space limit. The
    peak is the process's own high-water mark, read until it ends (the rusage of a child holds
    its parent's peak from before the exec)."""
    command = ["prlimit", f"--as={limit_mb * 1024 * 1024}", "--"] + kxsys.command(arguments)
    out_path = os.path.join(kxsys.folder, "memory.out")
    err_path = os.path.join(kxsys.folder, "memory.err")
    peak_kb = 0
    with open(out_path, "w") as out, open(err_path, "w") as err:
        process = subprocess.Popen(command, stdout=out, stderr=err)
        deadline = time.monotonic() + 120
        while process.poll() is None:
            try:
                with open(f"/proc/{process.pid}/status") as status:
                    for line in status:
                        if line.startswith("VmHWM:"):
                            peak_kb = max(peak_kb, int(line.split()[1]))
            except OSError:
                pass
            if time.monotonic() > deadline:
                process.kill()
                pytest.fail("the lab did not end")
            time.sleep(0.01)
    return process.returncode, read(out_path), read(err_path), peak_kb / 1024


# A sanitizer reserves more address space than any limit the cases set.
needs_native = pytest.mark.skipif(os.environ.get("ZU_KXSYS", "").lower().endswith(".exe") or
                                  bool(os.environ.get("ZU_SANITIZE")),
                                  reason="memory limits are set on the native build")

# Well above what the lab needs, far below what the hostile messages would take.
LIMIT_MB = 600


def big_messages():
    """(name, topic, payload) of the large messages a hostile station or broker may send."""
    return [
        ("40 MB status", f"{ROOT}/bravo/status", b'{"state": "online", "since": "x", "pad": "' + b"s" * (40 << 20) + b'"}'),
        ("100 MB status of {}", f"{ROOT}/bravo/status",
         b'{"state":"online","since":"x",' + b'"k":{},' * ((100 << 20) // 7) + b'"k":{}}'),
        ("100 MB nested status", f"{ROOT}/bravo/status", b"[" * (50 << 20) + b"]" * (50 << 20)),
        ("200 MB device string", f"{ROOT}/bravo/devices/00002b09",
         device_message("00002b09", "bravo", product="d" * (200 << 20)).encode()),
    ]


@needs_native
@pytest.mark.parametrize("case", range(4), ids=[case[0] for case in big_messages()])
def test_one_huge_message_from_a_broker_that_ignores_the_limit_is_skipped_with_one_warning(kxsys, case):
    name, topic, payload = big_messages()[case]
    fair = [(f"{ROOT}/alpha/status", status_message()),
            (f"{ROOT}/alpha/devices/00001a01", device_message("00001a01", "alpha"))]

    def scenario(connection):
        connection.send(connack())
        packet_id, _ = connection.read_subscribe()
        for t, p in fair[:1]:
            connection.send(publish(t, p))
        connection.send(publish(topic, payload))
        for t, p in fair[1:]:
            connection.send(publish(t, p))
        connection.send(suback(packet_id, [0, 0]))
        connection.serve_subscriptions()

    fake = FakeBroker(scenario)
    try:
        status, out, err, peak = memory_case(kxsys, ["lab", "--broker", fake.url(), "--json"], LIMIT_MB)
    finally:
        fake.close()
    print(f"{name}: peak {peak:.0f} MB resident, exit {status}")
    assert fake.seen[0].maximum_packet_size() == 4 * 256 * 1024 + 64 * 1024
    warnings = err.strip().splitlines()
    if status == 0:
        assert [(line["station"], line["item"]) for line in json.loads(out)] == [("alpha", "00001a01")]
        assert len(warnings) == 1 and topic in warnings[0] and "limit of 256 KB" in warnings[0], err
    else:
        # The client library could not take the packet in: the view ends with one line, not a crash.
        assert status == 1 and len(warnings) == 1 and "memory" in warnings[0], (status, err)
    # The lab and its small messages, and what the client library takes before the view sees the
    # message: the packet and its own copy of the payload. Nothing of the view's.
    assert peak < 64 + 2.1 * len(payload) / (1 << 20), peak


@needs_native
def test_a_message_within_the_limit_that_memory_cannot_hold_is_skipped_and_said(kxsys):
    topic = f"{ROOT}/bravo/devices/00002b09"
    big = device_message("00002b09", "bravo", product="d" * (100 << 20)).encode()

    def scenario(connection):
        connection.send(connack())
        packet_id, _ = connection.read_subscribe()
        connection.send(publish(f"{ROOT}/alpha/status", status_message()))
        connection.send(publish(topic, big))
        connection.send(suback(packet_id, [0, 0]))
        connection.serve_subscriptions()

    fake = FakeBroker(scenario)
    try:
        status, out, err, peak = memory_case(kxsys, ["lab", "--broker", fake.url(), "--json", "--max-message", "256M"],
                                             400)
    finally:
        fake.close()
    print(f"100 MB device allowed by --max-message under 400 MB of address space: peak {peak:.0f} MB")
    assert status == 0, err
    assert [line["station"] for line in json.loads(out)] == ["alpha"]
    warnings = err.strip().splitlines()
    assert len(warnings) == 1 and topic in warnings[0] and "not enough memory to read it" in warnings[0], err


@needs_native
def test_a_huge_retained_message_is_left_out_and_a_broker_that_honours_the_limit_never_sends_it(kxsys, broker):
    retain(broker, "alpha", f"{ROOT}/alpha/status", status_message())
    big = os.path.join(kxsys.folder, "big-status")
    with open(big, "wb") as f:
        f.write(b'{"state": "online", "since": "x", "pad": "' + b"s" * (40 << 20) + b'"}')
    retain(broker, "bravo", f"{ROOT}/bravo/status", payload_file=big)
    status, out, err, peak = memory_case(kxsys, ["lab", "--broker", broker.url(), "--json",
                                                 *viewer(kxsys, broker)], LIMIT_MB)
    print(f"40 MB status on {broker.kind}: peak {peak:.0f} MB resident")
    assert status == 0, err
    assert [line["station"] for line in json.loads(out)] == ["alpha"]
    if broker.speaks_mqtt5:
        assert peak < 40, peak
    else:
        # An MQTT 3.1.1 broker cannot learn the limit: the client library may take the packet in
        # before the view drops it, as from a broker that ignores the limit.
        assert peak < 64 + 2.1 * 40, peak


def test_max_message_changes_the_limit(kxsys, broker):
    retain(broker, "bravo", f"{ROOT}/bravo/status", status_message())
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b01", device_message("00002b01", "bravo", product="p" * 3000))
    small = lab_run(kxsys, broker.url(), "--json", "--max-message", "2K", credentials=viewer(kxsys, broker))
    assert small.returncode == 0, small.stderr
    assert [line["item"] for line in json.loads(small.stdout)] == [None]
    assert "limit of 2 KB (--max-message)" in small.stderr
    assert lab_run(kxsys, broker.url(), "--max-message", "0", credentials=viewer(kxsys, broker)).returncode == 2


def test_a_flood_of_junk_is_a_few_lines_and_a_count(kxsys):
    junk = [(f"{ROOT}/s{i}/elsewhere", "x") for i in range(50_000)] + [(f"{ROOT}/" + "t" * 60_000, "x")]

    def scenario(connection):
        connection.send(connack())
        packet_id, _ = connection.read_subscribe()
        connection.send(b"".join(publish(t, p) for t, p in junk))
        connection.send(publish(f"{ROOT}/alpha/status", status_message()))
        connection.send(suback(packet_id, [0, 0]))
        connection.serve_subscriptions()

    fake = FakeBroker(scenario)
    try:
        result = lab_run(kxsys, fake.url(), "--json", timeout=120)
    finally:
        fake.close()
    assert result.returncode == 0, result.stderr
    assert [line["station"] for line in json.loads(result.stdout)] == ["alpha"]
    lines = result.stderr.strip().splitlines()
    assert len(lines) <= 25, len(lines)
    assert max(len(line) for line in lines) <= 400
    assert re.search(r"\d+ more messages skipped", lines[-1]), lines[-1]


# --- in their order --------------------------------------------------------------------------


def alpha_devices(count):
    return [(f"{ROOT}/alpha/devices/{0x1a000 + i:08x}", device_message(f"{0x1a000 + i:08x}", "alpha"))
            for i in range(count)]


def test_a_live_change_during_the_first_retained_set_is_applied_after_what_it_changes(kxsys):
    devices = alpha_devices(3000)

    def scenario(connection):
        connection.send(connack())
        packet_id, _ = connection.read_subscribe()
        connection.send(publish(f"{ROOT}/alpha/status", status_message()))
        connection.send(b"".join(publish(t, p) for t, p in devices))
        # While the set is delivered alpha goes offline and clears its first device.
        connection.send(publish(f"{ROOT}/alpha/status", status_message("offline"), retain=False))
        connection.send(publish(devices[0][0], b"", retain=False))
        connection.send(suback(packet_id, [0, 0]))
        connection.serve_subscriptions()

    for _ in range(3):
        fake = FakeBroker(scenario)
        try:
            result = lab_run(kxsys, fake.url(), "--json")
        finally:
            fake.close()
        assert result.returncode == 0, result.stderr
        shown = json.loads(result.stdout)
        assert {line["state"] for line in shown} == {"offline"}
        assert len(shown) == 2999 and shown[0]["item"] == f"{0x1a001:08x}"


def test_a_connection_lost_during_the_retained_set_leaves_no_ghost(kxsys, stations):
    devices = alpha_devices(600)

    def scenario(connection):
        connection.send(connack())
        packet_id, _ = connection.read_subscribe()
        if connection.number == 0:
            connection.send(publish(f"{ROOT}/alpha/status", status_message()))
            connection.send(b"".join(publish(t, p) for t, p in devices))
            return  # cut before the SUBACK: the set is not whole
        # Back, and empty; then alpha comes online with one device.
        connection.send(suback(packet_id, [0, 0]))
        marker = connection.read_subscribe()
        connection.send(suback(marker[0], [0]))
        time.sleep(0.5)
        connection.send(publish(f"{ROOT}/alpha/status", status_message(), retain=False))
        connection.send(publish(devices[0][0], devices[0][1], retain=False))
        connection.serve_subscriptions()

    fake = FakeBroker(scenario)
    try:
        once = lab_run(kxsys, fake.url(), "--json", timeout=30)
    finally:
        fake.close()
    assert once.returncode == 1 and once.stdout == ""
    lines = once.stderr.strip().splitlines()
    assert len(lines) == 1 and "before it delivered its retained messages" in lines[0], once.stderr
    fake = FakeBroker(scenario)
    try:
        watch = kxsys.start(["lab", "--broker", fake.url(), "--watch", "--json"], "watch-ghost")
        stations.append(watch)
        events = lambda: [json.loads(line) for line in read(watch.out_path).splitlines() if line.strip()]
        # Nothing of the lost set is kept: alpha's coming is news, and so is its one device.
        assert wait_for(lambda: len(events()) >= 3, timeout=30), (events(), read(watch.err_path))
        assert [(e["event"], e.get("item")) for e in events()] == [
            ("watching", None), ("online", None), ("arrival", f"{0x1a000:08x}")]
        assert "lost the connection" in read(watch.err_path)
    finally:
        fake.close()


# --- refusals and lost connections: one line each ---------------------------------------------


def cut_after_connack(connection):
    connection.send(connack())


def malformed_after_connack(connection):
    connection.send(connack())
    connection.read_subscribe()
    connection.send(b"\x30\xff\xff\xff\xff\x7f")


def refused_subscription(connection):
    connection.send(connack())
    packet_id, _ = connection.read_subscribe()
    connection.send(suback(packet_id, [0x87, 0x87]))
    connection.serve_subscriptions()


def refused_connection(connection):
    connection.send(connack(0x87))


def disconnected_with_reason(connection):
    connection.send(connack())
    connection.read_subscribe()
    connection.send(disconnect(0x8B))  # server shutting down


def silent_after_connect(connection):
    time.sleep(20)


BROKER_FAULTS = [
    ("cut after CONNACK", cut_after_connack, r"lost the connection to .* before it delivered its retained messages"),
    ("malformed packet", malformed_after_connack, r"lost the connection .*(malformed|protocol)"),
    ("SUBACK 0x87", refused_subscription, rf"refused the subscription to {ROOT}/\+/status: Not authorized"),
    ("CONNACK 0x87", refused_connection, r"refused the connection: Not authorized \(no --username was given\)"),
    ("DISCONNECT 0x8B", disconnected_with_reason, r"lost the connection .*the broker closed it: .*shutting down"),
]


@pytest.mark.parametrize("name, scenario, pattern", BROKER_FAULTS, ids=[case[0] for case in BROKER_FAULTS])
def test_a_broker_fault_ends_the_one_shot_lab_with_one_line(kxsys, name, scenario, pattern):
    if scenario is disconnected_with_reason and os.environ.get("ZU_SANITIZE") == "thread":
        pytest.skip("the client library's handling of a broker's DISCONNECT unlocks a mutex it does not hold")
    fake = FakeBroker(scenario)
    try:
        started = time.monotonic()
        result = lab_run(kxsys, fake.url(), timeout=60)
        took = time.monotonic() - started
    finally:
        fake.close()
    lines = result.stderr.strip().splitlines()
    assert result.returncode == 1, (name, result.returncode, result.stderr)
    assert len(lines) == 1 and re.search(pattern, lines[0]), (name, result.stderr)
    assert not RAW_CONTROLS.search(result.stderr)
    assert took < 15, took
    assert fake.connections == 1, "the one-shot lab connects once"


def test_a_watch_whose_subscription_is_refused_ends_with_one_line(kxsys):
    fake = FakeBroker(refused_subscription)
    try:
        result = kxsys.run(["lab", "--broker", fake.url(), "--watch"], timeout=30)
    finally:
        fake.close()
    assert result.returncode == 1
    assert re.search(r"refused the subscription to .*: Not authorized", result.stderr.strip()), result.stderr


def test_a_station_whose_devices_exceed_the_brokers_packet_size_stops_with_one_line(kxsys, folder, certificates,
                                                                                     stations):
    small = labsupport.Broker(folder, certificates, extra_config=["max_packet_size 300"])
    small.start()
    try:
        devices = os.path.join(folder, "devices.json")
        write_devices(devices, [0x1a01])
        station = kxsys.start(["publish", "--broker", small.url(), "--station", "alpha", "--devices",
                               kxsys.path(devices), *kxsys.credentials(small, "alpha")], "publish-small")
        stations.append(station)
        assert station.wait(30) == 1
        lines = [line for line in read(station.err_path).strip().splitlines()
                 if not line.startswith("kxsys: publishing alpha's")]
        assert len(lines) == 1 and f"{ROOT}/alpha/devices/00001a01" in lines[0], lines
        assert "maximum packet size" in lines[0]
    finally:
        small.stop()


# --- TLS and passwords -----------------------------------------------------------------------


def encrypted_key(folder):
    path = os.path.join(folder, "encrypted.key")
    labsupport.run_checked(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                            "-aes-128-cbc", "-pass", "pass:key-secret", "-out", path])
    return path


def test_each_setup_file_is_named_by_its_own_error_and_nothing_prompts(kxsys, broker, certificates, folder):
    not_a_certificate = os.path.join(folder, "not-a-cert.pem")
    with open(not_a_certificate, "w") as f:
        f.write("hello\n")
    huge = os.path.join(folder, "huge-password")
    labsupport.write_secret(huge, "p" * (1 << 20))
    key = encrypted_key(folder)
    client_cert = os.path.join(certificates, "ca.crt")
    missing = os.path.join(folder, "missing.key")
    tls = ["--broker", broker.url(tls=True)]
    cases = [
        ("CA not a certificate", [*tls, "--tls-ca", kxsys.path(not_a_certificate)],
         r"--tls-ca .*not-a-cert\.pem: holds no certificate"),
        ("missing key", [*tls, "--tls-ca", kxsys.path(client_cert), "--tls-cert", kxsys.path(client_cert),
                         "--tls-key", kxsys.path(missing)], r"--tls-key .*missing\.key: "),
        ("key with a passphrase", [*tls, "--tls-ca", kxsys.path(client_cert), "--tls-cert", kxsys.path(client_cert),
                                   "--tls-key", kxsys.path(key)], r"--tls-key .*passphrase.*--tls-key-password-file"),
        ("password file a folder", ["--broker", broker.url(), "--username", "viewer", "--password-file",
                                    kxsys.path(folder)], r"--password-file .*: a folder, not a file"),
        ("password file of 1 MB", ["--broker", broker.url(), "--username", "viewer", "--password-file",
                                   kxsys.path(huge)], r"--password-file .*: a file of 1048576 bytes"),
    ]
    for name, arguments, pattern in cases:
        result = subprocess.run(kxsys.command(["lab", *arguments]), capture_output=True, text=True, timeout=30,
                                stdin=subprocess.DEVNULL)
        lines = result.stderr.strip().splitlines()
        assert result.returncode == 1, (name, result.stderr)
        assert len(lines) == 1 and re.search(pattern, lines[0]), (name, result.stderr)


@pytest.mark.skipif(os.environ.get("ZU_KXSYS", "").lower().endswith(".exe"),
                    reason="Windows has no group and other permission bits")
def test_a_password_file_others_may_read_is_a_warning(kxsys, broker):
    password = os.path.join(kxsys.folder, "shared-password")
    labsupport.write_secret(password, broker.passwords["viewer"] + "\n", mode=0o644)
    retain(broker, "alpha", f"{ROOT}/alpha/status", status_message())
    result = lab_run(kxsys, broker.url(), credentials=["--username", "viewer", "--password-file", password])
    assert result.returncode == 0, result.stderr
    assert re.search(r"warning: --password-file .* may be read by others .*chmod 600", result.stderr)


def test_tls_without_a_ca_option_verifies_by_the_systems_certificates(kxsys, broker, certificates, folder):
    trust = os.path.join(folder, "trust")
    os.mkdir(trust)
    with open(os.path.join(certificates, "ca.crt")) as ca, open(os.path.join(trust, "lab-ca.pem"), "w") as out:
        out.write(ca.read())
    labsupport.run_checked(["openssl", "rehash", trust])
    retain(broker, "alpha", f"{ROOT}/alpha/status", status_message())
    credentials = kxsys.credentials(broker, "viewer")
    environment = dict(os.environ)
    if kxsys.windows:
        environment["SSL_CERT_FILE"] = kxsys.path(os.path.join(trust, "lab-ca.pem"))
    else:
        environment["SSL_CERT_DIR"] = trust
    trusted = subprocess.run(kxsys.command(["lab", "--broker", broker.url(tls=True), "--json", *credentials]),
                             capture_output=True, text=True, timeout=60, env=environment)
    assert trusted.returncode == 0, trusted.stderr
    assert [line["station"] for line in json.loads(trusted.stdout)] == ["alpha"]
    # The other CA alone is trusted: the broker's certificate does not verify.
    other = os.path.join(folder, "other")
    os.mkdir(other)
    with open(os.path.join(certificates, "other-ca.crt")) as ca, open(os.path.join(other, "other.pem"), "w") as out:
        out.write(ca.read())
    labsupport.run_checked(["openssl", "rehash", other])
    if kxsys.windows:
        environment["SSL_CERT_FILE"] = kxsys.path(os.path.join(other, "other.pem"))
    else:
        environment["SSL_CERT_DIR"] = other
    untrusted = subprocess.run(kxsys.command(["lab", "--broker", broker.url(tls=True), *credentials]),
                               capture_output=True, text=True, timeout=60, env=environment)
    assert untrusted.returncode == 1 and "certificate" in untrusted.stderr, untrusted.stderr


@pytest.mark.parametrize("tls_url, pattern", [
    (False, r"is \d+ a TLS port\? mqtts://"),
    (True, r"is \d+ a plain MQTT port\? mqtt://"),
])
def test_tls_to_a_plain_port_and_the_reverse_hint_at_the_scheme(kxsys, broker, tls_url, pattern):
    port = broker.tls_port if not tls_url else broker.port
    url = f"{'mqtts' if tls_url else 'mqtt'}://127.0.0.1:{port}"
    options = ["--tls-ca", kxsys.path(os.path.join(broker.certificates, "ca.crt"))] if tls_url else []
    result = lab_run(kxsys, url, *options, credentials=kxsys.credentials(broker, "viewer"), timeout=60)
    lines = result.stderr.strip().splitlines()
    assert result.returncode == 1 and len(lines) == 1 and re.search(pattern, lines[0]), result.stderr


def server_certificate(folder, certificates, name, alt_names, expired=False, self_signed=False):
    """A server certificate (and key) for the given names, signed by the lab's CA, by itself, or
    valid only until yesterday."""
    import datetime
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import rsa
    from cryptography.x509.oid import NameOID
    import ipaddress

    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    with open(os.path.join(certificates, "ca.key"), "rb") as f:
        ca_key = serialization.load_pem_private_key(f.read(), None)
    with open(os.path.join(certificates, "ca.crt"), "rb") as f:
        ca = x509.load_pem_x509_certificate(f.read())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    now = datetime.datetime.now(datetime.timezone.utc)
    valid_to = now - datetime.timedelta(days=1) if expired else now + datetime.timedelta(days=2)
    sans = [x509.IPAddress(ipaddress.ip_address(n)) if n[0].isdigit() else x509.DNSName(n) for n in alt_names]
    builder = (x509.CertificateBuilder().subject_name(subject)
               .issuer_name(subject if self_signed else ca.subject).public_key(key.public_key())
               .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(days=3))
               .not_valid_after(valid_to).add_extension(x509.SubjectAlternativeName(sans), critical=False))
    certificate = builder.sign(key if self_signed else ca_key, hashes.SHA256())
    cert_path, key_path = os.path.join(folder, name + ".crt"), os.path.join(folder, name + ".key")
    with open(cert_path, "wb") as f:
        f.write(certificate.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return cert_path, key_path


def test_a_certificate_that_does_not_verify_says_why(kxsys, folder, certificates):
    servers = {
        "wrong host": server_certificate(folder, certificates, "broker.lab", ["broker.lab"]),
        "expired": server_certificate(folder, certificates, "old", ["127.0.0.1"], expired=True),
        "self-signed": server_certificate(folder, certificates, "selfie", ["127.0.0.1"], self_signed=True),
    }
    ports = {name: labsupport.free_port() for name in servers}
    extra = []
    for name, (cert, key) in servers.items():
        extra += [f"listener {ports[name]} 127.0.0.1", f"cafile {os.path.join(certificates, 'ca.crt')}",
                  f"certfile {cert}", f"keyfile {key}"]
    broker = labsupport.Broker(folder, certificates, extra_config=extra)
    broker.start()
    ca = kxsys.path(os.path.join(certificates, "ca.crt"))
    other_ca = kxsys.path(os.path.join(certificates, "other-ca.crt"))
    cases = [
        ("wrong host", ports["wrong host"], ca, r"the broker's certificate is for broker\.lab, not 127\.0\.0\.1"),
        ("expired", ports["expired"], ca, r"the broker's certificate expired on \w+ +\d+ [\d:]+ \d{4} GMT"),
        ("self-signed", ports["self-signed"], ca, r"the broker's certificate is self-signed \(selfie\)"),
        ("unknown CA", broker.tls_port, other_ca, r"is signed by lab test ca, a CA the trusted certificates do not hold"),
    ]
    try:
        for name, port, trusted, pattern in cases:
            result = lab_run(kxsys, f"mqtts://127.0.0.1:{port}", "--tls-ca", trusted,
                             credentials=kxsys.credentials(broker, "viewer"))
            lines = result.stderr.strip().splitlines()
            assert result.returncode == 1 and len(lines) == 1 and re.search(pattern, lines[0]), (name, result.stderr)
    finally:
        broker.stop()


def test_a_view_that_received_nothing_says_so(kxsys, broker):
    retain(broker, "alpha", f"{ROOT}/alpha/status", status_message())
    empty = lab_run(kxsys, broker.url(), "--root", "elsewhere", credentials=viewer(kxsys, broker))
    assert empty.returncode == 1, empty.stderr
    denied = labsupport.DENIED_SUBSCRIPTION_REASON[broker.kind]
    said = (rf"kxsys: the broker \S+ refused the subscription to elsewhere/\+/status: {denied}\n" if denied
            else r"kxsys: no station under elsewhere on \S+ \(is --root right, and may this user read it\? a broker"
                 r" that keeps retained messages for exact topics only sends a wildcard subscription none\)\n")
    assert re.fullmatch(said, empty.stderr), empty.stderr
    shown = lab_run(kxsys, broker.url(), credentials=viewer(kxsys, broker))
    assert shown.returncode == 0 and "kxsys:" not in shown.stderr and "alpha" in shown.stdout, shown.stderr


# --- a clean stop ------------------------------------------------------------------------------

def station_publish(body, v5=True):
    """(topic, packet id, payload) of the body of a PUBLISH at QoS 1 or 2."""
    size = struct.unpack(">H", body[:2])[0]
    topic, at = body[2:2 + size].decode(), 2 + size
    packet_id = struct.unpack(">H", body[at:at + 2])[0]
    at += 2
    if v5:
        at += 1 + body[at]  # the station sends no long properties
    return topic, packet_id, body[at:]


@pytest.mark.parametrize("how", [signal.SIGINT, signal.SIGTERM])
def test_a_station_that_stops_leaves_after_what_the_broker_sent_last_without_a_reset(kxsys, folder, stations, how):
    if kxsys.windows and how == signal.SIGTERM:
        pytest.skip("Wine ends a Windows program on SIGTERM without telling it; SIGINT is its Ctrl-C")
    outcome = {}

    def scenario(connection):
        # The broker acknowledges the offline status together with echoes of it (the station
        # reads its own topics), as a broker may: the station must still leave with its
        # DISCONNECT read and the connection closed, not reset (a reset may drop the DISCONNECT,
        # and the broker would publish the will).
        connection.send(connack())
        while True:
            try:
                got = connection.read_packet(resets=True)
            except ConnectionResetError:
                outcome["end"] = "reset"
                return
            if got is None:
                outcome["end"] = "closed"
                return
            kind, body = got
            if kind == 0x82:
                packet_id, filters = connection.subscription(body)
                connection.send(suback(packet_id, [1] * len(filters)))
            elif kind >> 4 == 3 and kind & 0x06:
                topic, packet_id, payload = station_publish(body)
                ack = bytes([0x40, 2]) + struct.pack(">H", packet_id)
                if topic.endswith("/status") and b'"online"' in payload:
                    outcome["online"] = True
                if topic.endswith("/status") and b'"offline"' in payload:
                    outcome["offline"] = True
                    connection.send(ack + publish(topic, payload) + publish(topic, payload))
                else:
                    connection.send(ack)
            elif kind == 0xC0:
                connection.send(b"\xd0\x00")
            elif kind == 0xE0:
                outcome["disconnect"] = True

    fake = FakeBroker(scenario)
    try:
        devices = os.path.join(folder, "devices.json")
        write_devices(devices, [0x1a01])
        station = kxsys.start(["publish", "--broker", fake.url(), "--station", "alpha", "--devices",
                               kxsys.path(devices)], "publish-clean-stop")
        stations.append(station)
        assert wait_for(lambda: "online" in outcome, timeout=30), read(station.err_path)
        time.sleep(0.5)
        assert labsupport.stop(station, how) == 0, read(station.err_path)
        assert wait_for(lambda: "end" in outcome, timeout=10)
    finally:
        fake.close()
    assert outcome == {"online": True, "offline": True, "disconnect": True, "end": "closed"}, outcome
