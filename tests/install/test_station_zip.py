"""The Windows stations' zip, built by packaging/windows/build-zip from the windows build and
unpacked: its files, that it needs no DLL beyond Windows' own, that kxsys.exe in it uses the
maker's runtime unless told otherwise, and its scheduled task: read by Wine's schtasks, and its
command line run under Wine as a station against a broker of the test's own. Wine's schtasks
keeps no trigger, account or command of a task and its scheduler starts none, so the task's
command line is run directly."""

import json
import os
import shlex
import shutil
import signal
import subprocess
import xml.etree.ElementTree as ElementTree

import pytest

from conftest import BUILD, SOURCE, WINDOWS_BUILD, clean_environment, project_version, run, wait_for

pytestmark = pytest.mark.skipif(not WINDOWS_BUILD, reason="the zip of the windows build")

TASK_NAMESPACE = {"t": "http://schemas.microsoft.com/windows/2004/02/mit/task"}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(arguments, **kwargs):
    kwargs.setdefault("env", clean_environment(WINEDEBUG="-all"))
    return run(["wine"] + arguments, **kwargs)


@pytest.fixture(scope="module")
def station_folder(tmp_path_factory):
    out = tmp_path_factory.mktemp("zip")
    built = run([os.path.join(SOURCE, "packaging", "windows", "build-zip"), BUILD, str(out)])
    assert built.returncode == 0, built.stderr
    assert run(["unzip", "-q", built.stdout.strip(), "-d", str(out)]).returncode == 0
    return os.path.join(str(out), "zuvornsys-%s-win32" % project_version())


def test_the_zip_holds_one_folder_with_the_station_and_needs_no_dll_of_its_own(station_folder):
    files = sorted(os.path.relpath(os.path.join(folder, name), station_folder)
                   for folder, _, names in os.walk(station_folder) for name in names)
    assert files == ["README.md", "examples/lab.json", "examples/small.json", "kxsys-station.xml", "kxsys.exe",
                     "simulated/zuvornu.dll", "zuvornsys.dll"]
    objdump = shutil.which("i686-w64-mingw32-objdump")
    imports = run(["cmake", "-DZU_BIN=" + station_folder, "-DZU_OBJDUMP=" + objdump,
                   "-P", os.path.join(SOURCE, "cmake", "CheckWindowsImports.cmake")])
    assert imports.returncode == 0, imports.stdout + imports.stderr


def test_kxsys_uses_the_simulated_runtime_only_when_its_folder_is_on_path(station_folder):
    program = os.path.join(station_folder, "kxsys.exe")
    alone = wine([program, "list"], cwd=station_folder)
    assert alone.returncode == 1
    assert "zuvornu.dll is missing" in alone.stderr, alone.stderr
    simulated = clean_environment(WINEDEBUG="-all", WINEPATH=windows_path(os.path.join(station_folder, "simulated")))
    listed = wine([program, "list"], cwd=station_folder, env=simulated)
    built = wine([os.path.join(BUILD, "bin", "kxsys.exe"), "list"])
    assert listed.returncode == 0, listed.stderr
    assert listed.stdout == built.stdout and len(listed.stdout.split()) > 2


def task_of(station_folder):
    with open(os.path.join(station_folder, "kxsys-station.xml"), "rb") as text:
        raw = text.read()
    assert raw.startswith(b"\xff\xfe"), "schtasks reads the task in UTF-16 with its byte order mark"
    return ElementTree.fromstring(raw.decode("utf-16"))


def test_the_task_starts_the_station_at_boot_as_system_without_a_time_limit(station_folder):
    task = task_of(station_folder)
    assert task.find("t:Triggers/t:BootTrigger", TASK_NAMESPACE) is not None
    assert task.findtext("t:Principals/t:Principal/t:UserId", namespaces=TASK_NAMESPACE) == "S-1-5-18"
    assert task.findtext("t:Settings/t:ExecutionTimeLimit", namespaces=TASK_NAMESPACE) == "PT0S"
    assert task.findtext("t:Actions/t:Exec/t:Arguments", namespaces=TASK_NAMESPACE).startswith("publish --broker ")


def test_wines_schtasks_registers_the_task_and_deletes_it(station_folder):
    name = "kxsys station test %d" % os.getpid()
    task = os.path.join(station_folder, "kxsys-station.xml")
    tasks = os.path.join(os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine")),
                         "drive_c", "windows", "system32", "tasks")
    created = wine(["schtasks", "/Create", "/TN", name, "/XML", windows_path(task)])
    try:
        assert created.returncode == 0, created.stdout + created.stderr
        # Wine keeps the task's description and settings, though not its trigger, account or
        # command: enough to show that the file was read as the task it is.
        with open(os.path.join(tasks, name), encoding="utf-8-sig") as registered:
            stored = ElementTree.fromstring(registered.read())
        ours = task_of(station_folder)
        for setting in ("t:RegistrationInfo/t:Description", "t:Settings/t:ExecutionTimeLimit"):
            assert stored.findtext(setting, namespaces=TASK_NAMESPACE) == ours.findtext(setting, namespaces=TASK_NAMESPACE)
    finally:
        deleted = wine(["schtasks", "/Delete", "/TN", name, "/F"])
    assert deleted.returncode == 0 and not os.path.exists(os.path.join(tasks, name))


def test_the_tasks_command_line_runs_a_station_under_wine(station_folder, broker_for, scratch):
    broker = broker_for("bench-07", "viewer")
    password = os.path.join(scratch, "password")
    with open(password, "w") as text:
        text.write(broker.passwords["bench-07"] + "\n")
    task = task_of(station_folder)
    arguments = shlex.split(task.findtext("t:Actions/t:Exec/t:Arguments", namespaces=TASK_NAMESPACE))
    # The task's own command line with the test's broker and password file; the broker is a plain
    # one, so without the CA.
    replaced = {"mqtts://broker.lab": "mqtt://127.0.0.1:%d" % broker.port,
                "C:\\ProgramData\\kxsys\\password": windows_path(password)}
    arguments = [replaced.get(argument, argument) for argument in arguments]
    at = arguments.index("--tls-ca")
    del arguments[at:at + 2]
    assert arguments[:2] == ["publish", "--broker"] and "bench-07" in arguments
    environment = clean_environment(WINEDEBUG="-all",
                                    WINEPATH=windows_path(os.path.join(station_folder, "simulated")))
    station = subprocess.Popen(["wine", os.path.join(station_folder, "kxsys.exe")] + arguments, cwd=station_folder,
                               env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               universal_newlines=True)
    try:
        status = wait_for(lambda: broker.retained("zuvornsys/bench-07/status", "viewer"), seconds=40)
        assert status and json.loads(status)["state"] == "online", status
        devices = run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", "viewer",
                       "-P", broker.passwords["viewer"], "-t", "zuvornsys/bench-07/devices/+",
                       "--retained-only", "-W", "2"]).stdout.splitlines()
        assert len(devices) > 2
    finally:
        station.send_signal(signal.SIGINT)
        try:
            station.communicate(timeout=15)
        except subprocess.TimeoutExpired:
            station.kill()
            station.communicate()
