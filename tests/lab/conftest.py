"""Fixtures of the lab's broker tests. ZU_KXSYS names the kxsys to test (kxsys.exe runs under
Wine); the certificates are made once, every test has a broker of its own."""

import os
import shutil
import tempfile

import pytest

import labsupport


@pytest.fixture(scope="session")
def certificates():
    folder = tempfile.mkdtemp(prefix="lab-certs-")
    labsupport.make_certificates(folder)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def folder():
    path = tempfile.mkdtemp(prefix="lab-test-")
    yield path
    shutil.rmtree(path, ignore_errors=True)


@pytest.fixture(params=labsupport.broker_kinds())
def broker_kind(request):
    return request.param


@pytest.fixture
def broker(folder, certificates, broker_kind):
    server = labsupport.make_broker(broker_kind, folder, certificates)
    server.start()
    yield server
    server.stop()


@pytest.fixture
def kxsys(folder):
    program = os.environ.get("ZU_KXSYS")
    if not program:
        pytest.skip("ZU_KXSYS does not name a kxsys to test")
    return labsupport.Kxsys(program, folder)


@pytest.fixture
def stations():
    """Every station started by a test is stopped at its end."""
    started = []
    yield started
    for process in started:
        labsupport.stop(process, timeout=5)
