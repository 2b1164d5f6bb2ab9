"""The Debian package of the lab's side, built by packaging/deb/build-deb from the build under
test: its files, its control data, its systemd units, and the station's unit command line run
from the unpacked package against a broker of the test's own. Nothing is installed on the machine."""

import json
import os
import re
import shutil
import signal
import subprocess

import pytest

from conftest import BUILD, SOURCE, WINDOWS_BUILD, clean_environment, project_version, run, wait_for

pytestmark = pytest.mark.skipif(WINDOWS_BUILD, reason="the Debian package of a native build")

UNITS = ("kxsys-publish.service", "kxsys-lab.service")
CONFIGURATION = "/etc/kxsys/kxsys.conf"


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    out = tmp_path_factory.mktemp("deb")
    built = run([os.path.join(SOURCE, "packaging", "deb", "build-deb"), BUILD, str(out)])
    assert built.returncode == 0, built.stderr
    deb = built.stdout.strip()
    unpacked = out / "root"
    assert run(["dpkg-deb", "-x", deb, str(unpacked)]).returncode == 0
    return deb, str(unpacked)


def test_the_package_holds_the_installed_tree_the_units_and_the_configuration(package):
    deb, _ = package
    listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
    files = sorted(line.split()[-1][1:] for line in listing if not line.startswith("d"))
    assert files == [CONFIGURATION, "/lib/systemd/system/kxsys-lab.service", "/lib/systemd/system/kxsys-publish.service",
                     "/usr/bin/kxsys", "/usr/lib/zuvornsys/libwinapi.so", "/usr/lib/zuvornsys/libzuvornsys.so",
                     "/usr/lib/zuvornsys/libzuvornu.so", "/usr/share/doc/zuvornsys/README.md",
                     "/usr/share/zuvornsys/examples/lab.json", "/usr/share/zuvornsys/examples/small.json"]
    owners = {line.split()[1] for line in listing}
    assert owners == {"root/root"}, "files owned by the builder"


def test_the_control_data_names_the_version_the_dependencies_and_the_configuration(package):
    deb, _ = package
    fields = dict(line.split(": ", 1) for line in run(["dpkg-deb", "-f", deb]).stdout.splitlines() if ": " in line)
    assert fields["Package"] == "zuvornsys"
    assert fields["Version"] == project_version()
    depends = [item.split()[0] for item in fields["Depends"].split(", ")]
    for needed in ("adduser", "libc6", "libstdc++6", "libmosquitto1"):
        assert needed in depends, fields["Depends"]
    assert run(["dpkg-deb", "-I", deb, "conffiles"]).stdout.split() == [CONFIGURATION]


@pytest.mark.skipif(shutil.which("systemd-analyze") is None, reason="systemd-analyze is not on this machine")
def test_the_units_pass_systemds_own_check(package, scratch):
    _, unpacked = package
    for unit in UNITS:
        with open(os.path.join(unpacked, "lib/systemd/system", unit)) as source:
            text = source.read()
        # The check wants the program where the unit names it: the unpacked one.
        with open(os.path.join(scratch, unit), "w") as copy:
            copy.write(text.replace("/usr/bin/kxsys", os.path.join(unpacked, "usr/bin/kxsys")))
    checked = run(["systemd-analyze", "verify"] + [os.path.join(scratch, unit) for unit in UNITS])
    assert checked.returncode == 0 and checked.stderr == "" and checked.stdout == "", checked.stderr


def unit_setting(unpacked, unit, key):
    with open(os.path.join(unpacked, "lib/systemd/system", unit)) as text:
        values = [line.split("=", 1)[1] for line in text.read().splitlines() if line.startswith(key + "=")]
    assert len(values) == 1, (unit, key, values)
    return values[0]


def environment_file(path):
    """The variables of an EnvironmentFile: KEY=VALUE lines, comments and blank lines aside."""
    values = {}
    with open(path) as text:
        for line in text:
            line = line.strip()
            if line and not line.startswith("#"):
                key, value = line.split("=", 1)
                values[key] = value
    return values


def expand(command, variables):
    """ExecStart= as systemd expands it: ${NAME} is one argument, $NAME one per word."""
    words = []
    for word in command.split():
        whole = re.fullmatch(r"\$\{(\w+)\}", word)
        split = re.fullmatch(r"\$(\w+)", word)
        if whole:
            words.append(variables.get(whole.group(1), ""))
        elif split:
            words.extend(variables.get(split.group(1), "").split())
        else:
            words.append(word)
    return words


def test_the_units_read_their_broker_and_options_from_the_configuration(package):
    _, unpacked = package
    for unit, command in (("kxsys-publish.service", "publish"), ("kxsys-lab.service", "lab")):
        assert unit_setting(unpacked, unit, "EnvironmentFile") == CONFIGURATION
        variables = environment_file(os.path.join(unpacked, CONFIGURATION[1:]))
        argv = expand(unit_setting(unpacked, unit, "ExecStart"), dict(variables, KXSYS_BROKER="mqtt://b.lab",
                                                                       KXSYS_PUBLISH_OPTIONS="--station s-1 --keepalive 5",
                                                                       KXSYS_LAB_OPTIONS="--username viewer"))
        assert argv[:4] == ["/usr/bin/kxsys", command, "--broker", "mqtt://b.lab"], argv
        options = "--station s-1 --keepalive 5" if command == "publish" else "--username viewer"
        assert " ".join(argv[4:]).endswith(options), argv
    assert unit_setting(unpacked, "kxsys-lab.service", "StateDirectory") == "kxsys"


def test_the_station_unit_runs_a_station_from_the_unpacked_package(package, broker_for, scratch):
    _, unpacked = package
    broker = broker_for("bench-07", "viewer")
    password = os.path.join(scratch, "password")
    with open(password, "w") as text:
        text.write(broker.passwords["bench-07"] + "\n")
    # The configuration as an administrator fills it in: the package's own, with the broker set.
    variables = environment_file(os.path.join(unpacked, CONFIGURATION[1:]))
    variables["KXSYS_BROKER"] = "mqtt://127.0.0.1:%d" % broker.port
    variables["KXSYS_PUBLISH_OPTIONS"] = "--station bench-07 --username bench-07 --password-file " + password
    argv = expand(unit_setting(unpacked, "kxsys-publish.service", "ExecStart"), variables)
    argv[0] = os.path.join(unpacked, argv[0][1:])
    station = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True,
                               env=clean_environment())
    try:
        status = wait_for(lambda: broker.retained("zuvornsys/bench-07/status", "viewer"))
        assert status and json.loads(status)["state"] == "online", status
        # systemctl stop: SIGTERM, on which the station stops cleanly with status 0.
        assert unit_setting(unpacked, "kxsys-publish.service", "KillSignal") == "SIGTERM"
        station.send_signal(signal.SIGTERM)
        _, err = station.communicate(timeout=15)
        assert station.returncode == 0, err
    finally:
        if station.poll() is None:
            station.kill()
            station.wait()
    stopped = json.loads(broker.retained("zuvornsys/bench-07/status", "viewer"))
    assert stopped["state"] == "offline" and stopped["since"], stopped
