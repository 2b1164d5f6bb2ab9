"""Failures: the status and its meaning as kxsys words them, and the setup's clear messages."""

import json
import os
import shutil

import pytest

import zuvornsys
from conftest import BUILD_BIN, EXAMPLES, SOURCE_TREE, kxsys_said, run_python

BROKEN_DEVICE_FILES = os.path.join(SOURCE_TREE, "tests", "data", "broken-device-files.json")  # shared with kxsys

E_FAIL = 0x80004005


def test_a_missing_runtime_is_reported_with_its_meaning(tmp_path):
    # The module alone in a folder: no runtime library beside it, none in the search path.
    module = tmp_path / "libzuvornsys.so"
    shutil.copy(os.path.join(BUILD_BIN, "libzuvornsys.so"), module)
    code = ("import zuvornsys\n"
            "try:\n"
            "    zuvornsys.Expert(module=%r, devices=%r)\n"
            "except zuvornsys.ZuvornsysError as error:\n"
            "    print(hex(error.status)); print(error.meaning); print(error)\n" % (str(module), EXAMPLES + "/small.json"))
    status, out, err = run_python(code, cwd=str(tmp_path))
    assert status == 0, err
    assert out.splitlines() == ["0x80004005", "runtime library missing or older than 1.11",
                                "0x80004005 runtime library missing or older than 1.11"]


@pytest.mark.parametrize("version, accepted", [(0x01A0C000, False), (0x01B0C000, True)])
def test_the_runtime_version_gate(sim, version, accepted):
    previous = sim.vornGetCurrentVersion()
    sim.vornSimSetVersion(version)
    try:
        if accepted:
            zuvornsys.Expert().close()
        else:
            with pytest.raises(zuvornsys.ZuvornsysError) as raised:
                zuvornsys.Expert()
            assert (raised.value.status, raised.value.operation) == (E_FAIL, "createSysApiExpert")
    finally:
        sim.vornSimSetVersion(previous)


def _start_an_expert():
    zuvornsys.Expert().close()


def _watch_an_expert():
    with zuvornsys.Expert() as expert:
        expert.watch()


@pytest.mark.parametrize("refusal, act, words", [
    ("vornSimRefuseObservers", _start_an_expert, "0x80004005 the device tree refused the observers"),
    ("vornSimRefuseThreads", _watch_an_expert, "0x80004005 the notification worker could not be started"),
])
def test_a_refusing_runtime_raises_the_operations_meaning(sim, refusal, act, words):
    observers = sim.vornSimObserverCount()
    getattr(sim, refusal)(1)
    try:
        with pytest.raises(zuvornsys.ZuvornsysError) as raised:
            act()
    finally:
        getattr(sim, refusal)(0)
    assert str(raised.value) == words
    assert sim.vornSimObserverCount() == observers  # the failed expert left nothing registered


@pytest.mark.parametrize("argument, name, content, error, words", [
    ("module", "libzuvornsys.so", None, FileNotFoundError, "module not found: {path}"),
    ("module", "libzuvornsys.so", "text", OSError, "module cannot be loaded: {path}"),
    ("devices", "lab.json", None, FileNotFoundError, "device file not found: {path}"),
    ("devices", "lab.json", '{"devices": [\n  {"codes": }\n]}', ValueError,
     "device file {path} is not valid JSON: line 2, column 13"),  # where kxsys says it stops
])
def test_a_setup_failure_names_the_file(expert, tmp_path, argument, name, content, error, words):
    path = tmp_path / name
    if content is not None:
        path.write_text(content)
    with pytest.raises(error) as raised:
        zuvornsys.Expert(**{argument: str(path)})
    assert str(raised.value).startswith(words.format(path=path))


def test_a_second_device_file_in_one_process_is_refused(expert):
    with pytest.raises(ValueError, match="reads .*lab.json already"):
        zuvornsys.Expert(devices=os.path.join(EXAMPLES, "small.json"))


def test_a_closed_expert_refuses_queries(expert):
    closed = zuvornsys.Expert()
    closed.close()
    closed.close()  # repeatable
    for query in (lambda: closed.info, closed.devices, lambda: closed.device("00001a2b"), closed.watch):
        with pytest.raises(ValueError, match="closed"):
            query()


def _broken_device_files():
    with open(BROKEN_DEVICE_FILES, encoding="utf-8") as table:
        return json.load(table)


@pytest.mark.parametrize("case", _broken_device_files(), ids=lambda case: case["case"])
def test_a_file_that_breaks_the_device_file_form_raises_what_kxsys_says(expert, tmp_path, case):
    path = tmp_path / "devices.json"
    path.write_text(case["text"], encoding="utf-8")
    said = kxsys_said("list", "--devices", str(path))
    if said is None:
        pytest.skip("the device-file form of this build takes the file (kxsys exits 0): its check is not in yet")
    with pytest.raises(ValueError) as raised:
        zuvornsys.Expert(devices=str(path))
    assert case["message"] in str(raised.value)
    assert said == ["kxsys: " + str(raised.value)]


def test_a_file_that_is_not_json_raises_what_kxsys_says(expert, tmp_path):
    path = tmp_path / "devices.json"
    path.write_bytes(b'{"devices": [\n  {"texts": {"7": "Varnholt \xff"}}\n]}')  # not UTF-8
    with pytest.raises(ValueError) as raised:
        zuvornsys.Expert(devices=str(path))
    assert str(raised.value).startswith("device file %s is not valid JSON: line 2, column " % path)
    # The same message; on the terminal kxsys shows the byte that is not UTF-8 escaped.
    assert kxsys_said("list", "--devices", str(path)) == ["kxsys: " + str(raised.value).replace("\ufffd", "\\xff")]
