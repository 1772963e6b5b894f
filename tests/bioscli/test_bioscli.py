"""bioscli against the simulated drivers, each command in a process of its own.

Environment: BIOSCLI (the program) and KEBSIM_PRELOAD (the LD_PRELOAD value of
the simulator). Runs in a private /tmp (keb_private_tmp), where the
libraries' start-up pipes and the simulated machines' folders live.
"""
import json
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

BIOSCLI = os.environ["BIOSCLI"]
PRELOAD = os.environ["KEBSIM_PRELOAD"]
AREA_SIZE = 0x20000

# The machine most tests use: values that differ from the simulator's
# built-in machine, so that what bioscli prints can only come from the BIOS.
SETTINGS = """
driver_version = 1234
data_driver_version = 120
flash = 4 256 0x5A
flash_bytes = 0x100 DEADBEEF
media = 0 64
media = 1 32
token = 0x10 media=0 start=16 width=4 value=9
token = 0x11 media=0 start=20 width=1 value=1
token = 0x20 media=0 start=64 width=6 string value=4b4542494f53
token = 0x31 media=1 start=8 width=16 value=0xBEEF
nve_table = 4E5645000200100031000000
boot_order = 0 0500 0601 0702
boot_order = 2 0900
oem_data = C0C1C2C3C4C5
oem_tmp_size = 128
txt_status = 1
dormix_device = 0A0B0C0D0E0F10111213
interval = 1 01000800111E1F
interval = 2 02000900122A2B
services = VRXBS VRXFU VRXFA VRXOD VRXNV VRXFI VRXAC VRXQD
flash_info = 3 A1A2A3
bios_area = area.bin
smbios_dir = raw
"""


def table(signature, length, fields, sum_at):
    """A BIOS-area table of `length` bytes whose bytes sum to zero."""
    body = bytearray(length)
    body[0:4] = signature
    for offset, value in fields.items():
        body[offset] = value
    body[sum_at] = (0x100 - sum(body) % 0x100) % 0x100
    return bytes(body)


def bios_area():
    area = bytearray(AREA_SIZE)
    area[0x1000:0x1006] = b"BCPNV "
    area[0xFFFC:0x10000] = b"$NVT"
    area[0x10100:0x10114] = table(b"SBXZ", 20, {4: 20, 6: 0x21}, 19)
    area[0x10200:0x10210] = table(b"CCXZ", 16, {4: 16, 6: 3}, 5)
    area[0x10300:0x10318] = table(b"CCXZ", 24, {4: 24, 6: 4}, 5)
    area[0x10400:0x10420] = table(b"_MP_", 32, {4: 0x78, 5: 0x56, 8: 2, 9: 4, 11: 0x80}, 10)
    return bytes(area)


def smbios(kind, formatted, strings):
    data = bytes([kind, 4 + len(formatted), kind, 0]) + formatted
    data += b"".join(s + b"\0" for s in strings) if strings else b"\0"
    return data + b"\0"


class Machine:
    """A simulated machine in a folder: settings, BIOS area, SMBIOS files, state."""

    def __init__(self, settings=SETTINGS, area=None, structures=None, state=True):
        self.dir = Path(tempfile.mkdtemp(prefix="bioscli-"))
        (self.dir / "machine.conf").write_text(settings)
        self.area = area if area is not None else bios_area()
        (self.dir / "area.bin").write_bytes(self.area)
        raw = self.dir / "raw"
        raw.mkdir()
        structures = structures if structures is not None else {
            0: smbios(0, bytes([1, 2, 0, 0xE8]), [b"Maker", b"V9.8"]),
            130: smbios(130, b"\x01\x02", []),
        }
        for kind, data in structures.items():
            (raw / f"{kind}.0").write_bytes(data)
        self.state = self.dir / "state.txt" if state else None
        self.log = self.dir / "requests.jsonl"

    def run(self, *args, cwd=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("KEBSIM_")}
        env.update(LD_PRELOAD=PRELOAD, KEBSIM_CONFIG=str(self.dir / "machine.conf"), KEBSIM_LOG=str(self.log))
        if self.state:
            env["KEBSIM_STATE"] = str(self.state)
        p = subprocess.run([BIOSCLI, *args], env=env, cwd=cwd or self.dir, capture_output=True, timeout=60)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")

    def ok(self, *args):
        code, out, err = self.run(*args)
        if code != 0:
            raise AssertionError(f"bioscli {' '.join(args)} exited {code}: {err}")
        return out

    def json(self, *args):
        out = self.ok("--json", *args)
        self.assert_one_line(out)
        return json.loads(out)

    @staticmethod
    def assert_one_line(out):
        if out.count("\n") != 1 or not out.endswith("\n"):
            raise AssertionError(f"--json prints one line: {out!r}")

    def requests(self):
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text().splitlines()]

    def saved(self, kind, key=None):
        """Bytes of an entry of the simulator's state file ("flash", "media 0")."""
        for line in self.state.read_text().splitlines():
            words = line.split()
            if words[0] == kind and (key is None or words[1] == key):
                return bytes.fromhex(words[-1])
        raise AssertionError(f"no {kind} {key} in the state file")


