"""The stub's HTTP transfer against a hostile server of ours (oddserver.py on 127.0.0.1),
through download_probe.exe under wine: answers outside 2xx whose bodies are no error
pages (to the download, the priming request and the size query), bodies at the limit,
one byte over it and without end, and the side-file clean-up beside files that merely
begin with the target's name."""
import json
import unittest

import httpservers
import winharness as w
from test_download_wine import PROBE, parse

CAP = 1048576
# An update-info file that offers an update: the body of a 404 must not count as one.
OFFER = b"[NewSetup]\r\nVersionNew=99\r\nStamp=7\r\nNameOfUpdateFile=update.exe\r\n"


class HostileServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.h = w.Harness.from_environment()
        cls.probe = cls.h.program(PROBE)

    def setUp(self):
        self.work = self.h.work_dir("download_hardening_" + self._testMethodName)
        self.root = self.work / "www"
        self.root.mkdir()
        self.out = self.work / "out"
        self.out.mkdir()

    def get(self, url, target="-", *extra, timeout=60):
        args = ["get", url, w.windows_path(target) if target != "-" else "-", *extra]
        code, output = self.h.run_capture(self.probe, args, timeout=timeout)
        self.assertEqual(code, 0, output)
        return parse(output)

    def size(self, url):
        code, output = self.h.run_capture(self.probe, ["size", url])
        return parse(output)["size"], output

    def out_files(self):
        return sorted(p.name for p in self.out.iterdir())

    def test_an_answer_outside_2xx_is_a_failed_transfer_that_names_its_status(self):
        (self.root / "app.info").write_bytes(OFFER)
        package = bytes(range(256)) * 40
        (self.root / "pkg.exe").write_bytes(package)
        log = self.work / "requests.log"
        with httpservers.OddServer(self.root, log=log) as server:
            # path, target, the status the error names, the requests made
            cases = [
                ("status/404/app.info", None, 404, ["HEAD", "GET"]),
                ("status/500/app.info", None, 500, ["HEAD", "GET"]),
                ("status/404/pkg.exe", "pkg.exe", 404, ["HEAD", "GET"]),
                ("status/500/pkg.exe", "pkg.exe", 500, ["HEAD", "GET"]),
                ("status/302/pkg.exe", "pkg.exe", 302, ["HEAD", "GET"]),  # a redirect without a place
                # The priming request's answer: no GET follows.
                ("headstatus/500/pkg.exe", "pkg.exe", 500, ["HEAD"]),
                ("headstatus/404/app.info", None, 404, ["HEAD"]),
            ]
            for path, target, status, methods in cases:
                with self.subTest(path):
                    log.write_text("")
                    url = server.url(path)
                    r = self.get(url, self.out / target if target else "-")
                    self.assertEqual(r["error"], f"{url} --- HTTP status {status}")
                    self.assertEqual((r["body_bytes"], r["written"], r["received"]), ("0", "0", "0"))
                    self.assertEqual(self.out_files(), [], "no target and no side file")
                    made = [json.loads(line)["method"] for line in log.read_text().splitlines()]
                    self.assertEqual(made, methods)
            with self.subTest("the priming request may not take HEAD or want credentials"):
                # The sound answers to the transfer's own GET still count.
                r = self.get(server.url("app.info"))
                self.assertEqual((r["error"], r["body_head"]), ("", OFFER.decode().replace("\r\n", "  ")))
            for path in ("status/404/pkg.exe", "status/500/pkg.exe", "headstatus/404/pkg.exe"):
                with self.subTest(size=path):
                    size, output = self.size(server.url(path))
                    self.assertEqual(size, "-1", output)
                    self.assertIn(f"HTTP_GetFileSize=-1  {server.url(path)}", output)
            size, output = self.size(server.url("pkg.exe"))
            self.assertEqual(size, str(len(package)), output)

    def test_bodies_beyond_the_limit_and_without_end_are_refused(self):
        (self.root / "at.txt").write_bytes(b"a" * CAP)
        (self.root / "over.txt").write_bytes(b"o" * (CAP + 1))
        (self.root / "piece.txt").write_bytes(b"endless " * 1000)
        limit = ["--max-bytes", str(CAP)]
        with httpservers.OddServer(self.root) as server:
            ok = self.get(server.url("at.txt"), "-", *limit)
            self.assertEqual((ok["error"], ok["body_bytes"]), ("", str(CAP)))
            ok = self.get(server.url("nolength/at.txt"), self.out / "at.txt", *limit)
            self.assertEqual((ok["error"], ok["received"]), ("", str(CAP)))
            (self.out / "at.txt").unlink(missing_ok=True)
            for side in self.out.glob("at.txt.*"):
                side.unlink()  # no length: the side file is never renamed
            too_large = f" --- Error downloading file (more than {CAP} bytes)"
            cases = [
                ("over.txt", None),             # the announced length is over
                ("nolength/over.txt", None),    # no length: found while reading
                ("endless/piece.txt", None),    # a body without end, to memory
                ("endless/piece.txt", "x.exe"),  # and to a file
            ]
            for path, target in cases:
                with self.subTest(path=path, target=target):
                    r = self.get(server.url(path), self.out / target if target else "-", *limit, timeout=120)
                    self.assertEqual(r["error"], path.split("/")[-1] + too_large)
                    self.assertEqual((r["body_bytes"], r["written"]), ("0", "0"))
                    self.assertLessEqual(int(r["received"]), CAP)
                    self.assertEqual(self.out_files(), [], "no target and no side file")

    def test_side_file_clean_up_reaches_only_the_targets_side_files(self):
        data = bytes(range(256)) * 20
        (self.root / "app").write_bytes(data)
        keep = {"app.info": b"[NewSetup]", "app.original": b"[OriginalSetup]", "app.exe": b"MZ product",
                "app.123x": b"not digits only", "app.download": b"someone's"}
        for name, content in keep.items():
            (self.out / name).write_bytes(content)
        for stale in ("app.4294967295", "APP.7"):
            (self.out / stale).write_bytes(b"an earlier attempt")
        with httpservers.StaticServer(self.root) as server:
            r = self.get(server.url("app"), self.out / "app")
        self.assertEqual((r["error"], r["written"]), ("", "1"))
        self.assertEqual((self.out / "app").read_bytes(), data)
        self.assertEqual(sorted(self.out_files()), sorted(["app", *keep]))
        for name, content in keep.items():
            self.assertEqual((self.out / name).read_bytes(), content, name)


if __name__ == "__main__":
    unittest.main()
