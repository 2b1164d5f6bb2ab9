"""The README's lab as written: its blocks, in order, with the test's own folders, host names and
ports in place of the README's. The files it shows are written where its configuration reads
them, its shell blocks run as they stand (as root, as the README says), and Mosquitto runs with
the distribution's main configuration pointed at the test's folders, as its own user."""

import json
import os
import pwd
import re
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile

import pytest

import labsupport
from labsupport import read, wait_for

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
TIME = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z"

# The distribution's /etc/mosquitto/mosquitto.conf, which includes conf.d/ (the test's paths below).
DISTRIBUTION_CONFIG = """\
pid_file {root}/run/mosquitto/mosquitto.pid
persistence true
persistence_location {root}/var/lib/mosquitto/
log_dest file {root}/var/log/mosquitto/mosquitto.log
include_dir {root}/etc/mosquitto/conf.d
"""


# Subsections of the lab that run against servers of their own tests (tests/page, tests/record).
TESTED_ELSEWHERE = ("The lab on a page", "The lab's history")


def lab_section():
    text = read(README)
    start = text.index("## A lab's inventory")
    section = text[start:text.index("\n## ", start + 1)]
    parts = section.split("\n### ")
    return "\n### ".join(part for part in parts if not part.startswith(TESTED_ELSEWHERE))


def blocks(section):
    """(path or None, language, text) of every fenced block; path when a line `PATH`: names it."""
    return re.findall(r"(?:^`([^`\n]+)`:\n\n)?^```(\w*)\n(.*?)^```$", section, re.DOTALL | re.MULTILINE)


class Lab:
    """The test's stand-ins for the README's machine: a root folder for /etc, /var and /run, ports."""

    def __init__(self, root):
        self.root = root
        self.plain_port = labsupport.free_port()
        self.tls_port = labsupport.free_port()
        self.home = os.path.join(root, "home")
        os.makedirs(self.home)
        mosquitto = pwd.getpwnam("mosquitto")
        for folder in ("etc/mosquitto/conf.d", "run/mosquitto", "var/lib/mosquitto", "var/log/mosquitto"):
            os.makedirs(os.path.join(root, folder))
        for folder in ("run/mosquitto", "var/lib/mosquitto", "var/log/mosquitto"):  # as the package makes them
            os.chown(os.path.join(root, folder), mosquitto.pw_uid, mosquitto.pw_gid)
        # The broker's user must reach the files the README gives it.
        for folder, _, _ in os.walk(root):
            os.chmod(folder, 0o755)
        self.config = os.path.join(root, "etc/mosquitto/mosquitto.conf")
        with open(self.config, "w") as config:
            config.write(DISTRIBUTION_CONFIG.format(root=root))

    def substitute(self, text):
        for readme, own in [
            ("scp broker.lab:", "cp "),                      # the broker's machine is this one
            ("/etc/mosquitto", self.root + "/etc/mosquitto"),
            ("/etc/kxsys", self.root + "/etc/kxsys"),
            ("broker.lab", "localhost"),
            ("192.0.2.10", "127.0.0.1"),
            ("listener 8883\n", "listener 8883 127.0.0.1\n"),  # the test's broker listens on loopback only
            ("8883", str(self.tls_port)),
            ("1883", str(self.plain_port)),
        ]:
            text = text.replace(readme, own)
        return text


@pytest.fixture
def readme_lab():
    if os.geteuid() != 0:
        pytest.skip("the README's broker steps run as root")
    try:
        pwd.getpwnam("mosquitto")
    except KeyError:
        pytest.skip("the distribution's mosquitto user is missing (run scripts/install-deps)")
    root = tempfile.mkdtemp(prefix="readme-lab-")
    lab = Lab(root)
    running = []
    yield lab, running
    for process in running:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
    shutil.rmtree(root, ignore_errors=True)


def listening(port, tls=False):
    """Whether the port takes a connection. A TLS port is asked with a whole handshake closed by
    its close-notify: a bare connect and close makes the broker log an SSL error."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5) as plain:
            if tls:
                context = ssl.create_default_context()
                context.check_hostname = False
                context.verify_mode = ssl.CERT_NONE
                with context.wrap_socket(plain) as secured:
                    secured.unwrap()
        return True
    except (OSError, ssl.SSLError):
        return False


def commands(text):
    """A shell block's commands, a line ending in a backslash continued on the next."""
    return [command.strip() for command in re.split(r"(?<!\\)\n", text) if command.strip()]


