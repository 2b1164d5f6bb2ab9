"""What the package reads from the bundled lab, against kxsys reading the same lab."""

import uuid

import pytest

from conftest import as_kxsys_json, run_kxsys

CANONICAL = "00001a2b"
HIDDEN_PCI = "00002c41"  # product 0x7254, never reported
NETWORK_ADDRESS = "00008003"  # kind ipv4, never reported


def test_identity_equals_kxsys(expert, kxsys_report):
    info = expert.info
    assert isinstance(info.id, uuid.UUID)
    assert {"id": as_kxsys_json(info.id), "name": info.name, "shortName": info.short_name,
            "version": info.version} == kxsys_report["expert"]


def test_devices_and_properties_equal_kxsys_report(expert, kxsys_report):
    devices = expert.devices()
    expected = kxsys_report["devices"]
    assert [device.item_name for device in devices] == [entry["item"] for entry in expected]
    for device, entry in zip(devices, expected):
        converted = {tag: as_kxsys_json(value) for tag, value in device.items()}
        assert list(converted) == list(entry["properties"]), device.item_name  # ascending tag order
        assert converted == entry["properties"], device.item_name


def test_values_have_their_python_types(expert):
    device = expert.device(CANONICAL)
    assert device["kTagMakerProduct"] is True
    assert type(device["kTagVendorId"]) is int and device["kTagFixed102A"] == -2147483548
    assert device["kTagNodeGuid"] == uuid.UUID("3F1E2D4C-5B6A-4978-8695-A4B3C2D1E0F1")
    assert device["kTagLocationText"] == ""


def test_shortcuts_read_the_common_tags(expert):
    logger = expert.device("01f4e001")
    assert (logger.item_name, logger.vendor_id, logger.vendor_name, logger.product_id, logger.product_name,
            logger.serial_number, logger.bus) == (
        "01f4e001", 0x2E4C, "Varnholt", 0x7272, "USB-7272 Data Logger", "01F2A3B4C5D6E7F8", 2)
    unknown = expert.device("00003200")  # texts unknown to the runtime: no node name at all
    assert unknown.product_name == "" and "kTagNodeName" not in unknown and unknown.get("kTagNodeName") is None


def test_device_is_a_read_only_mapping(expert):
    device = expert.device(CANONICAL)
    with pytest.raises(TypeError):
        device["kTagVendorName"] = "someone else"
    with pytest.raises(KeyError):
        device["kTagSimulated"]


@pytest.mark.parametrize("name", ["00001A2B", "1a2b", "0x1a2b", " 1a2b", "1a2b and more", 0x1A2B])
def test_a_device_is_found_by_each_name_form(expert, name):
    device = expert.device(name)
    assert device.item_name == CANONICAL
    found = dict(device)
    canonical = dict(expert.device(CANONICAL))
    # The bag names the item as it was asked for; everything else is the same device.
    assert found.pop("kTagItemName") == (name if isinstance(name, str) else CANONICAL)
    canonical.pop("kTagItemName")
    assert found == canonical


@pytest.mark.parametrize("name", [HIDDEN_PCI, NETWORK_ADDRESS, "", "zz", "1a2b\0", -1, 1 << 32])
def test_a_name_that_finds_no_reported_device_raises_key_error(expert, name):
    with pytest.raises(KeyError):
        expert.device(name)


def test_a_name_of_another_type_is_refused(expert):
    with pytest.raises(TypeError):
        expert.device(b"00001a2b")


def test_a_device_file_of_its_own_in_a_fresh_process(tmp_path):
    from conftest import EXAMPLES, run_python

    code = ("import zuvornsys\n"
            "with zuvornsys.Expert(devices=%r) as e:\n"
            "    print(' '.join(d.item_name for d in e.devices()))\n" % (EXAMPLES + "/small.json"))
    status, out, err = run_python(code)
    assert status == 0, err
    expected = [entry["item"] for entry in run_kxsys("report", "--json", "--devices",
                                                     EXAMPLES + "/small.json")["devices"]]
    assert out.split() == expected
