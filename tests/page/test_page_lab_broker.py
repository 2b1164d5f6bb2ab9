"""kxsys lab --serve against a Mosquitto broker of its own and real stations (kxsys publish), the
page in headless Chromium: the stations on the page, a station killed going offline without
reload, a device added to a station's file appearing and one removed going, the page reconnecting
after kxsys lab restarts, hostile texts from a station's devices, and the refusals of --serve."""

import json
import os
import signal
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab"))

import labsupport  # noqa: E402
import pagesupport  # noqa: E402
from pagesupport import wait_until  # noqa: E402


@pytest.fixture
def broker(folder):
    certificates = os.path.join(folder, "certs")
    os.makedirs(certificates)
    labsupport.make_certificates(certificates)
    server = labsupport.Broker(folder, certificates)
    server.start()
    yield server
    server.stop()


@pytest.fixture
def kxsys(folder):
    program = os.environ.get("ZU_KXSYS")
    if not program or program.lower().endswith(".exe"):
        pytest.skip("the page is in the native kxsys only")
    return labsupport.Kxsys(program, folder)


@pytest.fixture
def started():
    processes = []
    yield processes
    for process in reversed(processes):
        labsupport.stop(process, timeout=10)


def publish(kxsys, broker, started, station, identifiers):
    devices = os.path.join(kxsys.folder, f"{station}.json")
    labsupport.write_devices(devices, identifiers)
    process = kxsys.start(["publish", "--broker", broker.url(), "--station", station, "--devices", devices,
                           "--keepalive", "5", *kxsys.credentials(broker, station)], f"publish-{station}")
    process.devices = devices
    started.append(process)
    return process


def serve(kxsys, broker, started, port=None):
    port = port or pagesupport.free_port()
    process = kxsys.start(["lab", "--broker", broker.url(), *kxsys.credentials(broker, "viewer"),
                           "--serve", str(port)], "lab-serve")
    started.append(process)
    assert labsupport.wait_for(lambda: "page is on" in labsupport.read(process.err_path), 20), \
        labsupport.read(process.err_path)
    return process, f"http://127.0.0.1:{port}/"


def shown(browser):
    return browser.execute_script("""return Array.from(document.querySelectorAll('#rows-body tr')).map(tr =>
      [tr.dataset.station, tr.dataset.item || null, tr.cells[1].textContent]);""")


def test_stations_on_the_page_live(kxsys, broker, started, browser):
    alpha = publish(kxsys, broker, started, "alpha", [0x1A2B, 0x2C40])
    bravo = publish(kxsys, broker, started, "bravo", [0x1A2C])
    publish(kxsys, broker, started, "charlie", [])
    lab, url = serve(kxsys, broker, started)
    browser.get(url)
    expected = [["alpha", None, "online"], ["alpha", "00001a2b", "present"], ["alpha", "00002c40", "present"],
                ["bravo", None, "online"], ["bravo", "00001a2c", "present"], ["charlie", None, "online"]]
    assert wait_until(lambda: shown(browser) == expected, timeout=30), shown(browser)
    assert wait_until(lambda: browser.find_element("id", "connection").text == "live")
    browser.execute_script("window.__sameDocument = true;")

    labsupport.stop(bravo, signal.SIGKILL)  # its will tells the broker within 1.5 keep-alive periods
    assert wait_until(lambda: ["bravo", None, "offline (lost)"] in shown(browser), timeout=30), shown(browser)
    assert ["bravo", "00001a2c", "last known"] in shown(browser)

    labsupport.write_devices(alpha.devices, [0x1A2B, 0x3D00])  # one arrives, one goes
    assert wait_until(lambda: ["alpha", "00003d00", "present"] in shown(browser), timeout=30), shown(browser)
    assert wait_until(lambda: not any(row[1] == "00002c40" for row in shown(browser)), timeout=30)
    assert browser.execute_script("return window.__sameDocument === true"), "no reload"

    port = int(url.rsplit(":", 1)[1].strip("/"))
    status, _, body = pagesupport.request(port, path="/api/lab")
    assert status == 200 and b'"00003d00"' in body

    # kxsys lab restarted: the page reconnects by itself and reads the lab again.
    assert labsupport.stop(lab) == 0
    assert wait_until(lambda: browser.find_element("id", "connection").text == "reconnecting", timeout=15)
    labsupport.write_devices(alpha.devices, [0x1A2B])
    serve(kxsys, broker, started, port)
    assert wait_until(lambda: browser.find_element("id", "connection").text == "live", timeout=30)
    assert wait_until(lambda: not any(row[1] == "00003d00" for row in shown(browser)), timeout=30), shown(browser)
    assert browser.execute_script("return window.__sameDocument === true"), "no reload"


@pytest.mark.parametrize("options, fault", [
    (["--serve", "0.0.0.0:8080"], "--serve-password-file"),
    (["--serve", "0.0.0.0:8080", "--serve-password-file", "pw"], "TLS"),
    (["--serve", "8080", "--serve-cert", "c.pem"], "--serve-key"),
    (["--serve", "http://x"], "[ADDR:]PORT"),
    (["--serve-open"], "goes with --serve"),
])
def test_serve_refused_off_loopback_unprotected(kxsys, options, fault):
    run = kxsys.run(["lab", "--broker", "mqtt://127.0.0.1:1", *options], timeout=20)
    assert run.returncode == 2 and run.stdout == ""
    assert run.stderr.splitlines()[0].startswith("kxsys: ") and fault in run.stderr.splitlines()[0], run.stderr


def test_hostile_texts_from_a_station_run_nothing(kxsys, broker, started, browser):
    hostile = '<img src=x onerror="window.__pwned=1">'
    devices = os.path.join(kxsys.folder, "alpha.json")
    board = labsupport.board(0x1A2B, 0x1000000)
    board["texts"]["product_name"] = hostile
    board["texts"]["vendor_name"] = "</script><script>window.__pwned=2</script>"
    with open(devices, "w") as f:
        json.dump({"version": "0x1000C000", "devices": [board]}, f)
    started.append(kxsys.start(["publish", "--broker", broker.url(), "--station", "alpha", "--devices", devices,
                                "--keepalive", "5", *kxsys.credentials(broker, "alpha")], "publish-alpha"))
    lab, url = serve(kxsys, broker, started)
    browser.get(url + "?device=alpha/00001a2b")
    product = lambda: browser.execute_script(
        "const td = document.querySelector('#rows-body tr[data-item=\"00001a2b\"] td:nth-child(5)');"
        " return td && td.textContent;")
    assert wait_until(lambda: product() and product().startswith(hostile), timeout=30), product()
    assert wait_until(lambda: hostile in browser.find_element("id", "properties").text, timeout=10)
    assert browser.execute_script("return window.__pwned === undefined")
    assert browser.execute_script("return document.querySelectorAll('img, script:not([src])').length") == 0
