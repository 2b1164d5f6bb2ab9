"""The page in headless Chromium against the fake lab feed: the README's lab, live changes without
reload, the search in the address, hostile station texts, reconnecting, a device's history."""

import json
import os
import time
import urllib.parse

import pytest

import pagesupport
from pagesupport import FakeFeed, wait_until

ROWS_SCRIPT = """return Array.from(document.querySelectorAll('#rows-body tr')).map(tr =>
  [tr.className, tr.dataset.station, tr.dataset.item || null, Array.from(tr.cells).map(td => td.textContent)]);"""


def rows(browser):
    return browser.execute_script(ROWS_SCRIPT)


def text(browser, element_id):
    return browser.find_element("id", element_id).text


def open_page(browser, url):
    browser.get(url)
    assert wait_until(lambda: text(browser, "connection") == "live"), text(browser, "connection")
    browser.execute_script("window.__sameDocument = true;")


def station_row(browser, name):
    return next((r for r in rows(browser) if r[1] == name and r[0].startswith("station")), None)


def test_readme_lab_is_on_the_page(folder, browser):
    fixture = os.path.join(folder, "history.json")
    with open(fixture, "w") as f:
        json.dump(MOVED_HISTORY, f)
    with FakeFeed("--history", fixture, stations=pagesupport.README_LAB) as feed:
        open_page(browser, feed.url)
        shown = rows(browser)
        assert [(r[1], r[2]) for r in shown] == [
            ("bench-07", None), ("bench-07", "00001a2b"), ("bench-07", "00002c40"),
            ("bench-12", None), ("bench-12", "00001a2c"), ("bench-19", None)]
        assert shown[0][3][1] == "online" and shown[3][3][1] == "offline" and shown[5][3][1] == "online"
        assert shown[4][3][1] == "last known", "an offline station's devices are its last known, said in words"
        assert shown[2][3][5] == "0000000100ABCDEF" and shown[2][3][6] == "5/0/1"
        assert (text(browser, "count-online"), text(browser, "count-offline"), text(browser, "count-devices")) == ("2", "1", "3")
        screenshot = os.environ.get("ZU_PAGE_SCREENSHOT")
        if screenshot:
            browser.set_window_size(1500, 820)
            browser.find_element("css selector", "tr[data-item='00001a2b'] button").click()
            assert wait_until(lambda: browser.find_elements("css selector", "#history svg rect.interval"))
            browser.save_screenshot(screenshot)
            browser.set_window_size(1280, 800)
            assert os.path.getsize(screenshot) > 10000


def test_changes_appear_without_reload(feed, browser):
    open_page(browser, feed.url)
    feed.play({"op": "station", "name": "bench-07", "state": "offline", "since": None, "lost": True})
    assert wait_until(lambda: station_row(browser, "bench-07")[3][1] == "offline (lost)")
    assert "marked" in station_row(browser, "bench-07")[0], "the change is marked"
    assert text(browser, "count-offline") == "2"

    arrival = pagesupport.device("00003d00", pagesupport.line("00003d00", "usb", "Varnholt", "0x1D7A", "USB-2405 Logger",
                                                              "0x2405", "77AA", "1-4"))
    feed.play({"op": "arrival", "station": "bench-19", "device": arrival, "time": "2027-01-02T10:00:00Z"})
    assert wait_until(lambda: any(r[2] == "00003d00" and "marked" in r[0] for r in rows(browser)))
    feed.play({"op": "removal", "station": "bench-07", "item": "00001a2b", "time": "2027-01-02T10:00:01Z"})
    assert wait_until(lambda: not any(r[2] == "00001a2b" for r in rows(browser)))
    assert text(browser, "count-devices") == "3"
    feed_items = [li.text for li in browser.find_elements("css selector", "#feed li")]
    assert feed_items[0].startswith("removal") and "00001a2b" in feed_items[0]
    assert feed_items[1].startswith("arrival") and "USB-2405 Logger" in feed_items[1]
    assert "00001a2b" in text(browser, "last-change")
    assert wait_until(lambda: not any("marked" in r[0] for r in rows(browser)), timeout=6), "marks fade"
    assert browser.execute_script("return window.__sameDocument === true"), "no reload"


