"""kxsys publish and kxsys lab against a broker of their own."""

import json
import os
import re
import signal
import subprocess
import sys
import time

import pytest

import labsupport
from labsupport import ROOT, item, lines_but_the_version_note, read, wait_for, write_devices


def publish(kxsys, broker, stations, station, identifiers, user=None, tls=False, extra=(), label=None):
    name = label or (station if user is None else f"{station}-as-{user}")
    devices = os.path.join(kxsys.folder, f"{name}.json")
    write_devices(devices, identifiers)
    arguments = ["publish", "--broker", broker.url(tls), "--station", station, "--devices", kxsys.path(devices),
                 "--keepalive", "5", *kxsys.credentials(broker, user or station, tls), *extra]
    process = kxsys.start(arguments, f"publish-{name}")
    stations.append(process)
    process.devices = devices
    return process


def lab(kxsys, broker, *options, tls=False, status=0):
    result = kxsys.run(["lab", "--broker", broker.url(tls), *kxsys.credentials(broker, "viewer", tls), *options])
    assert result.returncode == status, result.stderr
    return result


def lab_json(kxsys, broker, *options, tls=False):
    return json.loads(lab(kxsys, broker, "--json", *options, tls=tls).stdout)


def view(kxsys, broker, tls=False):
    """{station: (state, [items])} as the lab shows it; {} for a lab without a station."""
    result = kxsys.run(["lab", "--broker", broker.url(tls), *kxsys.credentials(broker, "viewer", tls), "--json"])
    if result.returncode == 1 and ("kxsys: no station under" in result.stderr or "no station's status" in result.stderr):
        return {}
    assert result.returncode == 0, result.stderr
    shown = {}
    for line in json.loads(result.stdout):
        state, items = shown.setdefault(line["station"], (line["state"], []))
        if line["item"] is not None:
            items.append(line["item"])
    return shown


def until_view(kxsys, broker, expected, timeout=30, tls=False):
    seen = wait_for(lambda: (lambda v: v if v == expected else None)(view(kxsys, broker, tls)), timeout)
    assert seen == expected, view(kxsys, broker, tls)


def watch_lines(process, count, timeout=30):
    def lines():
        text = read(process.out_path)
        found = [json.loads(line) for line in text.splitlines() if line.strip()]
        return found if len(found) >= count else None
    return wait_for(lines, timeout) or [json.loads(line) for line in read(process.out_path).splitlines()]


# Why a lab may have no station at all, as the lab says it.
NO_STATION_CAUSES = ("(is --root right, and may this user read it? a broker that keeps retained messages for exact"
                     " topics only sends a wildcard subscription none)")

THREE_STATIONS = {"alpha": [0x1a01, 0x1a02], "bravo": [0x2b01], "charlie": [0x3c01, 0x3c02, 0x3c03]}


def test_the_lab_shows_every_station_and_a_watch_sees_their_changes(kxsys, broker, stations):
    for station, identifiers in THREE_STATIONS.items():
        publish(kxsys, broker, stations, station, identifiers)
    until_view(kxsys, broker, {s: ("online", [item(i) for i in ids]) for s, ids in THREE_STATIONS.items()})
    shown = lab(kxsys, broker)
    table = shown.stdout.splitlines()
    assert table[0].split() == ["station", "state", "since", "item", "bus", "vendor", "product", "serial", "location",
                                "arrived"]
    assert len(table) == 1 + 6
    time = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z"
    assert re.match(rf"bravo\s+online\s+{time}\s+00002b01\s+pci\s+Varnholt \(0x1D7A\).*\s{time}$", table[3])
    assert shown.stderr == "3 stations (3 online), 6 devices\n"

    watch = kxsys.start(["lab", "--broker", broker.url(), "--watch", "--json",
                         *kxsys.credentials(broker, "viewer")], "watch")
    stations.append(watch)
    assert watch_lines(watch, 1)[0]["event"] == "watching"
    bravo = stations[1]
    write_devices(bravo.devices, [0x2b01, 0x2b02])
    arrival = watch_lines(watch, 2)[1]
    assert (arrival["event"], arrival["station"], arrival["item"]) == ("arrival", "bravo", "00002b02")
    assert arrival["device"]["product"] == "PCI-7155 Multifunction I/O (0x7155)"
    write_devices(bravo.devices, [0x2b02])
    removal = watch_lines(watch, 3)[2]
    assert (removal["event"], removal["station"], removal["item"]) == ("removal", "bravo", "00002b01")
    labsupport.stop(stations[2], signal.SIGKILL)
    offline = watch_lines(watch, 4)[3]
    assert (offline["event"], offline["station"]) == ("offline", "charlie")

    # One station, and a selection by state.
    assert {line["station"] for line in lab_json(kxsys, broker, "--station", "bravo")} == {"bravo"}
    assert [line["item"] for line in lab_json(kxsys, broker, "--where", "state=offline")] == [
        "00003c01", "00003c02", "00003c03"]


