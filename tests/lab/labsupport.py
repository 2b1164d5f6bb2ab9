"""What the lab's broker tests share: a broker of their own (Mosquitto, aedes or ejabberd, on free
loopback ports, with a configuration, users, access rule, CA and server certificate written for
it), device files, and kxsys run natively or, for the windows build, as kxsys.exe under Wine."""

import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

ROOT = "zuvornsys"
# The users of the broker: stations write only their own subtree, the viewer reads.
STATIONS = ("alpha", "bravo", "charlie")
VIEWER = "viewer"
# Writes a whole lab of stations at once in the large tests (as if each station had written its own).
FEEDER = "feeder"

# The access list as the README gives it.
ACCESS_LIST = """\
# Every user may read the lab (a pattern: plain topic lines before any user line are for
# anonymous clients only).
pattern read zuvornsys/#
# A station's user may write only its own subtree.
pattern write zuvornsys/%u/#

user feeder
topic write zuvornsys/#
"""


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run_checked(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kwargs)


def make_certificates(folder):
    """A CA, a server certificate for 127.0.0.1 signed by it, and a second CA that signed nothing."""
    def path(name):
        return os.path.join(folder, name)

    for ca in ("ca", "other-ca"):
        run_checked(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                     "-subj", f"/CN=lab test {ca}", "-keyout", path(ca + ".key"), "-out", path(ca + ".crt")])
    run_checked(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                 "-keyout", path("server.key"), "-out", path("server.csr")])
    with open(path("server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run_checked(["openssl", "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"),
                 "-CAkey", path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"),
                 "-out", path("server.crt")])


class Broker:
    """Mosquitto from the distribution as a plain process: a password listener and a TLS one."""

    kind = "mosquitto"
    # Whether the broker speaks MQTT 5, so learns the largest packet its client takes.
    speaks_mqtt5 = True

    def __init__(self, folder, certificates, persistence=False, extra_config=()):
        self.folder = folder
        self.certificates = certificates
        self.extra_config = list(extra_config)
        self.port = free_port()
        self.tls_port = free_port()
        self.persistence = persistence
        self.process = None
        self.passwords = {name: "secret-" + name for name in STATIONS + (VIEWER, FEEDER)}
        self._write_files()

    def _write_files(self):
        password_file = os.path.join(self.folder, "passwords")
        open(password_file, "w").close()
        for user, password in self.passwords.items():
            run_checked(["mosquitto_passwd", "-b", password_file, user, password])
        with open(os.path.join(self.folder, "acl"), "w") as acl:
            acl.write(ACCESS_LIST)
        certs = self.certificates
        lines = [
            "per_listener_settings false",
            "allow_anonymous false",
            f"password_file {password_file}",
            f"acl_file {os.path.join(self.folder, 'acl')}",
            # The tests run as root: without this the broker drops to a user that cannot read its files.
            "user root",
            # A lab view takes every retained message at once.
            "max_queued_messages 1000000",
            f"persistence {'true' if self.persistence else 'false'}",
            f"persistence_location {self.folder}/",
            "log_dest stderr",
            f"listener {self.port} 127.0.0.1",
            f"listener {self.tls_port} 127.0.0.1",
            f"cafile {os.path.join(certs, 'ca.crt')}",
            f"certfile {os.path.join(certs, 'server.crt')}",
            f"keyfile {os.path.join(certs, 'server.key')}",
            *self.extra_config,
        ]
        self.config = os.path.join(self.folder, "mosquitto.conf")
        with open(self.config, "w") as config:
            config.write("\n".join(lines) + "\n")

    def start(self):
        self.log = open(os.path.join(self.folder, "broker.log"), "ab")
        self.process = subprocess.Popen(self.command(), stdout=self.log, stderr=self.log, env=self.environment())
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            for port in (self.port, self.tls_port):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                except OSError:
                    break
            else:
                if self.ready():
                    return
            if self.process.poll() is not None:
                raise RuntimeError(f"{self.kind} did not start: " + open(self.log.name).read())
            time.sleep(0.05)
        raise RuntimeError(f"{self.kind} did not listen")

    def command(self):
        return ["mosquitto", "-c", self.config]

    def ready(self):
        """Whether the broker, once it listens, also knows its users."""
        return True

    def environment(self):
        return None

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        if self.process:
            self.log.close()
        self.process = None

    def url(self, tls=False):
        return f"mqtts://127.0.0.1:{self.tls_port}" if tls else f"mqtt://127.0.0.1:{self.port}"


AEDES_MODULE = os.path.expanduser(
    os.environ.get("ZU_AEDES", "~/.cache/zuvornsys/npm/node_modules/aedes/aedes.js"))


