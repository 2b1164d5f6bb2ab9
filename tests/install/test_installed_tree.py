"""`cmake --install` into a temporary prefix, as the README's "Installing" says, and the README's
kxsys examples run from there: from outside the source tree, with the installed kxsys first on
PATH, once in the prefix and once after the whole tree was moved elsewhere."""

import json
import os
import shutil

import pytest

from conftest import BUILD, SANITIZED, SOURCE, WINDOWS_BUILD, clean_environment, readme_block, run, shown_output

pytestmark = pytest.mark.skipif(WINDOWS_BUILD, reason="the installed tree of a native build")

INSTALLING = "## Installing"
USING = "## Using kxsys"


def readme_install_lines(prefix):
    """The README's install block with the test's own build and prefix."""
    lines = readme_block(INSTALLING, "### kxsys on Linux")
    return [line.replace("build/native", BUILD).replace("/usr/local", prefix) for line in lines]


def in_shell(line, folder, prefix):
    environment = clean_environment(PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
    return run(["bash", "-euo", "pipefail", "-c", line], cwd=folder, env=environment)


def work_folder(scratch, prefix):
    """A folder outside the tree that holds what the README's lines name relative to the
    repository's root: python/ (the package's sources) and examples/ (the installed ones)."""
    folder = os.path.join(scratch, "work")
    os.makedirs(folder)
    os.symlink(os.path.join(SOURCE, "python"), os.path.join(folder, "python"))
    os.symlink(os.path.join(prefix, "share", "zuvornsys", "examples"), os.path.join(folder, "examples"))
    return folder


@pytest.fixture
def installed(scratch):
    prefix = os.path.join(scratch, "prefix")
    lines = readme_install_lines(prefix)
    assert lines[0].startswith("cmake --install "), lines[0]
    done = in_shell(lines[0], scratch, prefix)
    assert done.returncode == 0, done.stderr
    return prefix, lines[1:]


def test_the_readme_install_lines_run_from_the_prefix(installed, scratch):
    prefix, lines = installed
    folder = work_folder(scratch, prefix)
    said = {}
    for line in lines:
        if SANITIZED and "python3" in line:
            continue
        result = in_shell(line, folder, prefix)
        assert result.returncode == 0, "%s\n%s" % (line, result.stderr)
        said[line.split()[1] if line.startswith("kxsys ") else "python"] = result.stdout
    assert "Name        ZU-VORN" in said["info"]
    assert [row.split()[0] for row in said["inventory"].splitlines()] == ["item", "01f4e001"]
    report = json.loads(said["report"])
    assert [device["item"] for device in report["devices"]] == ["00001a2b", "01f4e001"]
    listed = in_shell("kxsys list", folder, prefix).stdout.split()
    assert len(listed) > 2
    if not SANITIZED:
        assert said["python"].strip() == str(len(listed))


def test_a_moved_prefix_runs_the_readme_examples_with_its_own_files(installed, scratch):
    prefix, _ = installed
    moved = os.path.join(scratch, "elsewhere", "zuvornsys")
    os.makedirs(os.path.dirname(moved))
    shutil.move(prefix, moved)
    folder = work_folder(scratch, moved)

    # The outputs the README shows are what the installed kxsys prints.
    for heading in ("### An inventory", "### A sample report"):
        command, output = shown_output(USING, heading)
        result = in_shell(command, folder, moved)
        assert result.returncode == 0, result.stderr
        assert result.stdout.splitlines() == output, heading

    # The --where examples; watch runs until Ctrl-C in the README, here for a second.
    for line in readme_block(USING, "### Choosing devices: --where"):
        command = line.split("#")[0].strip()
        if command.startswith("kxsys watch"):
            command += " --for 1"
        result = in_shell(command, folder, moved)
        assert result.returncode == 0, "%s\n%s" % (command, result.stderr)
        assert result.stdout, command

    # Every library kxsys loads of its own comes from the moved tree, none from the build.
    traced = run(["kxsys", "list"], cwd=folder, env=clean_environment(
        PATH=os.path.join(moved, "bin") + os.pathsep + os.environ["PATH"], LD_DEBUG="libs"))
    assert traced.returncode == 0, traced.stderr
    loaded = {line.split("calling init: ")[1].strip() for line in traced.stderr.splitlines() if "calling init: " in line}
    own = {path for path in loaded if os.path.basename(path) in
           ("libzuvornsys.so", "libzuvornu.so", "libwinapi.so")}
    assert {os.path.basename(path) for path in own} == {"libzuvornsys.so", "libzuvornu.so", "libwinapi.so"}
    assert all(os.path.realpath(path).startswith(moved + os.sep) for path in own), own

    # The Python package finds the bundled lab installed with the module it is given.
    module = os.path.join(moved, "lib", "zuvornsys", "libzuvornsys.so")
    chosen = in_shell("PYTHONPATH=python python3 -c 'import sys; from zuvornsys import _loading; "
                      "print(_loading.choose_device_file(None, sys.argv[1]))' " + module, folder, moved)
    assert chosen.stdout.strip() == os.path.join(moved, "share", "zuvornsys", "examples", "lab.json"), chosen.stderr


def test_the_prefix_holds_the_installed_layout_and_nothing_of_the_build(installed):
    prefix, _ = installed
    files = sorted(os.path.relpath(os.path.join(folder, name), prefix)
                   for folder, _, names in os.walk(prefix) for name in names)
    assert files == ["bin/kxsys", "lib/zuvornsys/libwinapi.so", "lib/zuvornsys/libzuvornsys.so",
                     "lib/zuvornsys/libzuvornu.so", "share/doc/zuvornsys/README.md",
                     "share/zuvornsys/examples/lab.json", "share/zuvornsys/examples/small.json"]
    # No run path into the build tree: a removed build must not change what runs.
    for binary in ("bin/kxsys", "lib/zuvornsys/libzuvornsys.so"):
        dynamic = run(["readelf", "-d", os.path.join(prefix, binary)]).stdout
        paths = [line for line in dynamic.splitlines() if "RUNPATH" in line or "RPATH" in line]
        assert paths and all("$ORIGIN" in line and BUILD not in line for line in paths), paths
