"""Item names: the package reads a name as the module does, case by case from the table that the
module's and kxsys's tests read too."""

import json
import os

from conftest import SOURCE_TREE

from zuvornsys._host import canonical_item_name

ITEM_NAMES = os.path.join(SOURCE_TREE, "tests", "data", "item-names.json")


def test_every_name_designates_the_device_the_module_reads():
    with open(ITEM_NAMES, encoding="utf-8") as table:
        cases = json.load(table)["cases"]
    assert cases
    for case in cases:
        identifier = case["identifier"]
        expected = None if identifier is None else "%08x" % identifier
        assert canonical_item_name(case["name"]) == expected, repr(case["name"])
