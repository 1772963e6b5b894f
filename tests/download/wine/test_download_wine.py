"""The stub's HTTP transfers under wine, through download_probe.exe, against real servers
on 127.0.0.1: Python's http.server, oddserver.py (no length, dropped connection, slow
body, Basic credentials on port 80) and nginx."""
import json
import os
import unittest
from pathlib import Path

import httpservers
import winharness as w

PROBE = "tests/download/download_probe.exe"


def parse(output):
    values = {}
    for line in output.splitlines():
        if "=" in line and not line[:1].isdigit():
            name, value = line.split("=", 1)
            values.setdefault(name, value.rstrip("\r"))
    return values


class DownloadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.h = w.Harness.from_environment()
        cls.probe = cls.h.program(PROBE)

    def setUp(self):
        self.work = self.h.work_dir("download_" + self._testMethodName)
        self.root = self.work / "www"
        self.root.mkdir()
        self.out = self.work / "out"
        self.out.mkdir()

    def file(self, name, size=None, data=None):
        data = data if data is not None else bytes((i * 7 + i // 251) & 0xFF for i in range(size))
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return data

    def get(self, url, target="-", *extra, timeout=60):
        args = ["get", url, w.windows_path(target) if target != "-" else "-", *extra]
        code, output = self.h.run_capture(self.probe, args, timeout=timeout)
        self.assertEqual(code, 0, output)
        return parse(output)

    def side_files(self, target):
        return sorted(p.name for p in target.parent.glob(target.name + ".*"))

    def test_file_from_http_server_reaches_the_target_in_8k_chunks(self):
        data = self.file("big.bin", 1_000_000)
        target = self.out / "big.bin"
        with httpservers.StaticServer(self.root) as server:
            r = self.get(server.url("big.bin"), target)
        self.assertEqual(r["error"], "")
        self.assertEqual((r["length"], r["received"], r["written"]), ("1000000", "1000000", "1"))
        self.assertEqual((r["progress_max"], r["steps"]), ("124", "123"))
        self.assertEqual(target.read_bytes(), data)
        self.assertEqual(self.side_files(target), [], "the side file became the target")

    def test_small_file_to_memory_in_ten_chunks(self):
        data = self.file("small.txt", data=b"0123456789" * 5)
        with httpservers.StaticServer(self.root) as server:
            r = self.get(server.url("small.txt"))
        self.assertEqual(r["error"], "")
        self.assertEqual((r["body_bytes"], r["body_head"]), ("50", data.decode()))
        self.assertEqual((r["progress_max"], r["steps"]), ("11", "10"))

    def test_new_download_removes_side_files_of_earlier_attempts(self):
        data = self.file("pkg.exe", 30_000)
        target = self.out / "pkg.exe"
        target.write_bytes(b"old")
        for stale in ("pkg.exe.123", "pkg.exe.4294967295"):
            (self.out / stale).write_bytes(b"partial")
        (self.out / "pkg.exe2.1").write_bytes(b"someone else's")
        with httpservers.StaticServer(self.root) as server:
            r = self.get(server.url("pkg.exe"), target)
        self.assertEqual((r["error"], r["written"]), ("", "1"))
        self.assertEqual(target.read_bytes(), data)
        self.assertEqual(self.side_files(target), [])
        self.assertTrue((self.out / "pkg.exe2.1").exists())

    def test_incomplete_transfers_leave_the_target_untouched(self):
        data = self.file("pkg.exe", 100_000)
        with httpservers.OddServer(self.root) as server:
            for mode, expect_received in (("nolength", len(data)), ("drop", len(data) // 2)):
                with self.subTest(mode):
                    target = self.out / f"{mode}.exe"
                    target.write_bytes(b"previous setup file")
                    r = self.get(server.url(f"{mode}/pkg.exe"), target)
                    self.assertEqual(r["written"], "0")
                    self.assertEqual(r["received"], str(expect_received))
                    self.assertEqual(target.read_bytes(), b"previous setup file")
                    sides = self.side_files(target)
                    self.assertEqual(len(sides), 1, sides)
                    self.assertEqual((self.out / sides[0]).read_bytes(), data[:expect_received])
                    if mode == "nolength":
                        self.assertEqual(r["error"], "")
                        self.assertEqual(r["length"], "4294967295")
                        self.assertEqual(r["steps"], str((len(data) + 8191) // 8192))

    def test_errors_of_the_server_and_the_connection(self):
        self.file("empty.bin", data=b"")
        closed = httpservers.free_port()
        with httpservers.StaticServer(self.root) as server:
            cases = {
                "empty": (server.url("empty.bin"), server.url("empty.bin") + " --- File Not Found !"),
                "closed port": (f"http://127.0.0.1:{closed}/a.bin",
                                f"Unable to open Internet Connection: http://127.0.0.1:{closed}/a.bin"),
            }
            for name, (url, error) in cases.items():
                with self.subTest(name):
                    self.assertEqual(self.get(url)["error"], error)

    def test_size_query_and_connection_check(self):
        self.file("a.bin", 12345)
        with httpservers.StaticServer(self.root) as static, httpservers.OddServer(self.root) as odd:
            for url, size in ((static.url("a.bin"), "12345"), (odd.url("nolength/a.bin"), "-1"),
                              (f"http://127.0.0.1:{httpservers.free_port()}/a.bin", "-1")):
                with self.subTest(url):
                    code, output = self.h.run_capture(self.probe, ["size", url])
                    self.assertEqual(parse(output)["size"], size, output)
                    self.assertIn(f"HTTP_GetFileSize={size}  {url}", output)
        code, output = self.h.run_capture(self.probe, ["connected"])
        self.assertEqual(parse(output)["connected"], "1", output)

    def test_credentials_go_to_port_80_of_the_host(self):
        data = self.file("sub/dir/setup.exe", 5000)
        log = self.work / "requests.log"
        target = self.out / "setup.exe"
        with httpservers.OddServer(self.root, port=80, log=log, user="inst", password="s3cret") as server:
            r = self.get("http://127.0.0.1/sub/dir/setup.exe", target, "--user", "inst", "--password", "s3cret")
            self.assertEqual((r["error"], r["written"]), ("", "1"))
            self.assertEqual(target.read_bytes(), data)
            wrong = self.get("http://127.0.0.1/sub/dir/setup.exe", "-", "--user", "inst", "--password", "nope")
        requests = [json.loads(line) for line in log.read_text().splitlines()]
        authorised = [q for q in requests if q["authorization"]]
        self.assertTrue(authorised, requests)
        self.assertEqual({(q["port"], q["path"]) for q in authorised}, {(80, "/sub/dir/setup.exe")})
        # Wrong credentials: the server's 401 page is no copy of the file.
        self.assertEqual((wrong["error"], wrong["body_bytes"]),
                         ("http://127.0.0.1/sub/dir/setup.exe --- HTTP status 401", "0"))

    def test_closing_the_window_aborts_after_the_current_chunk(self):
        data = self.file("slow.bin", 20_000)  # chunks of 2,000 bytes
        target = self.out / "slow.bin"
        with httpservers.OddServer(self.root, slow_piece=500, slow_delay=0.05) as server:
            r = self.get(server.url("slow/slow.bin"), target, "--close-after-steps", "3")
        self.assertEqual(r["error"], "Download Aborted")
        self.assertLessEqual(int(r["received"]), 4 * 2000)
        self.assertLess(int(r["received"]), len(data))
        self.assertEqual(r["written"], "0")
        self.assertFalse(target.exists())
        self.assertEqual(len(self.side_files(target)), 1)

    def test_download_writes_nothing_into_the_internet_cache(self):
        self.file("cached.bin", 3_000_000)
        def cache_copies():
            return [p for p in self.h.prefix.rglob("cached*") if p.is_file() and p.stat().st_size > 1_000_000]
        before = cache_copies()
        with httpservers.StaticServer(self.root) as server:
            r = self.get(server.url("cached.bin"), self.out / "cached.bin")
        self.assertEqual((r["error"], r["written"]), ("", "1"))
        self.assertEqual(cache_copies(), before)


if __name__ == "__main__":
    unittest.main()