class AedesBroker(Broker):
    """aedes from npm, run by the distribution's nodejs, with the same users, access rule and
    certificates. It keeps nothing across a restart."""

    kind = "aedes"
    speaks_mqtt5 = False

    def _write_files(self):
        if self.persistence:
            raise ValueError("the test's aedes keeps no messages across a restart")
        self.config = os.path.join(self.folder, "aedes.json")
        with open(self.config, "w") as config:
            json.dump({"port": self.port, "tlsPort": self.tls_port, "root": ROOT, "passwords": self.passwords,
                       "feeder": FEEDER,
                       "cert": os.path.join(self.certificates, "server.crt"),
                       "key": os.path.join(self.certificates, "server.key")}, config)

    def command(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "aedes-broker.mjs")
        return ["node", script, self.config]

    def environment(self):
        return dict(os.environ, AEDES_MODULE=AEDES_MODULE)


def erlang_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def ejabberd_libraries():
    """The folder of the distribution's ejabberd release (its start script's ERL_LIBS), or None."""
    found = sorted(glob.glob("/usr/lib/*/ejabberd-*/ebin/ejabberd.app"))
    return os.path.dirname(os.path.dirname(os.path.dirname(found[-1]))) if found else None


class EjabberdBroker(Broker):
    """ejabberd's MQTT module from the distribution, run as a plain Erlang node of the current user
    (no distribution, so no epmd), its database, log and configuration in the test's folder: a
    plain and a TLS listener, accounts for the same users, and the lab's access rule. As shipped
    it gives a subscriber at most 1,000 retained messages and queues at most 5,000 packets for it;
    limits_lifted raises both."""

    kind = "ejabberd"
    HOST = "localhost"

    def __init__(self, folder, certificates, persistence=False, limits_lifted=True):
        self.limits_lifted = limits_lifted
        super().__init__(folder, certificates, persistence=persistence)

    def _write_files(self):
        self.spool = os.path.join(self.folder, "ejabberd-spool")
        self.ready_file = os.path.join(self.folder, "ejabberd-ready")
        certs = self.certificates
        limits = ["    match_retained_limit: infinity", "    max_queue: infinity"] if self.limits_lifted else []
        lines = [
            f"hosts: [{self.HOST}]",
            "loglevel: warning",
            "log_rotate_count: 0",
            "auth_method: internal",
            "auth_password_format: plain",
            f"certfiles: [{json.dumps(os.path.join(certs, 'server.crt'))}, {json.dumps(os.path.join(certs, 'server.key'))}]",
            "listen:",
            f"  - {{port: {self.port}, ip: \"127.0.0.1\", module: mod_mqtt, backlog: 1000}}",
            f"  - {{port: {self.tls_port}, ip: \"127.0.0.1\", module: mod_mqtt, backlog: 1000, tls: true}}",
            "acl:",
            f"  feeder: {{user: {FEEDER}}}",
            "access_rules:",
            "  everyone: {allow: all}",
            "  feeder: {allow: feeder}",
            "modules:",
            "  mod_mqtt:",
            # Every user may read the lab; a station's user writes only its own subtree, the feeder every one.
            "    access_subscribe:",
            f"      \"{ROOT}/#\": everyone",
            "    access_publish:",
            f"      \"{ROOT}/%u/#\": everyone",
            f"      \"{ROOT}/#\": feeder",
            *limits,
        ]
        self.config = os.path.join(self.folder, "ejabberd.yml")
        with open(self.config, "w") as config:
            config.write("\n".join(lines) + "\n")

    def start(self):
        if not self.persistence:
            shutil.rmtree(self.spool, ignore_errors=True)
        os.makedirs(self.spool, exist_ok=True)
        if os.path.exists(self.ready_file):
            os.remove(self.ready_file)
        super().start()

    def command(self):
        # Once ejabberd has started, the accounts are made (again, with a database kept from the
        # last run) and the ready file written.
        accounts = ", ".join(f"{{<<{erlang_string(user)}>>, <<{erlang_string(password)}>>}}"
                             for user, password in self.passwords.items())
        register = (f"[case ejabberd_auth:try_register(U, <<{erlang_string(self.HOST)}>>, P) of "
                    f"ok -> ok; {{error, exists}} -> ok end || {{U, P}} <- [{accounts}]], "
                    f"ok = file:write_file({erlang_string(self.ready_file)}, <<>>).")
        return ["erl", "-noinput", "+K", "true", "-mnesia", "dir", erlang_string(self.spool),
                "-s", "ejabberd", "-eval", register]

    def environment(self):
        return dict(os.environ, EJABBERD_CONFIG_PATH=self.config,
                    EJABBERD_LOG_PATH=os.path.join(self.folder, "ejabberd.log"),
                    ERL_CRASH_DUMP=os.path.join(self.folder, "erl_crash.dump"), ERL_CRASH_DUMP_BYTES="0",
                    ERL_LIBS=ejabberd_libraries() or "", ERL_MAX_PORTS="32000", ERL_MAX_ETS_TABLES="1400")

    def ready(self):
        return os.path.exists(self.ready_file)


