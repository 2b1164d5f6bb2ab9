"""RabbitMQ from the distribution, with its MQTT plugin, as a plain process of the test: its
database, logs, configuration, enabled plugins, Erlang cookie and users in the test's folder; free
loopback ports for AMQP, MQTT, the node's distribution and its own port mapper (epmd), which the
test starts and stops too, so that no other RabbitMQ or Erlang node of the machine is touched."""

import base64
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import time

from labsupport import FEEDER, STATIONS, VIEWER, free_port

SERVER = "/usr/lib/rabbitmq/bin/rabbitmq-server"
# Starting takes some 15 s (the plugin's client-id tracking waits for cluster members first).
START_SECONDS = 90


def installed():
    return os.path.exists(SERVER) and shutil.which("epmd") is not None


def password_hash(password):
    """A password as RabbitMQ's salted SHA-256 scheme stores it: base64 of salt and digest."""
    salt = os.urandom(4)
    return base64.b64encode(salt + hashlib.sha256(salt + password.encode()).digest()).decode()


class RabbitMqBroker:
    kind = "rabbitmq"

    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        self.amqp_port = free_port()
        self.distribution_port = free_port()
        self.epmd_port = free_port()
        self.node = f"zu-lab-{os.getpid()}-{self.port}@localhost"
        self.passwords = {name: "secret-" + name for name in STATIONS + (VIEWER, FEEDER)}
        self.certificates = None
        self.server = self.epmd = None
        for sub in ("mnesia", "log", "home"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        self._write_files()

    def _write_files(self):
        users = sorted(self.passwords)
        definitions = {
            "vhosts": [{"name": "/"}],
            "users": [{"name": user, "password_hash": password_hash(self.passwords[user]),
                       "hashing_algorithm": "rabbit_password_hashing_sha256", "tags": ""} for user in users],
            "permissions": [{"user": user, "vhost": "/", "configure": ".*", "write": ".*", "read": ".*"}
                            for user in users],
        }
        with open(self._path("definitions.json"), "w") as f:
            json.dump(definitions, f)
        with open(self._path("rabbitmq.conf"), "w") as f:
            f.write(f"listeners.tcp.1 = 127.0.0.1:{self.amqp_port}\n"
                    f"mqtt.listeners.tcp.1 = 127.0.0.1:{self.port}\n"
                    "mqtt.allow_anonymous = false\n"
                    f"load_definitions = {self._path('definitions.json')}\n"
                    "log.console = false\n")
        # Plugins enabled offline: the file the server reads at start.
        with open(self._path("enabled_plugins"), "w") as f:
            f.write("[rabbitmq_mqtt].\n")

    def _path(self, name):
        return os.path.join(self.folder, name)

    def environment(self):
        return dict(os.environ,
                    HOME=self._path("home"),  # the Erlang cookie
                    ERL_EPMD_PORT=str(self.epmd_port), ERL_EPMD_ADDRESS="127.0.0.1",
                    RABBITMQ_NODENAME=self.node, RABBITMQ_DIST_PORT=str(self.distribution_port),
                    RABBITMQ_MNESIA_BASE=self._path("mnesia"), RABBITMQ_LOG_BASE=self._path("log"),
                    RABBITMQ_CONFIG_FILE=self._path("rabbitmq.conf"),
                    RABBITMQ_ADVANCED_CONFIG_FILE=self._path("advanced.config"),
                    RABBITMQ_ENABLED_PLUGINS_FILE=self._path("enabled_plugins"),
                    RABBITMQ_CONF_ENV_FILE=self._path("rabbitmq-env.conf"),
                    RABBITMQ_PID_FILE=self._path("rabbitmq.pid"))

    def start(self):
        self.output = open(self._path("broker.out"), "ab")
        if self.epmd is None:
            self.epmd = subprocess.Popen(["epmd", "-port", str(self.epmd_port), "-address", "127.0.0.1"],
                                         stdout=self.output, stderr=self.output, start_new_session=True)
        # A session of its own: stop() ends the server's whole group, the VM's helpers with it.
        self.server = subprocess.Popen([SERVER], stdout=self.output, stderr=self.output, env=self.environment(),
                                       cwd=self.folder, start_new_session=True)
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                pass
            if self.server.poll() is not None:
                log = self.log_text()[-2000:]
                self.stop()
                raise RuntimeError("rabbitmq did not start: " + log)
            time.sleep(0.2)
        self.stop()
        raise RuntimeError("rabbitmq did not listen for MQTT")

    def stop_server(self):
        """The broker alone (its data kept), as a restart does; epmd stays for the next start."""
        if self.server is None:
            return
        if self.server.poll() is None:
            self.server.terminate()  # the start script turns it into an orderly stop
            try:
                self.server.wait(30)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(self.server.pid, signal.SIGKILL)  # whatever of the group is left
        except ProcessLookupError:
            pass
        self.server.wait()
        self.server = None
        self.output.close()

    def stop(self):
        self.stop_server()
        if self.epmd is not None:
            self.epmd.terminate()
            self.epmd.wait(10)
            self.epmd = None

    def restart(self):
        self.stop_server()
        self.start()

    def url(self, tls=False):
        assert not tls, "the test's RabbitMQ has no TLS listener"
        return f"mqtt://127.0.0.1:{self.port}"

    def log_text(self):
        path = os.path.join(self._path("log"), self.node + ".log")
        try:
            with open(path, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def mqtt5_connects(self):
        """MQTT 5 CONNECTs the broker received: it cannot parse them and closes the connection."""
        return len(re.findall(r"MQTT cannot parse a frame", self.log_text()))

    def accepted(self, client_prefix):
        """MQTT connections the broker accepted from clients whose identifier starts so."""
        return len(re.findall(r"accepting MQTT connection .*client id: " + re.escape(client_prefix), self.log_text()))
