"""The package's tag names are generated from the host headers and must not drift from them."""

import importlib.machinery
import importlib.util
import os
import subprocess
import sys

import pytest

from conftest import SOURCE_TREE

GENERATOR = os.path.join(SOURCE_TREE, "scripts", "python-tag-table")


def _generator():
    loader = importlib.machinery.SourceFileLoader("python_tag_table", GENERATOR)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def test_the_package_table_is_what_the_headers_generate():
    generated = subprocess.run([sys.executable, GENERATOR, "--print"], capture_output=True, text=True, check=True)
    with open(os.path.join(SOURCE_TREE, "python", "zuvornsys", "_tags.py"), encoding="utf-8") as table:
        assert table.read() == generated.stdout, "run scripts/python-tag-table after changing include/kxsys"
    assert '0x1004000: "kTagVendorName"' in generated.stdout


@pytest.mark.parametrize("header", [
    "enum kxSysPropertyTag {\n    kTagVendorId = 0x1003000, /* kTagOld = 0x1 */\n    kTagVendorName = 0x1004000\n};\n",
    "#define KXSYS_PROPERTY_TAGS(X) \\\n    X(kTagVendorId, 0x1003000, kxSysTypeULong) \\\n"
    "    X(kTagVendorName, 0x1004000, kxSysTypeString)\n",
], ids=["enum", "list macro"])
def test_the_generator_reads_each_form_of_the_tag_list(tmp_path, header):
    (tmp_path / "tags.h").write_text(header)
    assert _generator().header_tags(str(tmp_path)) == {0x1003000: "kTagVendorId", 0x1004000: "kTagVendorName"}


@pytest.mark.parametrize("header", [
    "enum a { kTagVendorId = 0x1003000, kTagVendorName = 0x1003000 };",
    "enum a { kTagVendorId = 0x1003000 };\n#define X_TAGS(X) X(kTagVendorId, 0x1004000)",
    "/* kTagVendorId = 0x1003000 */",
], ids=["one number, two names", "one name, two numbers", "no tags"])
def test_the_generator_refuses_headers_it_cannot_read_one_table_from(tmp_path, header):
    (tmp_path / "tags.h").write_text(header)
    with pytest.raises(SystemExit):
        _generator().header_tags(str(tmp_path))