def broker_kinds():
    """The brokers the tests run on: Mosquitto always, aedes and ejabberd when they are installed."""
    kinds = ["mosquitto"]
    if os.path.exists(AEDES_MODULE) and shutil.which("node"):
        kinds.append("aedes")
    if ejabberd_libraries() and shutil.which("erl"):
        kinds.append("ejabberd")
    return kinds


# How each broker answers a subscription its access rule denies: Mosquitto grants it and sends
# nothing (None); aedes refuses it (the 3.1.1 refusal); ejabberd refuses it as an invalid filter.
DENIED_SUBSCRIPTION_REASON = {"mosquitto": None, "aedes": "refused", "ejabberd": "Topic Filter invalid"}


def make_broker(kind, folder, certificates, persistence=False, **options):
    """A broker of the kind; ejabberd's take limits_lifted (True by default)."""
    return {"aedes": AedesBroker, "ejabberd": EjabberdBroker}.get(kind, Broker)(
        folder, certificates, persistence=persistence, **options)


class Kxsys:
    """kxsys as the build made it: native, or kxsys.exe under Wine with Windows paths."""

    def __init__(self, program, folder):
        self.program = program
        self.folder = folder
        self.windows = program.lower().endswith(".exe")

    def path(self, unix_path):
        if not self.windows:
            return unix_path
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def command(self, arguments):
        return (["wine", self.program] if self.windows else [self.program]) + list(arguments)

    def run(self, arguments, timeout=60):
        if not self.windows:
            return subprocess.run(self.command(arguments), capture_output=True, text=True, timeout=timeout)
        # Files, not pipes: a wineserver that this run happens to start inherits the output and
        # would hold a pipe open long after kxsys.exe exited.
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            process = subprocess.run(self.command(arguments), stdout=out, stderr=err, text=True, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(process.args, process.returncode, out.read(), err.read())

    def start(self, arguments, name):
        """A long-running kxsys, its output in files of the folder."""
        out = open(os.path.join(self.folder, name + ".out"), "w")
        err = open(os.path.join(self.folder, name + ".err"), "w")
        process = subprocess.Popen(self.command(arguments), stdout=out, stderr=err, text=True)
        process.out_path, process.err_path = out.name, err.name
        process.files = (out, err)
        return process

    def credentials(self, broker, user, tls=False):
        password_file = os.path.join(self.folder, f"password-{user}")
        write_secret(password_file, broker.passwords[user] + "\n")
        options = ["--username", user, "--password-file", self.path(password_file)]
        if tls:
            options += ["--tls-ca", self.path(os.path.join(broker.certificates, "ca.crt"))]
        return options


def write_secret(path, text, mode=0o600):
    """A file only its owner may read, as a password file should be."""
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode), "w") as f:
        f.write(text)


def board(identifier, serial):
    """A PCI board of the maker, reported by the module."""
    return {
        "codes": {"bus": " pci", "parent_bus": "none"},
        "values": {"id": f"0x{identifier:08x}", "product": "0x7155", "serial": f"0x{serial:08X}",
                   "pci_location_a": identifier % 32, "pci_vendor": "0x1D7A"},
        "texts": {"node_name": f"Dev{identifier % 1000}", "product_name": "PCI-7155 Multifunction I/O",
                  "vendor_name": "Varnholt"},
    }


def write_devices(path, identifiers):
    with open(path + ".tmp", "w") as f:
        json.dump({"version": "0x1000C000", "devices": [board(i, 0x1000000 + i) for i in identifiers]}, f)
    os.replace(path + ".tmp", path)  # the runtime never reads a half-written file


def item(identifier):
    return f"{identifier:08x}"


def wait_for(condition, timeout=20, step=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def stop(process, how=signal.SIGTERM, timeout=20):
    if process.poll() is None:
        process.send_signal(how)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for f in process.files:
        f.close()
    return process.returncode


def lines_but_the_version_note(text):
    """A command's standard error without the one note that a broker speaks MQTT 3.1.1 only."""
    return [line for line in text.strip().splitlines() if "speaks MQTT 3.1.1" not in line]


def read(path):
    with open(path) as f:
        return f.read()