class ReadingCommands(unittest.TestCase):
    """Every reading command, as text and as JSON, on one machine."""

    @classmethod
    def setUpClass(cls):
        cls.m = Machine()

    def test_json_of_every_reading_command(self):
        m = self.m
        cases = [
            (["versions"], {"kelbapi": {"library": "1.2.0", "driver": "12.3.4", "init": True, "error_code": 0},
                            "keldata": {"library": "1.2.0", "driver": "1.2.0", "init": True}}),
            (["functions"], {"present": ["VRXBS", "VRXFU", "VRXFA", "VRXOD", "VRXNV", "VRXFI", "VRXAC", "VRXQD"],
                             "absent": ["VRXCC"]}),
            (["flash-size"], {"flash_image_size": 1024}),
            (["nvram-size"], {"nvram_image_size": 96}),
            (["token-info", "0x10"], {"token": 16, "media": 0, "byte_string": False, "checksummed": True,
                                      "crc_checksum": 0, "start_bit": 16, "width": 4}),
            (["token-info", "32"], {"token": 32, "media": 0, "byte_string": True, "checksummed": True,
                                    "crc_checksum": 0, "start_bit": 64, "width": 6}),
            (["token-read", "0x10"], {"token": 16, "value": 9}),
            (["token-read", "0x31"], {"token": 49, "value": 0xBEEF}),
            (["token-read", "0x20"], {"token": 32, "bytes": b"KEBIOS".hex()}),
            (["boot-order"], {"type": 0, "entries": [[5, 0], [6, 1], [7, 2]]}),
            (["boot-order", "2"], {"type": 2, "entries": [[9, 0]]}),
            (["oem-data"], {"size": 6, "working_buffer_size": 128, "data": "c0c1c2c3c4c5"}),
            (["txt-status"], {"txt_state": 1}),
            (["power-device"], {"device_information": "0a0b0c0d0e0f10111213"}),
            (["power-interval"], {"intervals": [{"index": 1, "length": 9, "interval": "01000800111e1f"},
                                                {"index": 2, "length": 9, "interval": "02000900122a2b"}]}),
            (["power-interval", "2"], {"intervals": [{"index": 2, "length": 9, "interval": "02000900122a2b"}]}),
            (["flash-info"], {"count": 3, "items": "a1a2a3" + "00" * 261}),
            (["nve-table", "--size", "16"], {"table": "4e5645000200100031000000" + "00" * 4}),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(want, m.json(*args))

    def test_text_of_every_reading_command(self):
        m = self.m
        cases = [
            (["versions"], ["kelbapi:", "  driver: 12.3.4", "keldata:", "  driver: 1.2.0"]),
            (["functions"], ["present: VRXBS VRXFU VRXFA VRXOD VRXNV VRXFI VRXAC VRXQD", "absent: VRXCC"]),
            (["flash-size"], ["flash image size: 1024"]),
            (["nvram-size"], ["nvram image size: 96"]),
            (["token-info", "0x20"], ["token: 0x0020", "byte string: yes", "start bit: 64", "width: 6 bytes"]),
            (["token-info", "0x11"], ["token: 0x0011", "byte string: no", "width: 1 bit"]),
            (["token-read", "0x31"], ["token: 0x0031", "value: 48879 (0xBEEF)"]),
            (["token-read", "0x20"], ["bytes: 4b 45 42 49 4f 53  |KEBIOS|"]),
            (["boot-order"], ["type: 0", "entries: 5:0 6:1 7:2"]),
            (["oem-data"], ["size: 6", "working buffer size: 128", "data: c0 c1 c2 c3 c4 c5  |......|"]),
            (["txt-status"], ["txt state: 1 (on)"]),
            (["power-device"], ["device information: 0a 0b 0c 0d 0e 0f 10 11 12 13  |..........|"]),
            (["power-interval"], ["  - index 1, length 9, interval 01 00 08 00 11 1e 1f  |.......|",
                                  "  - index 2, length 9, interval 02 00 09 00 12 2a 2b  |.....*+|"]),
            (["flash-info"], ["count: 3", "items: 264 bytes",
                              "  00000000  a1 a2 a3 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|",
                              "  *",
                              "  00000100  00 00 00 00 00 00 00 00                           |........|"]),
        ]
        for args, lines in cases:
            with self.subTest(args=args):
                out = m.ok(*args).splitlines()
                for line in lines:
                    self.assertIn(line, out)

    def test_objects_by_id(self):
        objects = self.m.json("objects")["objects"]
        self.assertEqual([1, 11, 21, 31, 1300, 1310, 1760, 1770, 1850, 1880, 10000, 10001, 10002, 10003, 10004],
                         [o["id"] for o in objects])
        present = {o["id"]: (o.get("size"), o.get("address")) for o in objects if o["present"]}
        self.assertEqual({1: (len(smbios(0, bytes([1, 2, 0, 0xE8]), [b"Maker", b"V9.8"])), None),
                          1300: (8, None),
                          10000: (20, 0xF0100), 10001: (16, 0xF0200), 10002: (32, 0xF0400),
                          10003: (6, 0xE1000), 10004: (4, 0xEFFFC)}, present)
        text = self.m.ok("objects")
        self.assertIn("  10001  pc-lock           16  0xF0200  PC lock structure", text)
        self.assertIn("     11  smbios-1           -           SMBIOS type 1, System Information (not present)", text)

    def test_decoded_headers_and_bytes(self):
        cases = [
            ("1", {"type": 0, "length": 8, "handle": 0, "strings": ["Maker", "V9.8"]}, None),
            ("smbios-130", {"type": 130, "length": 6, "handle": 130, "strings": []}, None),
            ("bios-api-entry", {"signature": "SBXZ", "revision": 0x21}, 0xF0100),
            ("10001", {"signature": "CCXZ", "length": 16, "revision": 3}, 0xF0200),
            ("mp", {"signature": "_MP_", "configuration_table": 0x5678, "length": 2, "specification_revision": 4,
                    "checksum": self.m.area[0x1040A], "features": "8000000000"}, 0xF0400),
            ("nvt", {"signature": "$NVT"}, 0xEFFFC),
            ("0x2713", {"signature": "BCPNV "}, 0xE1000),
        ]
        for name, header, address in cases:
            with self.subTest(object=name):
                got = self.m.json("object", name)
                self.assertEqual(header, got["header"])
                self.assertEqual(address, got.get("address"))
                data = bytes.fromhex(got["bytes"])
                self.assertEqual(got["size"], len(data))
                if address is not None:
                    start = address - 0xE0000
                    self.assertEqual(self.m.area[start:start + len(data)], data)
        text = self.m.ok("object", "mp")
        self.assertIn("  length: 2 x 16 bytes", text)
        self.assertIn("000f0410  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|", text)
        self.assertIn('    1 "Maker"', self.m.ok("object", "smbios-0"))

    def test_length_shows_more_of_an_area_table_up_to_the_area_end(self):
        got = self.m.json("object", "nvt", "--length", "12")
        self.assertEqual(self.m.area[0xFFFC:0x10008].hex(), got["bytes"])
        self.assertEqual(4, got["size"])
        self.assertIn("000efffc  24 4e 56 54", self.m.ok("object", "nvt", "--length", "12"))
        # The PC lock at the area's very end: nothing beyond 0xFFFFF is shown.
        lock = Machine(area=bytes(0x1FFF0) + table(b"CCXZ", 16, {4: 16, 6: 5}, 5))
        got = lock.json("object", "pc-lock", "--length", "4096")
        self.assertEqual(0xFFFF0, got["address"])
        self.assertEqual(16, len(bytes.fromhex(got["bytes"])))


class HostileData(unittest.TestCase):
    def test_strings_of_any_bytes_stay_valid_json_and_printable_text(self):
        odd = b'q"b\\s\x01\x1b[2Jz\xff'
        m = Machine(structures={1: smbios(1, b"\x01", [odd, b"plain"])})
        got = m.json("object", "11")
        self.assertEqual([odd.decode("latin-1"), "plain"], got["header"]["strings"])
        text = m.ok("object", "11")
        self.assertIn('    1 "q"b\\s\\x01\\x1b[2Jz\\xff"', text)
        self.assertNotIn("\x1b", text)

    def test_smbios_string_sets(self):
        cases = [
            (bytes([2, 4, 2, 0, 0, 0]), []),                 # an empty string set
            (bytes([2, 6, 2, 0]) + b"ab\0\0", []),           # the formatted area runs up to the closing zeros
            (bytes([2, 4, 2, 0]) + b"x\0\0", ["x"]),
        ]
        for data, strings in cases:
            with self.subTest(data=data.hex()):
                m = Machine(structures={2: data})
                code, out, err = m.run("--json", "object", "21")
                self.assertEqual(0, code, err)
                self.assertEqual(strings, json.loads(out)["header"]["strings"])


class FailingServices(unittest.TestCase):
    """A service the simulator makes fail: exit code 1, the function, its error
    code and the status text, on standard error and in the JSON error object."""

    def test_status_text_of_a_failed_service(self):
        # Where the error code is the BIOS's own (the boot order and power-off
        # management services), its text for the service; everywhere else the
        # code is the library's: 1 its general failure, whatever the BIOS's
        # own code was, or the driver's status.
        general = "general failure (the request failed, or the BIOS answered with an error)"
        cases = [
            # (fault line, command, function, error code, status text)
            ("fault = VRXNV.3 bios_status=1 error_code=2", ["token-read", "0x10"], "NvramReadTokenBitArray", 1,
             general),
            ("fault = VRXNV.16 bios_status=1 error_code=5", ["boot-order"], "GetBootOrder", 5,
             "VRXNV: Physical buffer to small"),
            ("fault = VRXNV.7 bios_status=1 error_code=0", ["token-info", "0x10"], "NvramGetTokenInfo", 1, general),
            ("fault = VRXQD bios_status=3 error_code=0", ["power-device"], "GetDormixDeviceInformation", 2,
             "VRXQD: <unknown>"),
            ("fault = VRXQD.3 bios_status=1 error_code=0", ["power-interval", "2"],
             "GetDormixManageabilityIntervall", 1, "VRXQD: <unknown>"),
            ("fault = VRXAC errno=5", ["txt-status"], "GetTXTStatus", 1, general),
            ("fault = VRXOD.0 drv_status=26", ["oem-data"], "GetOemDataInfo", 26, "driver status 26"),
            ("fault = VRXFA bios_status=1 error_code=2", ["flash-dump", "flash.bin"], "ImageRetrieve", 1, general),
            ("fault = VRXNV.18 bios_status=1 error_code=7", ["nve-table"], "GetNVETable", 1, general),
            ("fault = VRXFI bios_status=1 error_code=0", ["flash-info"], "FlashInfoGet", 1, general),
            ("fault = VRXBS.0 drv_status=19", ["flash-size"], "ImageInfoGet", 19, "driver status 19"),
        ]
        for fault, args, function, code, text in cases:
            with self.subTest(fault=fault):
                m = Machine(SETTINGS + fault + "\n")
                status, out, err = m.run(*args)
                self.assertEqual(1, status, err)
                self.assertEqual("", out)
                self.assertIn(f"{function} failed with error code {code}: {text}", err)
                status, out, err = m.run("--json", *args)
                self.assertEqual(1, status)
                Machine.assert_one_line(out)
                self.assertEqual({"function": function, "error_code": code, "status_text": text},
                                 json.loads(out)["error"]["details"])
                self.assertFalse((m.dir / "flash.bin").exists(), "a failed dump writes no file")

    def test_failed_token_write_changes_nothing_it_reports(self):
        m = Machine(SETTINGS + "fault = VRXNV.4 bios_status=1 error_code=3\n")
        status, out, err = m.run("token-write", "0x10", "2")
        self.assertEqual(1, status)
        self.assertIn("NvramWriteTokenBitArray failed with error code 1", err)
        self.assertNotIn("Changed", out)
        self.assertEqual({"token": 16, "value": 9}, m.json("token-read", "0x10"))

    def test_without_the_devices(self):
        # The system's reason names the device, as it is: no trace is pointed at.
        m = Machine(SETTINGS + "missing = kebbapi\n")
        status, out, err = m.run("flash-size")
        self.assertEqual(1, status)
        self.assertIn("ImageInfoGet failed with error code 1", err)
        self.assertIn("(kelbapi's Init had failed: /dev/kebbapi: No such file or directory)", err)
        self.assertNotIn("trace", err)
        status, out, err = m.run("--json", "versions")
        self.assertEqual(1, status)
        got = json.loads(out)
        self.assertEqual({"library": "1.2.0", "driver": "", "init": False, "error_code": 1}, got["kelbapi"])
        self.assertEqual(True, got["keldata"]["init"])
        self.assertEqual("kelbapi: Init failed: /dev/kebbapi: No such file or directory", got["error"]["message"])
        self.assertEqual(0, m.run("objects")[0], "keldata still works")

        m = Machine(SETTINGS + "missing = kebdata\n")
        for args in (["objects"], ["object", "1"], ["area-dump", "area.out"]):
            with self.subTest(args=args):
                status, out, err = m.run(*args)
                self.assertEqual(1, status)
                self.assertIn("the BIOS area could not be read: /dev/kebdata: No such file or directory "
                              "(Init failed as well)", err)
        self.assertFalse((m.dir / "area.out").exists())
        self.assertEqual(0, m.run("token-read", "0x10")[0], "kelbapi still works")

    def test_an_init_failure_points_at_the_trace_only_when_it_is_on(self):
        m = Machine(SETTINGS + "missing = kebbapi\n")
        (m.dir / "kelbapi.ini").write_text(f"[TRACE_SETTINGS]\nTrace=1\nTraceLevel=4\nTraceFile={m.dir}/api.trc\n")
        status, out, err = m.run("flash-size")
        self.assertEqual(1, status)
        self.assertIn(f"kelbapi's Init had failed: /dev/kebbapi: No such file or directory (its trace: {m.dir}/api.trc)",
                      err)
        self.assertIn("DRV_Connect returned error 8", (m.dir / "api.trc").read_text())

    def test_functions_without_a_device_fail(self):
        m = Machine(SETTINGS + "missing = kebbapi\n")
        status, out, err = m.run("functions")
        self.assertEqual(1, status)
        self.assertEqual("", out)
        self.assertIn("bioscli: functions: the BIOS services cannot be checked: kelbapi's Init failed: "
                      "/dev/kebbapi: No such file or directory", err)
        status, out, err = m.run("--json", "functions")
        self.assertEqual(1, status)
        self.assertEqual(1, json.loads(out)["error"]["exit_code"])
        # A device that works but a BIOS without any of the services is an answer.
        m = Machine(SETTINGS.replace("services = VRXBS VRXFU VRXFA VRXOD VRXNV VRXFI VRXAC VRXQD",
                                     "services = VRXBS"))
        self.assertEqual({"present": ["VRXBS"], "absent": ["VRXCC", "VRXFU", "VRXFA", "VRXOD", "VRXNV", "VRXFI",
                                                           "VRXAC", "VRXQD"]}, m.json("functions"))

    def test_sizes_the_bios_reports_are_checked_before_allocating(self):
        cases = [
            # (fault line, command, message)
            ("fault = VRXBS.0 data=2:01000010", ["flash-dump", "flash.bin"],
             "ImageInfoGet reports a flash image of 268435457 bytes, more than bioscli reads (at most 256 MiB)"),
            ("fault = VRXBS.0 data=2:FFFFFFFF", ["flash-dump", "flash.bin"],
             "ImageInfoGet reports a flash image of 4294967295 bytes, more than bioscli reads (at most 256 MiB)"),
            ("fault = VRXBS.1515736662 data=2:01000004", ["nvram-dump", "nvram.bin"],
             "NvramImageInfoGet reports an NVRAM image of 67108865 bytes, more than bioscli reads (at most 64 MiB)"),
            ("fault = VRXOD.0 data=6:01000001", ["oem-data"],
             "GetOemDataInfo reports OEM data of 16777217 bytes, more than bioscli reads (at most 16 MiB)"),
        ]
        for fault, args, message in cases:
            with self.subTest(fault=fault):
                m = Machine(SETTINGS + fault + "\n")
                status, out, err = m.run(*args)
                self.assertEqual(1, status, err)
                self.assertEqual("", out)
                self.assertIn(message, err)
                self.assertNotIn("bad_alloc", err)
                self.assertEqual([], [p.name for p in m.dir.iterdir() if p.name in ("flash.bin", "nvram.bin")])

    def test_listing_the_intervals_stops_at_the_end_of_the_list_only(self):
        cases = [
            ("fault = VRXQD.3 errno=5", 1),                           # the request for index 2 failed
            ("fault = VRXQD.3 bios_status=1 error_code=0", 1),        # the BIOS refused index 2
            ("fault = VRXQD.3 drv_status=26", 26),                    # the driver refused it
        ]
        for fault, code in cases:
            with self.subTest(fault=fault):
                m = Machine(SETTINGS + fault + "\n")
                status, out, err = m.run("power-interval")
                self.assertEqual(1, status)
                self.assertIn(f"GetDormixManageabilityIntervall failed with error code {code}", err)
        # The end of the list: the function of the index after the last is not supported.
        m = Machine()
        self.assertEqual([1, 2], [i["index"] for i in m.json("power-interval")["intervals"]])
        reads = [r["code"] for r in m.requests() if r.get("service") == "VRXQD"]
        self.assertEqual([1, 3, 5], reads)

    def test_an_absent_object(self):
        status, out, err = Machine().run("object", "1310")
        self.assertEqual(1, status)
        self.assertIn("object 1310 (smbios-131, SMBIOS OEM type 131) is not present", err)


class UsageErrors(unittest.TestCase):
    def test_usage_errors_exit_2_before_any_request(self):
        cases = [
            ([], "no command given"),
            (["frob"], 'unknown command "frob"'),
            (["token-read"], "token-read takes the arguments TOKEN (got 0)"),
            (["flash-size", "extra"], "flash-size takes no arguments (got 1)"),
            (["token-read", "0x10000"], "TOKEN must be a number from 0 to 65535, not 0x10000"),
            (["token-read", "12ab"], 'TOKEN must be a number from 0 to 65535, not "12ab"'),
            (["token-write", "0x10", "65536"], "VALUE must be a number from 0 to 65535"),
            (["flash-size", "--force"], "flash-size takes no option --force"),
            (["flash-dump", "f", "--force=yes"], "--force takes no value"),
            (["nvram-dump", "f", "--size"], "--size needs a value (BYTES)"),
            (["nvram-dump", "f", "--size", "0"], "--size must be at least 1"),
            (["nvram-dump", "f", "--size", "0x4000001"], "--size must be a number from 0 to 67108864"),
            (["nve-table", "--size", "0xFFFFFFFF"], "--size must be a number from 0 to 67108864"),
            (["nvram-dump", "f", "--media", "1", "--media", "2"], "--media given twice"),
            (["boot-order-set", "0"], "boot-order-set takes the arguments TYPE ENTRY..."),
            (["boot-order-set", "0", "1-2"], "a boot order entry is FIRST:SECOND"),
            (["boot-order-set", "0", "1:256"], "each byte of a boot order entry must be a number from 0 to 255"),
            (["boot-order-set", "0"] + ["1:1"] * 18, "a boot order holds at most 17 entries"),
            (["boot-order", "256"], "TYPE must be a number from 0 to 255"),
            (["power-interval", "0"], "INDEX counts from 1"),
            (["object", "5"], "no object has the id 5"),
            (["object", "1", "--length", "8"], "--length applies to BIOS-area tables"),
            (["object", "mp", "--length", "0"], "--length must be at least 1"),
            (["--bogus", "versions"], "unknown option --bogus"),
        ]
        m = Machine()
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = m.run(*args)
                self.assertEqual(2, status, err)
                self.assertEqual("", out)
                self.assertIn(message, err)
                self.assertIn("Try 'bioscli --help'.", err)
                status, out, err = m.run("--json", *args)
                self.assertEqual(2, status)
                self.assertEqual(2, json.loads(out)["error"]["exit_code"])
        self.assertEqual([], m.requests(), "no usage error reaches a driver")

    def test_json_is_an_option_only_where_the_parser_takes_options(self):
        m = Machine()
        cases = [
            # (arguments, exit code, JSON on standard output, message)
            (["token-read", "--", "--json"], 2, False, 'TOKEN must be a number from 0 to 65535, not "--json"'),
            (["nvram-dump", "f.bin", "--size", "--json"], 2, False, '--size must be a number from 0 to 67108864, not "--json"'),
            (["--", "--json", "versions"], 2, False, 'unknown command "--json"'),
            (["frob", "--json"], 2, True, 'unknown command "frob"'),
            (["--json", "token-read", "--", "0x10"], 0, True, ""),
        ]
        for args, code, as_json, message in cases:
            with self.subTest(args=args):
                status, out, err = m.run(*args)
                self.assertEqual(code, status, err)
                self.assertIn(message, err)
                if as_json:
                    Machine.assert_one_line(out)
                    json.loads(out)
                else:
                    self.assertEqual("", out)

    def test_json_stays_one_document_whatever_the_trace_profile_says(self):
        for trace_file in ("/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"):
            with self.subTest(trace_file=trace_file):
                m = Machine()
                profile = f"[TRACE_SETTINGS]\nTrace=1\nTraceInfo=1\nTraceLevel=40\nTraceFile={trace_file}\n"
                for name in ("kelbapi.ini", "keldata.ini"):
                    (m.dir / name).write_text(profile)
                status, out, err = m.run("--json", "versions")
                self.assertEqual(0, status, err)
                Machine.assert_one_line(out)
                self.assertEqual("1.2.0", json.loads(out)["keldata"]["library"])
                self.assertIn(f"TRACE OUTPUT ENABLED: kelbapi.ini, {trace_file}, level=40", err)
                self.assertIn(f"TRACE OUTPUT ENABLED: keldata.ini, {trace_file}, level=40", err)

    def test_help_and_version(self):
        m = Machine()
        text = m.ok("--help")
        for name in ("versions", "functions", "flash-size", "flash-dump FILE", "flash-info", "nvram-size",
                     "nvram-dump FILE", "token-info TOKEN", "token-read TOKEN", "token-write TOKEN VALUE",
                     "load-defaults", "nve-table", "boot-order [TYPE]", "boot-order-set TYPE ENTRY...", "oem-data",
                     "txt-status", "power-device", "power-interval [INDEX]", "objects", "object ID",
                     "area-dump FILE", "--json", "--force", "--media N", "--size BYTES", "--length BYTES"):
            self.assertIn("\n  " + name, text)
        self.assertIn("Usage: bioscli [--json] nvram-dump FILE [--force] [--media N] [--size BYTES]",
                      m.ok("nvram-dump", "--help"))
        self.assertRegex(m.ok("--version"), r"^bioscli \d+\.\d+\.\d+\n$")
        self.assertEqual([], m.requests())


class Dumps(unittest.TestCase):
    def test_dump_files_hold_the_machines_images(self):
        m = Machine()
        m.ok("boot-order-set", "2", "9:1")  # makes the simulator save its whole state
        cases = [
            (["flash-dump", "flash.bin"], m.saved("flash"), "Wrote the flash image (1024 bytes) to flash.bin."),
            (["nvram-dump", "media1.bin", "--media", "1", "--size", "32"], m.saved("media", "1"),
             "Wrote the NVRAM image of media 1 (32 bytes) to media1.bin."),
            (["area-dump", "area.out"], m.area, "Wrote the BIOS area 0xE0000-0xFFFFF (131072 bytes) to area.out."),
        ]
        for args, image, message in cases:
            with self.subTest(args=args):
                self.assertEqual(message + "\n", m.ok(*args))
                self.assertEqual(image, (m.dir / args[1]).read_bytes())
        self.assertEqual(bytes.fromhex("DEADBEEF"), m.saved("flash")[0x100:0x104])
        # Without --size the buffer has the NVRAM image size; media 0 fills its start.
        got = m.json("nvram-dump", "nvram.bin")
        self.assertEqual({"file": "nvram.bin", "bytes": 96,
                          "message": "Wrote the NVRAM image of media 0 (96 bytes) to nvram.bin."}, got)
        self.assertEqual(m.saved("media", "0"), (m.dir / "nvram.bin").read_bytes()[:64])
        self.assertEqual([], [p.name for p in m.dir.iterdir() if "bioscli-" in p.name], "no temporary file is left")

    def test_existing_file_is_kept_unless_forced(self):
        m = Machine()
        target = m.dir / "keep.bin"
        for make in (lambda: target.write_bytes(b"precious"), lambda: target.symlink_to(m.dir / "elsewhere")):
            with self.subTest(kind=make.__name__):
                if target.is_symlink() or target.exists():
                    target.unlink()
                make()
                status, out, err = m.run("flash-dump", "keep.bin")
                self.assertEqual(1, status)
                self.assertIn("keep.bin: the file exists; --force replaces it", err)
                self.assertFalse((m.dir / "elsewhere").exists(), "nothing is written through a link")
        target.unlink()
        target.write_bytes(b"precious")
        self.assertEqual(b"precious", target.read_bytes())
        m.ok("flash-dump", "keep.bin", "--force")
        self.assertEqual(1024, len(target.read_bytes()))

    def test_unwritable_target(self):
        m = Machine()
        status, out, err = m.run("area-dump", "no/such/folder/area.bin")
        self.assertEqual(1, status)
        self.assertIn("no/such/folder/area.bin: cannot create a file beside it", err)


class Writes(unittest.TestCase):
    """A writing command says what it changed; the next process sees it."""

    def test_token_write_boot_order_set_and_defaults(self):
        m = Machine()
        self.assertEqual("Changed token 0x0010 from 9 to 3.\n", m.ok("token-write", "0x10", "3"))
        self.assertEqual({"token": 16, "value": 3}, m.json("token-read", "16"))
        self.assertEqual({"token": 16, "old_value": 3, "value": 3, "changed": False,
                          "message": "Wrote token 0x0010: it already held 3; nothing changed."},
                         m.json("token-write", "0x10", "3"))
        self.assertEqual({"token": 49, "old_value": 0xBEEF, "value": 0xFFFF, "changed": True,
                          "message": "Changed token 0x0031 from 48879 to 65535."},
                         m.json("token-write", "0x31", "0xFFFF"))

        self.assertEqual("Changed boot order 0 from 5:0 6:1 7:2 to 7:2 5:0.\n",
                         m.ok("boot-order-set", "0", "7:2", "5:0"))
        self.assertEqual([[7, 2], [5, 0]], m.json("boot-order")["entries"])
        self.assertEqual([[9, 0]], m.json("boot-order", "2")["entries"], "the other type is untouched")

        got = m.json("load-defaults")
        self.assertEqual(0, got["parameter"])
        self.assertIn("Loaded the NVRAM defaults (parameter 0)", got["message"])
        self.assertEqual({"token": 16, "value": 9}, m.json("token-read", "0x10"))
        self.assertEqual({"token": 49, "value": 0xBEEF}, m.json("token-read", "0x31"))
        writes = [r for r in m.requests() if r.get("service") == "VRXNV" and r.get("code") in (4, 5, 17)]
        self.assertEqual([4, 4, 4, 17, 5], [r["code"] for r in writes])

    def test_refused_token_writes_change_nothing(self):
        cases = [
            (["token-write", "0x10", "16"], "token 0x0010 is 4 bits wide: 16 does not fit (0 to 15)"),
            (["token-write", "0x11", "2"], "token 0x0011 is 1 bit wide: 2 does not fit (0 to 1)"),
            (["token-write", "0x20", "1"], "token 0x0020 holds a byte string; token-write sets bit-array tokens only"),
            (["token-write", "0x99", "1"], "NvramGetTokenInfo failed with error code 1"),
        ]
        m = Machine()
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = m.run(*args)
                self.assertEqual(1, status)
                self.assertIn(message, err)
        self.assertEqual([], [r for r in m.requests() if r.get("service") == "VRXNV" and r.get("code") == 4])
        self.assertFalse(m.state.exists(), "the machine was never changed")


if __name__ == "__main__":
    unittest.main(verbosity=2)