def test_search_narrows_and_the_address_keeps_it(feed, browser):
    open_page(browser, feed.url)
    cases = [
        ("vendor=0x1D7A state=offline", [("bench-12", None), ("bench-12", "00001a2c")]),
        ("digitizer", [("bench-07", None), ("bench-07", "00002c40")]),
        ("01A2B3C5", [("bench-12", None), ("bench-12", "00001a2c")]),
        ("bench-19", [("bench-19", None)]),
        ("product~=*7155*", [("bench-07", None), ("bench-07", "00001a2b"), ("bench-12", None), ("bench-12", "00001a2c")]),
        ("item=1a2b", [("bench-07", None), ("bench-07", "00001a2b")]),
        ("nothing-like-this", []),
    ]
    search = browser.find_element("id", "search")
    for query, expected in cases:
        search.clear()
        search.send_keys(query)
        assert wait_until(lambda: [(r[1], r[2]) for r in rows(browser)] == expected), (query, rows(browser))
        assert urllib.parse.parse_qs(urllib.parse.urlparse(browser.current_url).query).get("q") == [query]

    browser.get(feed.url + "?q=" + urllib.parse.quote("vendor=0x1D7A state=offline") + "&device=bench-12/00001a2c")
    assert wait_until(lambda: [(r[1], r[2]) for r in rows(browser)] == cases[0][1]), "a shared link shows the same"
    assert browser.find_element("id", "search").get_attribute("value") == "vendor=0x1D7A state=offline"
    assert wait_until(lambda: "01A2B3C5" in text(browser, "properties")), "and the same device's panel"
    assert "selected" in rows(browser)[1][0]

    browser.get(feed.url)
    assert wait_until(lambda: len(rows(browser)) == 6)
    browser.find_element("css selector", "tr[data-item='00002c40'] button").click()
    assert wait_until(lambda: "device=bench-07%2F00002c40" in browser.current_url), browser.current_url
    assert wait_until(lambda: "0000000100ABCDEF" in text(browser, "properties"))
    assert wait_until(lambda: "no history: the lab runs without --record" in text(browser, "history"))


HOSTILE_STATION = '<img src=x onerror="window.__pwned=(window.__pwned||0)+1">'
HOSTILE_PROPERTY = '</script><script>window.__pwned=(window.__pwned||0)+10</script><img src=y onerror="window.__pwned=100">'


def test_hostile_texts_run_nothing(feed, browser):
    # The proof that the texts are live: parsed as markup in the same browser they run.
    browser.get("about:blank")
    browser.execute_script("document.body.innerHTML = arguments[0] + arguments[1];", HOSTILE_STATION, HOSTILE_PROPERTY)
    assert wait_until(lambda: browser.execute_script("return window.__pwned || 0") >= 1), "the hostile text would run"

    hostile = pagesupport.device("00000bad", pagesupport.line("00000bad", "pci", "<b>Vendor</b>", "0x1D7A",
                                                              HOSTILE_PROPERTY, "0x0001", "<i>S</i>", "1/0/0"),
                                 properties={"kTagProductName": HOSTILE_PROPERTY, HOSTILE_STATION: "x"})
    feed.play({"op": "arrival", "station": HOSTILE_STATION, "device": hostile, "time": "</title><script>x</script>"})
    open_page(browser, feed.url + "?device=" + urllib.parse.quote(HOSTILE_STATION + "/00000bad"))
    browser.execute_script("""window.__violations = 0;
      document.addEventListener('securitypolicyviolation', () => window.__violations++);""")
    feed.play({"op": "changed", "station": HOSTILE_STATION, "device": hostile, "time": HOSTILE_PROPERTY})
    assert wait_until(lambda: station_row(browser, HOSTILE_STATION) is not None)
    assert station_row(browser, HOSTILE_STATION)[3][0] == HOSTILE_STATION, "the name shows as its characters"
    device_row = next(r for r in rows(browser) if r[2] == "00000bad")
    assert device_row[3][4] == HOSTILE_PROPERTY + " (0x0001)" and device_row[3][3] == "<b>Vendor</b> (0x1D7A)"
    assert wait_until(lambda: HOSTILE_PROPERTY in text(browser, "properties"))
    assert HOSTILE_PROPERTY in text(browser, "feed") and HOSTILE_STATION in text(browser, "panel-title")
    time.sleep(0.5)  # an image's error handler would have run by now
    assert browser.execute_script("return window.__pwned === undefined"), "nothing ran"
    assert browser.execute_script("return document.querySelectorAll('img, b, i, script:not([src])').length") == 0
    assert browser.execute_script("return window.__violations") == 0, "nothing even tried to run"


