"""kxsys lab --record against real stations on a Mosquitto broker: the history kept, the changes
of the stations, a station killed, a second recorder refused, the recorder stopped and started
again while a device left (a window). kxsys.exe answers that it has no history."""

import json
import os
import signal

import labsupport
from labsupport import item, read, wait_for, write_devices
from test_lab_broker import publish


def history(kxsys, db, *query):
    result = kxsys.run(["history", "--db", db, *query, "--json"])
    return json.loads(result.stdout) if result.returncode == 0 else None


def present(kxsys, db):
    return sorted((i["station"], i["item"]) for i in history(kxsys, db) or [])


def recorder(kxsys, broker, stations, db, name="recorder"):
    process = kxsys.start(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"), "--record", db,
                           "--commit-interval", "0.2"], name)
    stations.append(process)
    return process


def test_the_recorder_keeps_what_the_stations_did(kxsys, broker, stations, folder):
    db = os.path.join(folder, "history.db")
    if kxsys.windows:
        result = kxsys.run(["lab", "--broker", broker.url(), "--record", db])
        assert result.returncode == 2 and "not in this build" in result.stderr
        assert kxsys.run(["history", "--db", db]).returncode == 2
        return
    alpha = publish(kxsys, broker, stations, "alpha", [0x1a01, 0x1a02])
    bravo = publish(kxsys, broker, stations, "bravo", [0x2b01])
    charlie = publish(kxsys, broker, stations, "charlie", [0x3c01])
    first = recorder(kxsys, broker, stations, db)
    expected = [("alpha", item(0x1a01)), ("alpha", item(0x1a02)), ("bravo", item(0x2b01)), ("charlie", item(0x3c01))]
    assert wait_for(lambda: os.path.exists(db) and present(kxsys, db) == expected), read(first.err_path)

    write_devices(bravo.devices, [0x2b02])
    assert wait_for(lambda: ("bravo", item(0x2b02)) in present(kxsys, db))
    assert wait_for(lambda: ("bravo", item(0x2b01)) not in present(kxsys, db))
    gone = history(kxsys, db, "--gone")
    assert [(g["station"], g["item"]) for g in gone] == [("bravo", item(0x2b01))]
    assert gone[0]["to"]["known"] in ("told", "seen")

    labsupport.stop(charlie, signal.SIGKILL)
    assert wait_for(lambda: (history(kxsys, db, "--station", "charlie") or {}).get("states", [{}])[0].get("state")
                    == "offline", timeout=30)

    second = kxsys.run(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"), "--record", db])
    assert second.returncode == 1
    assert len(second.stderr.strip().splitlines()) == 1 and "another kxsys lab --record" in second.stderr

    assert labsupport.stop(first, signal.SIGTERM) == 0, read(first.err_path)
    write_devices(alpha.devices, [0x1a02])  # while nobody records
    assert wait_for(lambda: kxsys.run(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"),
                                       "--station", "alpha", "--json"]).stdout.count('"item"') == 1)
    again = recorder(kxsys, broker, stations, db, "recorder-again")
    assert wait_for(lambda: ("alpha", item(0x1a01)) not in present(kxsys, db)), read(again.err_path)
    left = history(kxsys, db, "--item", item(0x1a01), "--station", "alpha")
    assert left["intervals"][0]["to"]["known"] == "window"
    assert labsupport.stop(again, signal.SIGTERM) == 0
    # Retained messages delivered to every recorder added no second interval.
    assert len(history(kxsys, db, "--item", item(0x1a02), "--station", "alpha")["intervals"]) == 1