def test_csv_and_json_carry_the_inventorys_columns_and_the_times(kxsys, broker, stations):
    publish(kxsys, broker, stations, "alpha", [0x1a01])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01"])})
    header = ("station,state,since,offline,item,bus,vendor,product,serial,location,"
              "vendor_id,vendor_name,product_id,product_name,arrived")
    csv = lab(kxsys, broker, "--csv")
    lines = csv.stdout.splitlines()
    assert (lines[0], len(lines), csv.stderr) == (header, 2, "")
    [row] = lab_json(kxsys, broker)
    assert list(row) == header.split(",")
    assert (row["vendor_id"], row["vendor_name"], row["product_id"], row["product_name"], row["offline"]) == (
        0x1D7A, "Varnholt", 0x7155, "PCI-7155 Multifunction I/O", None)
    for time in (row["since"], row["arrived"]):
        assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z", time), row
    inventory = kxsys.run(["inventory", "--csv", "--devices", kxsys.path(stations[0].devices)]).stdout.splitlines()
    assert lines[1].split(",")[4:14] == inventory[1].split(","), (lines[1], inventory[1])


def test_nothing_to_show_is_exit_1_with_a_line_saying_why(kxsys, broker, stations):
    publish(kxsys, broker, stations, "alpha", [0x1a01])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01"])})
    port = broker.url().rsplit(":", 1)[1]
    denied = labsupport.DENIED_SUBSCRIPTION_REASON[broker.kind]
    cases = [
        (["--station", "alpha-2"], f"kxsys: no station alpha-2 under {ROOT} on mqtt://127.0.0.1:{port}\n"),
        (["--root", "zuvornsis"], f"kxsys: the broker mqtt://127.0.0.1:{port} refused the subscription to zuvornsis/+/status: {denied}\n"
         if denied else
         f"kxsys: no station under zuvornsis on mqtt://127.0.0.1:{port} {NO_STATION_CAUSES}\n"),
        (["--where", "serial=nothing-like-it"], "kxsys: nothing in the lab meets the --where conditions\n"),
        (["--where", "state=offline"], "kxsys: nothing in the lab meets the --where conditions\n"),
    ]
    for options, message in cases:
        for form in ([], ["--csv"], ["--json"]):
            result = lab(kxsys, broker, *options, *form, status=1)
            assert (result.stdout, result.stderr) == ("", message), (options, form)
    unknown = lab(kxsys, broker, "--where", "colour=red", status=2)
    assert "or one of station, state, item, bus, vendor" in unknown.stderr, unknown.stderr


def test_a_pattern_is_found_anywhere_unless_anchored(kxsys, broker, stations):
    publish(kxsys, broker, stations, "alpha", [0x1a01, 0x1a02])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01", "00001a02"])})
    for pattern, items in [("serial~=1a02", ["00001a02"]), ("product~=multifunction", ["00001a01", "00001a02"]),
                           ("serial~=^01001A0", ["00001a01", "00001a02"]), ("serial~=^1A02", None),
                           ("serial~=1A0$", None), ("serial~=^01001a01$", ["00001a01"])]:
        result = lab(kxsys, broker, "--json", "--where", pattern, status=0 if items else 1)
        assert [line["item"] for line in json.loads(result.stdout or "[]")] == (items or []), pattern


