"""Fixtures of the install tests: the build under test (ZU_BUILD_DIR), the README's command lines,
a prefix that build is installed into, and a Mosquitto broker of the test's own."""

import os
import shutil
import socket
import subprocess
import tempfile
import time

import pytest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
README = os.path.join(SOURCE, "README.md")
BUILD = os.environ.get("ZU_BUILD_DIR", os.path.join(SOURCE, "build", "native"))
WINDOWS_BUILD = os.path.isfile(os.path.join(BUILD, "bin", "kxsys.exe"))


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return None


def project_version():
    version = cache_value("CMAKE_PROJECT_VERSION")
    assert version, "no project version in the build's cache"
    return version


# A sanitized module loads only into a program that brings the sanitizer's runtime: not Python.
SANITIZED = bool(cache_value("ZU_SANITIZE"))


def readme_block(section, heading, index=0):
    """The lines of the index-th fenced block under `heading` within the README's `section`."""
    blocks, inside_section, under_heading, block = [], False, False, None
    with open(README, encoding="utf-8") as readme:
        for line in readme.read().splitlines():
            if block is not None:
                if line == "```":
                    blocks.append(block)
                    block = None
                else:
                    block.append(line)
                continue
            if line.startswith("## "):
                inside_section = line == section
                under_heading = False
            elif inside_section and line.startswith("#"):
                under_heading = line == heading
            elif inside_section and under_heading and line.startswith("```"):
                block = []
    assert len(blocks) > index, "README.md has no block %d under %s / %s" % (index, section, heading)
    return blocks[index]


def shown_output(section, heading):
    """A README block of the form "$ COMMAND" and its output: the command and the output lines."""
    lines = readme_block(section, heading)
    assert lines[0].startswith("$ "), lines[0]
    return lines[0][2:], lines[1:]


def run(command, **kwargs):
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command, universal_newlines=True, timeout=120, **kwargs)


def clean_environment(**extra):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("ZUVORNU_DEVICES", "ZUVORNSYS_MODULE", "PYTHONPATH", "LD_LIBRARY_PATH")}
    environment.update(extra)
    return environment


@pytest.fixture
def scratch():
    folder = tempfile.mkdtemp(prefix="zu-install-")
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Broker:
    """Mosquitto as a plain process on a free loopback port, with one user per station."""

    def __init__(self, folder, users):
        self.folder = folder
        self.port = free_port()
        self.passwords = {user: "pw-" + user for user in users}
        password_file = os.path.join(folder, "broker.passwd")
        open(password_file, "w").close()
        for user, password in self.passwords.items():
            subprocess.run(["mosquitto_passwd", "-b", password_file, user, password], check=True)
        self.config = os.path.join(folder, "mosquitto.conf")
        with open(self.config, "w") as config:
            config.write("\n".join([
                "per_listener_settings false", "allow_anonymous false", "password_file " + password_file,
                # Run as root the broker would drop to a user that cannot read the test's files.
                "user root", "persistence false", "log_dest stderr",
                "listener %d 127.0.0.1" % self.port]) + "\n")
        self.log = open(os.path.join(folder, "broker.log"), "ab")
        self.process = subprocess.Popen(["mosquitto", "-c", self.config], stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
        self.stop()
        raise RuntimeError("mosquitto did not start: " + open(self.log.name).read())

    def retained(self, topic, user):
        """The retained message of a topic, or None when there is none within two seconds."""
        got = run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.port), "-u", user,
                   "-P", self.passwords[user], "-t", topic, "--retained-only", "-C", "1", "-W", "2"])
        return got.stdout.strip() or None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()


@pytest.fixture
def broker_for(scratch):
    brokers = []

    def start(*users):
        brokers.append(Broker(scratch, users))
        return brokers[-1]

    yield start
    for broker in brokers:
        broker.stop()


def wait_for(check, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    return check()
