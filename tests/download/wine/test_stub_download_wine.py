"""The stub that downloads its setup file first, under wine, end to end: from Python's
http.server, from a folder next to the stub, a token mismatch, nginx's 404 page, the
question before downloading, abort by closing the window, a short transfer, and the
automatic-update agent copy. A refused or failed setup file shows an error box in a
visible run; a hidden run writes the box's text to the trace and ends with exit code 1."""
import unittest

import httpservers
import testpackages as tp
import winharness as w

TOKEN = "s3cret-token"


class StubDownloadTest(tp.DownloadStubTest):
    work_prefix = "stubdl_"

    def setup_file(self, token=TOKEN, name="setup.exe"):
        """The package to download: the test engine, with a download block and token."""
        files = tp.engine_folder(self.h, self.work / "files", report=self.report, exit=8)
        return tp.build(self.h, files, self.www / name, "--engine", "testengine.exe", "--download",
                        f"http://unused,{name},1,0", "--token", token)

    def stub(self, url, always="1", *options, size=0):
        empty = self.work / "empty"
        empty.mkdir(exist_ok=True)
        return tp.build(self.h, empty, self.work / "stub" / "getsetup.exe", "--download-package", "--download",
                        f"{url},setup.exe,{always},{size}", "--token", TOKEN, *options)

    def test_setup_file_from_http_server_runs_and_is_deleted(self):
        self.setup_file()
        with httpservers.StaticServer(self.www) as server:
            exe = self.stub(server.url().rstrip("/"))
            self.assertEqual(self.h.run_stub(exe, "/hide /from=stub", timeout=120), 8)
        report = tp.Report(self.report)
        self.assertIn(" /hide /from=stub /TH_ID=_", report["cmdline"])
        self.assertIn("testengine.exe", report.files)
        self.assertEqual(list(self.temp.glob("setup.exe*")), [], "the downloaded file is deleted")

    def test_setup_file_next_to_the_stub_needs_no_download(self):
        self.setup_file()
        exe = self.stub(f"http://127.0.0.1:{httpservers.free_port()}", "0")
        (self.www / "setup.exe").rename(exe.parent / "setup.exe")
        self.assertEqual(self.h.run_stub(exe, "/hide", timeout=120), 8)
        self.assertTrue(self.report.exists())
        self.assertTrue((exe.parent / "setup.exe").exists(), "a setup file of the user's stays")

    def test_wrong_token_and_error_page_are_refused(self):
        self.setup_file(token="another-token")
        # A server that answers 200 with an error page instead of the file.
        (self.www / "page").mkdir()
        (self.www / "page" / "setup.exe").write_text("<html><head><title>404 Not Found</title></head></html>")
        with httpservers.StaticServer(self.www) as static, httpservers.Nginx(self.www) as nginx:
            status_404 = f"{nginx.url('missing')}/setup.exe --- HTTP status 404"
            cases = (("token mismatch", static.url().rstrip("/"), "Bad Secret Token!", "Bad Secret Token!"),
                     # nginx's 404: the answer's status, not its page, tells.
                     ("nginx 404", nginx.url("missing"), status_404, status_404),
                     ("error page", static.url("page"),
                      f"404 File Not Found...\\n\\nURL:  {static.url('page')}/setup.exe.",
                      f"404 File Not Found...</B><P><P>URL:  {static.url('page')}/setup.exe."))
            for name, url, text, traced in cases:
                with self.subTest(name, run="visible"):
                    stub = self.h.start_stub(self.stub(url), "")
                    box, _ = self.h.wait_for_box("Error", text, timeout=60)
                    self.h.key(box, "Return")
                    self.assertEqual(stub.wait(60), 1)
                    self.assertFalse(self.report.exists())
                with self.subTest(name, run="hidden"):
                    self.assert_hidden_run_fails(self.stub(url), traced)

    def test_failed_download_ends_a_hidden_run(self):
        self.setup_file()
        target = self.temp / "setup.exe"
        with httpservers.OddServer(self.www) as server:
            for case, url, traced in (
                    ("short transfer", server.url("drop"), "setup.exe --- Error downloading file"),
                    ("closed port", f"http://127.0.0.1:{httpservers.free_port()}",
                     "Unable to open Internet Connection: http://127.0.0.1:")):
                with self.subTest(case):
                    target.write_bytes(b"an earlier setup file")
                    self.assert_hidden_run_fails(self.stub(url), traced)
                    self.assertEqual(target.read_bytes(), b"an earlier setup file")
        target.unlink()

    def assert_hidden_run_fails(self, exe, traced):
        """A hidden run of the stub ends with exit code 1 and one error line in its trace,
        without a box and without starting the engine."""
        with self.h.trace_viewer() as viewer:
            code = self.h.run_stub(exe, "/hide", timeout=120)
        errors = [line for line in viewer.lines() if " Error: " in line]
        self.assertEqual(code, 1, viewer.lines())
        self.assertEqual(len(errors), 1, viewer.lines())
        self.assertIn(traced, errors[0])
        self.assertFalse(self.report.exists())

    def test_declined_download_question_downloads_nothing(self):
        self.setup_file()
        log = self.work / "requests.log"
        with httpservers.OddServer(self.www, log=log) as server:
            exe = self.stub(server.url().rstrip("/"), "1", "--confirm-download", size=3_300_000)
            stub = self.h.start_stub(exe, "")
            box, text = self.h.wait_for_box("Confirm", "INTERNET DOWNLOAD")
            self.assertIn("Size: 3.15 MB", text)
            self.h.key(box, "alt+n")
            self.assertEqual(stub.wait(60), 0)
        self.assertFalse(log.exists(), "no request was made")
        self.assertEqual(self.h.window_texts("Error"), [])

    def test_closing_the_window_aborts_and_a_short_transfer_touches_no_target(self):
        self.setup_file()
        target = self.temp / "setup.exe"
        with httpservers.OddServer(self.www, slow_piece=256, slow_delay=0.05) as server:
            for case, path in (("abort", "slow"), ("short transfer", "drop")):
                with self.subTest(case):
                    target.write_bytes(b"an earlier setup file")
                    for side in self.temp.glob("setup.exe.*"):
                        side.unlink()
                    stub = self.h.start_stub(self.stub(server.url(path)), "")
                    if case == "abort":
                        window = self.h.find_window(name="^Brisel Installation Suite$", timeout=60)
                        self.assertIn("Downloading File...", self.h.window_texts("Brisel Installation Suite"))
                        self.h.key(window, "alt+F4")
                        box, _ = self.h.wait_for_box("Error", "Download Aborted", timeout=60)
                    else:
                        box, _ = self.h.wait_for_box("Error", "setup.exe --- Error downloading file", timeout=60)
                    self.h.key(box, "Return")
                    self.assertEqual(stub.wait(60), 1)
                    self.assertEqual(target.read_bytes(), b"an earlier setup file")
                    self.assertEqual(len(list(self.temp.glob("setup.exe.*"))), 1, "the side file stays")
                    self.assertFalse(self.report.exists())
        target.unlink()

    def test_agent_copy_is_written_for_the_engine(self):
        self.setup_file()
        with httpservers.StaticServer(self.www) as server:
            exe = self.stub(server.url().rstrip("/"), "1", "--install-agent", "--agent-name", "myagent.exe")
            self.assertEqual(self.h.run_stub(exe, "/hide", timeout=120), 8)
        agent = bytearray(exe.read_bytes())
        agent[-5] = 1  # the trailer's IsAgent
        report = tp.Report(self.report)
        self.assertEqual(report.files["myagent.exe"][::2], (len(agent), tp.fnv1a(bytes(agent))))


if __name__ == "__main__":
    unittest.main()