def test_devices_topics_hold_what_get_prints_with_station_and_since(kxsys, broker, stations):
    station = publish(kxsys, broker, stations, "alpha", [0x1a01])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01"])})
    got = kxsys.run(["get", "00001a01", "--json", "--devices", kxsys.path(station.devices)])
    retained = subprocess.run(
        ["mosquitto_sub", "-p", str(broker.port), "-u", "viewer", "-P", broker.passwords["viewer"],
         "-t", f"{ROOT}/alpha/#", "--retained-only", "-v", "-W", "2"], capture_output=True, text=True)
    messages = dict(line.split(" ", 1) for line in retained.stdout.splitlines())
    device = json.loads(messages[f"{ROOT}/alpha/devices/00001a01"])
    assert device.pop("station") == "alpha"
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?Z", device.pop("since"))
    session = device.pop("session")
    assert device == json.loads(got.stdout)
    status = json.loads(messages[f"{ROOT}/alpha/status"])
    assert (status["state"], status["devices"], sorted(status["expert"])) == ("online", 1, ["name", "version"])
    assert status["session"] == session and re.fullmatch("[0-9a-f]{16}", status["instance"])


@pytest.mark.parametrize("how, offline_since", [(signal.SIGKILL, None), (signal.SIGTERM, "a time"),
                                                (signal.SIGINT, "a time")])
def test_a_station_that_stops_is_shown_offline_with_its_last_devices(kxsys, broker, stations, how, offline_since):
    if kxsys.windows and how == signal.SIGTERM:
        pytest.skip("Wine ends a Windows program on SIGTERM without telling it; SIGINT is its Ctrl-C")
    station = publish(kxsys, broker, stations, "alpha", [0x1a01, 0x1a02])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01", "00001a02"])})
    status = labsupport.stop(station, how)
    if how != signal.SIGKILL:
        assert status == 0, read(station.err_path)
        # At once: the offline status is delivered before the station exits.
        assert view(kxsys, broker) == {"alpha": ("offline", ["00001a01", "00001a02"])}
    else:
        until_view(kxsys, broker, {"alpha": ("offline", ["00001a01", "00001a02"])}, timeout=15)
    retained = subprocess.run(
        ["mosquitto_sub", "-p", str(broker.port), "-u", "viewer", "-P", broker.passwords["viewer"],
         "-t", f"{ROOT}/alpha/status", "-C", "1", "-W", "5"], capture_output=True, text=True)
    since = json.loads(retained.stdout)["since"]
    assert (since is None) == (offline_since is None)
    shown = lab_json(kxsys, broker)
    assert [(line["since"], line["offline"]) for line in shown] == [(since, "lost" if since is None else "stopped")] * 2


@pytest.mark.parametrize("persistence", [False, True])
def test_after_a_broker_restart_the_lab_has_no_device_that_left_meanwhile(kxsys, folder, certificates, stations,
                                                                         broker_kind, persistence):
    if persistence and broker_kind == "aedes":
        pytest.skip("the test's aedes keeps nothing across a restart")
    broker = labsupport.make_broker(broker_kind, folder, certificates, persistence=persistence)
    broker.start()
    try:
        alpha = publish(kxsys, broker, stations, "alpha", [0x1a01, 0x1a02])
        publish(kxsys, broker, stations, "bravo", [0x2b01])
        until_view(kxsys, broker, {"alpha": ("online", ["00001a01", "00001a02"]), "bravo": ("online", ["00002b01"])})
        watch = kxsys.start(["lab", "--broker", broker.url(), "--watch", "--json",
                             *kxsys.credentials(broker, "viewer")], "watch")
        stations.append(watch)
        assert wait_for(lambda: '"watching"' in read(watch.out_path)), read(watch.err_path)
        broker.stop()
        write_devices(alpha.devices, [0x1a02])
        time.sleep(2)  # the station sees the device leave while the broker is away
        broker.start()
        # A persistent broker still holds the device that left: the station clears it.
        until_view(kxsys, broker, {"alpha": ("online", ["00001a02"]), "bravo": ("online", ["00002b01"])})
        assert "lost the connection" in read(alpha.err_path)
        assert "reconnected to" in read(alpha.err_path)
        # The watch tells what changed across the gap, and nothing else: no device that stayed
        # leaves and comes again.
        def device_events():
            events = [json.loads(line) for line in read(watch.out_path).splitlines() if line.strip()]
            return [(e["event"], e["item"]) for e in events if e["event"] in ("arrival", "removal")]
        wait_for(lambda: device_events(), timeout=10)
        time.sleep(1)
        assert device_events() == [("removal", "00001a01")], read(watch.out_path)
    finally:
        broker.stop()