def test_the_readmes_lab_runs_as_written(kxsys, readme_lab):
    if kxsys.windows:
        pytest.skip("the README's lab runs on a Linux machine; kxsys.exe is tried by the broker tests")
    lab, running = readme_lab
    environment = dict(os.environ, PATH=os.path.dirname(kxsys.program) + os.pathsep + os.environ["PATH"])
    section = lab_section()

    def start_shell(text, name):
        out = open(os.path.join(lab.root, name + ".out"), "w")
        process = subprocess.Popen(["bash", "-euo", "pipefail", "-c", text], cwd=lab.home, env=environment,
                                   stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        process.out_path = out.name
        running.append(process)
        return process

    def run_shell(text, name):
        process = start_shell(text, name)
        assert process.wait(60) == 0, (text, read(process.out_path))
        return read(process.out_path)

    def station_status():
        """The station's retained status once it and every device it counts are on the broker."""
        retained = subprocess.run(
            ["mosquitto_sub", "-p", str(lab.plain_port), "-u", "viewer", "-P", "viewer password",
             "-t", "zuvornsys/bench-07/#", "--retained-only", "-v", "-W", "1"], capture_output=True, text=True)
        messages = dict(line.split(" ", 1) for line in retained.stdout.splitlines() if " " in line)
        status = json.loads(messages.get("zuvornsys/bench-07/status", "{}"))
        devices = sum(topic.startswith("zuvornsys/bench-07/devices/") for topic in messages)
        return status if status.get("state") == "online" and status.get("devices") == devices else None

    station = subscriber = shown = python_lines = status = None
    for index, (path, language, text) in enumerate(blocks(section)):
        text = lab.substitute(text)
        if path:
            with open(lab.substitute(path), "w") as file:
                file.write(text)
        elif text.strip() == "systemctl restart mosquitto":
            # What the distribution's unit does: Mosquitto started as root, dropping to its own user.
            log = open(os.path.join(lab.root, "mosquitto.stderr"), "w")
            broker = subprocess.Popen(["mosquitto", "-c", lab.config], stdout=log, stderr=subprocess.STDOUT,
                                      start_new_session=True)
            running.append(broker)
            assert wait_for(lambda: broker.poll() is not None or (
                listening(lab.plain_port) and listening(lab.tls_port, tls=True)), 10) and broker.poll() is None, (
                read(log.name), read(os.path.join(lab.root, "var/log/mosquitto/mosquitto.log")))
        elif "kxsys publish" in text:
            station = start_shell(text, "station")
            status = wait_for(station_status, 30)
            assert status, read(station.out_path)
        elif text.startswith("$ "):
            command, expected = text.split("\n", 1)
            result = subprocess.run(["bash", "-c", command[2:]], cwd=lab.home, env=environment,
                                    capture_output=True, text=True, timeout=60)
            assert result.returncode == 0, result.stderr
            shown = result, expected
        elif language == "python":
            result = subprocess.run(["/usr/bin/python3", "-c", text], cwd=lab.home, capture_output=True, text=True,
                                    timeout=30)
            assert result.returncode == 0, result.stderr
            python_lines = result.stdout.splitlines()
        elif language == "sh" and "mosquitto_sub" in text:
            retained, events = commands(text)
            subprocess.run(["bash", "-c", retained + " > retained.out"], cwd=lab.home, timeout=30)  # -W: ends by time
            subscriber = start_shell(events, "events")
        elif language == "sh":
            run_shell(text, f"block-{index}")
    assert None not in (station, subscriber, shown, python_lines), "a block of the README's lab was not found"

    # The broker's log says what the README says it says, and nothing else is wrong in it.
    log = read(os.path.join(lab.root, "var/log/mosquitto/mosquitto.log"))
    warning = re.search(r"logs \(in `/var/log/mosquitto/mosquitto.log`\) `(Warning: [^`]+)`", section).group(1)
    assert warning in log, log
    assert "Error" not in log, log

    # The lab view: the README's header, the station online with its devices, the totals apart.
    result, expected = shown
    assert result.stdout.splitlines()[0].split() == expected.splitlines()[0].split()
    rows = result.stdout.splitlines()[1:]
    assert rows and all(re.match(rf"bench-07\s+online\s+{TIME}\s+[0-9a-f]{{8}}\s", row) for row in rows), rows
    assert re.fullmatch(r"1 station \(1 online\), (\d+) devices\n", result.stderr), result.stderr
    devices = len(rows)

    # The paho snippet reads every device of the lab, with the README's password.
    assert len(python_lines) == devices and all(line.startswith("bench-07 ") for line in python_lines), python_lines
    # mosquitto_sub's retained messages: the station's status and each device.
    retained = read(os.path.join(lab.home, "retained.out")).splitlines()
    assert sum(line.startswith("zuvornsys/bench-07/devices/") for line in retained) == devices, retained
    assert any(line.startswith("zuvornsys/bench-07/status {") for line in retained), retained
    assert devices == status["devices"]

    # The certificate names the address too: the station's way in, by address.
    by_address = subprocess.run(
        ["kxsys", "lab", "--broker", f"mqtts://127.0.0.1:{lab.tls_port}", "--username", "viewer",
         "--password-file", "viewer.pw", "--tls-ca", "ca.crt", "--json"],
        cwd=lab.home, env=environment, capture_output=True, text=True, timeout=60)
    assert by_address.returncode == 0, by_address.stderr
    assert len(json.loads(by_address.stdout)) == devices

    # A clean stop: the station says it stopped, the events subscriber saw nothing amiss.
    os.killpg(station.pid, signal.SIGTERM)
    assert station.wait(20) == 0, read(station.out_path)
    stopped = wait_for(lambda: [line for line in json.loads(subprocess.run(
        ["kxsys", "lab", "--broker", f"mqtts://localhost:{lab.tls_port}", "--username", "viewer",
         "--password-file", "viewer.pw", "--tls-ca", "ca.crt", "--json"],
        cwd=lab.home, env=environment, capture_output=True, text=True, timeout=60).stdout or "[]")
        if line["offline"] == "stopped"], 10)
    assert len(stopped) == devices
    assert subscriber.poll() is None, read(subscriber.out_path)

