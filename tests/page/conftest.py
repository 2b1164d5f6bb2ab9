"""Fixtures of the page's tests: a fake lab feed with the README's lab, a folder, one Chromium."""

import os
import shutil
import tempfile

import pytest

import pagesupport


@pytest.fixture
def folder():
    path = tempfile.mkdtemp(prefix="page-test-")
    yield path
    shutil.rmtree(path, ignore_errors=True)


@pytest.fixture
def feed():
    with pagesupport.FakeFeed(stations=pagesupport.README_LAB) as running:
        yield running


@pytest.fixture(scope="session")
def browser():
    driver = pagesupport.chromium()
    yield driver
    driver.quit()