def test_connections_that_cannot_be_made_end_with_one_line(kxsys, broker, certificates, folder):
    devices = os.path.join(folder, "devices.json")
    write_devices(devices, [0x1a01])
    wrong_password = os.path.join(folder, "wrong")
    labsupport.write_secret(wrong_password, "not the password\n")
    refused_port = labsupport.free_port()
    base = ["publish", "--station", "alpha", "--devices", kxsys.path(devices)]
    cases = [
        ("bad password", [*base, "--broker", broker.url(), "--username", "alpha", "--password-file",
                          kxsys.path(wrong_password)], r"127\.0\.0\.1:\d+.*(password|authori[sz]ed)"),
        ("unknown host", [*base, "--broker", "mqtt://no-such-host.invalid:1883"], r"no-such-host\.invalid.*unknown host"),
        ("refused", [*base, "--broker", f"mqtt://127.0.0.1:{refused_port}"], rf"127\.0\.0\.1:{refused_port}.*refused"),
        ("other CA", [*base, "--broker", broker.url(tls=True), "--tls-ca",
                      kxsys.path(os.path.join(certificates, "other-ca.crt")), "--username", "alpha",
                      "--password-file", kxsys.path(wrong_password)], r"127\.0\.0\.1:\d+.*certificate"),
        ("lab, bad password", ["lab", "--broker", broker.url(), "--username", "viewer", "--password-file",
                               kxsys.path(wrong_password)], r"127\.0\.0\.1:\d+.*(password|authori[sz]ed)"),
    ]
    for name, arguments, pattern in cases:
        result = kxsys.run(arguments)
        lines = result.stderr.strip().splitlines()
        assert result.returncode == 1, (name, result.stderr)
        assert len(lines) == 1 and re.search(pattern, lines[0], re.IGNORECASE), (name, result.stderr)


@pytest.mark.parametrize("name", ["a/b", "a+", "#", "lab one"])
def test_a_station_name_outside_a_topic_level_is_a_usage_error(kxsys, broker, name):
    result = kxsys.run(["publish", "--broker", broker.url(), "--station", name])
    assert result.returncode == 2
    assert f"'{name}'" in result.stderr


def test_over_tls_a_station_and_the_lab_verify_the_broker(kxsys, broker, stations):
    publish(kxsys, broker, stations, "charlie", [0x3c01], tls=True)
    until_view(kxsys, broker, {"charlie": ("online", ["00003c01"])}, tls=True)


def test_a_station_writing_under_another_name_is_refused_and_never_shown(kxsys, broker, stations):
    if broker.kind == "aedes":
        pytest.skip("aedes speaks MQTT 3.1.1, which has no refusal of a publish")
    publish(kxsys, broker, stations, "bravo", [0x2b01])
    until_view(kxsys, broker, {"bravo": ("online", ["00002b01"])})
    # Taking the station over on purpose, as a user that may not write there.
    impostor = publish(kxsys, broker, stations, "bravo", [0x6666], user="alpha", extra=["--replace"])
    assert impostor.wait(30) == 1
    err = read(impostor.err_path).strip().splitlines()
    if broker.kind == "ejabberd":
        # ejabberd checks the will's topic at the connection, and refuses the connection.
        assert "refused the connection: Topic Name invalid" in err[-1] and "user 'alpha'" in err[-1], err
    else:
        assert f"{ROOT}/bravo/status" in err[-1] and "not authorized" in err[-1].lower(), err
    assert view(kxsys, broker) == {"bravo": ("online", ["00002b01"])}