def test_broker_lost_then_whole_again(feed, browser):
    open_page(browser, feed.url)
    feed.play({"op": "lost", "reason": "connection refused"})
    assert wait_until(lambda: text(browser, "connection") == "live, broker connection lost")
    again = [dict(s) for s in pagesupport.README_LAB[:2]]  # bench-19 went while the lab was away
    again[0] = dict(again[0], devices=again[0]["devices"][:1])
    feed.play({"op": "whole", "first": False, "root": "zuvornsys", "stations": again})
    assert wait_until(lambda: [(r[1], r[2]) for r in rows(browser)] == [
        ("bench-07", None), ("bench-07", "00001a2b"), ("bench-12", None), ("bench-12", "00001a2c")])
    assert text(browser, "connection") == "live" and text(browser, "count-devices") == "2"
    assert browser.execute_script("return window.__sameDocument === true"), "no reload"


def test_reconnects_after_the_server_restarts(browser):
    port = pagesupport.free_port()
    first = FakeFeed(stations=pagesupport.README_LAB, port=port)
    open_page(browser, first.url)
    assert first.stop() == 0, first.error_text()
    assert wait_until(lambda: text(browser, "connection") in ("reconnecting", "connecting"))
    changed = [dict(s) for s in pagesupport.README_LAB]
    changed[1] = dict(changed[1], state="online", since="2027-01-02T11:00:00Z")
    with FakeFeed(stations=changed, port=port):
        assert wait_until(lambda: text(browser, "connection") == "live", timeout=15)
        assert wait_until(lambda: station_row(browser, "bench-12")[3][1] == "online"), "read again after the reconnect"
        assert browser.execute_script("return window.__sameDocument === true"), "no reload"


def iso(days_ago):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() - days_ago * 86400))


# bench-12 until three days ago, then a day nobody recorded, then bench-07 to this day.
MOVED_HISTORY = {
    "device": {"serial": "01A2B3C4", "item": "00001a2b"},
    "intervals": [
        {"root": "zuvornsys", "station": "bench-07", "item": "00001a2b",
         "from": {"known": "window", "after": iso(2.6), "time": iso(2)},
         "to": {"time": None, "known": "present"},
         "line": {"serial": "01A2B3C4", "location": "5/0/1"}, "properties": {"kTagLocationText": "5/0/1"}},
        {"root": "zuvornsys", "station": "bench-12", "item": "00001a2b",
         "from": {"time": iso(6), "known": "told"},
         "to": {"time": iso(2.6), "known": "seen"},
         "line": {"serial": "01A2B3C4", "location": "3/0/0"}, "properties": {"kTagLocationText": "3/0/0"}},
    ],
    "differences": [{"older": 1, "newer": 0, "property": "kTagLocationText", "before": "3/0/0", "after": "5/0/1"}],
}


def test_history_panel_of_a_device_that_moved(folder, browser):
    fixture = os.path.join(folder, "history.json")
    with open(fixture, "w") as f:
        json.dump(MOVED_HISTORY, f)
    with FakeFeed("--history", fixture, stations=pagesupport.README_LAB) as feed:
        open_page(browser, feed.url + "?device=bench-07/00001a2b")
        assert wait_until(lambda: browser.find_elements("css selector", "#history svg rect.interval"))
        bars = browser.find_elements("css selector", "#history svg rect.interval")
        windows = browser.find_elements("css selector", "#history svg rect.window")
        assert len(bars) == 2 and len(windows) == 1, "both stays, and the unrecorded window as such"
        lanes = [t.text for t in browser.find_elements("css selector", "#history svg text")]
        assert "bench-07" in lanes and "bench-12" in lanes
        intervals = [r.text for r in browser.find_elements("css selector", "#history tr.interval-row")]
        assert intervals[0].startswith("bench-07") and "not recorded" in intervals[0] and "present" in intervals[0]
        assert intervals[1].startswith("bench-12")
        assert "kTagLocationText: 3/0/0 \u2192 5/0/1" in text(browser, "history")