def test_junk_under_the_root_is_a_warning_and_the_rest_is_shown(kxsys, broker, stations):
    publish(kxsys, broker, stations, "alpha", [0x1a01])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01"])})
    junk = {f"{ROOT}/alpha/devices/00009999": "not json", f"{ROOT}/bravo/status": '{"state": "sleepy"}',
            f"{ROOT}/alpha/devices/0000aaaa": '{"item": "0000bbbb", "properties": {}, "station": "alpha"}'}
    for topic, payload in junk.items():
        # Only a station may write under its name: alpha's user writes what no station would.
        user = topic.split("/")[1]
        subprocess.run(["mosquitto_pub", "-p", str(broker.port), "-u", user, "-P", broker.passwords[user],
                        "-t", topic, "-m", payload, "-r", "-q", "1"], check=True)
    result = lab(kxsys, broker, "--json")
    assert [(line["station"], line["item"]) for line in json.loads(result.stdout)] == [("alpha", "00001a01")]
    warnings = lines_but_the_version_note(result.stderr)
    assert len(warnings) == len(junk)
    for topic in junk:
        assert any(topic in warning and "warning" in warning for warning in warnings), (topic, warnings)


def test_the_readme_python_snippet_reads_the_lab(kxsys, broker, stations):
    if kxsys.windows:
        pytest.skip("the snippet runs with the distribution's Python")
    publish(kxsys, broker, stations, "alpha", [0x1a01])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01"])})
    readme = read(os.path.join(os.path.dirname(__file__), "..", "..", "README.md"))
    section = readme[readme.index("## A lab's inventory"):]
    snippet = re.search(r"```python\n(.*?)```", section, re.DOTALL).group(1)
    snippet = (snippet.replace('"localhost", 1883', f'"127.0.0.1", {broker.port}')
               .replace('"viewer password"', f'"{broker.passwords["viewer"]}"'))
    result = subprocess.run([sys.executable, "-c", snippet], capture_output=True, text=True, timeout=30)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == ["alpha 00001a01 PCI-7155 Multifunction I/O 01001A01"]


def retain(broker, user, topic, payload):
    """A retained message as the user writes it (a station's user writes only under its name)."""
    subprocess.run(["mosquitto_pub", "-p", str(broker.port), "-u", user, "-P", broker.passwords[user],
                    "-t", topic, "-m", payload, "-r", "-q", "1"], check=True)


def station_status(session, devices, online=True):
    return json.dumps({"state": "online" if online else "offline", "since": "2027-01-01T00:00:00Z",
                       "devices": devices, "session": session, "instance": "feed" + session,
                       "started": "2027-01-01T00:00:00Z", "host": "elsewhere"})


def station_device(station, identifier, session):
    device = labsupport.board(identifier, identifier)
    return json.dumps({"item": item(identifier), "properties": {"kTagBusClass": 1}, "station": station,
                       "since": "2027-01-01T00:00:00Z", "session": session})


def test_a_short_lab_is_printed_with_a_line_per_short_station_and_exit_3(kxsys, broker, stations):
    publish(kxsys, broker, stations, "alpha", [0x1a01])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01"])})
    # bravo's status counts three devices of its session; the broker holds two of them, and one
    # an older session left behind, which is not shown.
    retain(broker, "bravo", f"{ROOT}/bravo/status", station_status("b2", 3))
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b01", station_device("bravo", 0x2b01, "b2"))
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b02", station_device("bravo", 0x2b02, "b2"))
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b09", station_device("bravo", 0x2b09, "b1"))
    started = time.monotonic()
    result = kxsys.run(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"), "--json",
                        "--wait", "1"])
    assert result.returncode == 3, result.stderr
    assert time.monotonic() - started < 10
    assert lines_but_the_version_note(result.stderr) == [
        "kxsys: warning: bravo: 2 of 3 devices; the broker may limit retained messages"]
    shown = [(line["station"], line["item"]) for line in json.loads(result.stdout)]
    assert shown == [("alpha", "00001a01"), ("bravo", "00002b01"), ("bravo", "00002b02")]
    # Once the third comes the lab is whole, and the stale one is gone.
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b03", station_device("bravo", 0x2b03, "b2"))
    assert view(kxsys, broker)["bravo"] == ("online", ["00002b01", "00002b02", "00002b03"])


def test_a_station_that_died_is_counted_by_its_session_record(kxsys, broker):
    # bravo's status is its will, which counts nothing: the count is its session record's.
    will = json.dumps({"state": "offline", "since": None, "instance": "feedb2", "started": "2027-01-01T00:00:00Z",
                       "host": "elsewhere"})
    retain(broker, "bravo", f"{ROOT}/bravo/status", will)
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b01", station_device("bravo", 0x2b01, "b2"))
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b02", station_device("bravo", 0x2b02, "b2"))
    arguments = ["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"), "--json", "--wait", "1"]
    uncounted = kxsys.run(arguments)
    assert uncounted.returncode == 3, uncounted.stderr
    assert lines_but_the_version_note(uncounted.stderr) == [
        "kxsys: warning: bravo: 2 devices, but its status is its will and the count of its last connection's "
        "devices did not arrive; the broker may limit retained messages"]
    retain(broker, "bravo", f"{ROOT}/bravo/session", station_status("b2", 3))
    counted = kxsys.run(arguments)
    assert counted.returncode == 3, counted.stderr
    assert lines_but_the_version_note(counted.stderr) == [
        "kxsys: warning: bravo: 2 of 3 devices; the broker may limit retained messages"]
    retain(broker, "bravo", f"{ROOT}/bravo/devices/00002b03", station_device("bravo", 0x2b03, "b2"))
    whole = kxsys.run(arguments)
    assert whole.returncode == 0, whole.stderr
    assert [(line["station"], line["state"], line["item"]) for line in json.loads(whole.stdout)] == [
        ("bravo", "offline", "00002b01"), ("bravo", "offline", "00002b02"), ("bravo", "offline", "00002b03")]


def test_a_lab_without_any_status_says_so_and_exits_1(kxsys, broker):
    result = kxsys.run(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"), "--wait", "0.5"])
    assert result.returncode == 1
    lines = lines_but_the_version_note(result.stderr)
    assert lines == [f"kxsys: no station under {ROOT} on {broker.url()} {NO_STATION_CAUSES}"], lines
    one = kxsys.run(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"), "--wait", "0.5",
                     "--station", "ghost"])
    assert one.returncode == 1
    assert lines_but_the_version_note(one.stderr) == [f"kxsys: no station ghost under {ROOT} on {broker.url()}"]


def test_a_station_of_an_older_kxsys_is_still_shown(kxsys, broker):
    retain(broker, "charlie", f"{ROOT}/charlie/status",
           '{"state":"online","since":"T","expert":{"name":"ZU","version":"1"},"devices":1}')
    retain(broker, "charlie", f"{ROOT}/charlie/devices/00003c01",
           '{"item":"00003c01","properties":{"kTagBusClass":1},"station":"charlie","since":"T"}')
    assert view(kxsys, broker) == {"charlie": ("online", ["00003c01"])}


def test_a_stale_will_or_a_second_writer_is_answered_by_the_station(kxsys, broker, stations):
    station = publish(kxsys, broker, stations, "alpha", [0x1a01])
    until_view(kxsys, broker, {"alpha": ("online", ["00001a01"])})
    # A broker publishing the will of an older connection of the station, then a status and a
    # device of another session written under its name.
    for topic, payload in ((f"{ROOT}/alpha/status", '{"state":"offline","since":null}'),
                           (f"{ROOT}/alpha/status", station_status("x1", 1, online=False)),
                           (f"{ROOT}/alpha/devices/00001a09", station_device("alpha", 0x1a09, "x1"))):
        retain(broker, "alpha", topic, payload)
        until_view(kxsys, broker, {"alpha": ("online", ["00001a01"])}, timeout=10)
    assert station.poll() is None
