"""A download stub that names its update publisher, under wine, end to end: the setup file
signed by the publisher (osslsigncode, certificates made by openssl for the test) runs; one
signed by another publisher, one changed after signing and an unsigned one planted next
to the stub are refused with the error box, exit code 1 and no engine, and a downloaded
one is deleted; a server's error page is named as such. wine does not enforce the chain to
a trusted root (Windows does)."""
import unittest

import httpservers
import signing
import testpackages as tp

TOKEN = "s3cret-token"


class SignedStubTest(tp.DownloadStubTest):
    work_prefix = "signed_stub_"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.certs = signing.Certificates(cls.h.work_dir("signed_stub_certificates"))

    def setup_file(self, signer=None, change=None):
        files = tp.engine_folder(self.h, self.work / "files", report=self.report, exit=8)
        package = tp.build(self.h, files, self.www / "setup.exe", "--engine", "testengine.exe", "--download",
                           "http://unused,setup.exe,1,0", "--token", TOKEN)
        if signer:
            signing.sign(package, signer)
        if change:
            change(package)
        return package

    def stub(self, url, always="1"):
        empty = self.work / "empty"
        empty.mkdir(exist_ok=True)
        return tp.build(self.h, empty, self.work / "stub" / "getsetup.exe", "--download-package", "--download",
                        f"{url},setup.exe,{always},0", "--token", TOKEN, "--update-publisher", signing.PUBLISHER)

    def test_setup_file_signed_by_the_publisher_runs(self):
        for name, signer in (("publisher", self.certs.a), ("renewed certificate", self.certs.renewed)):
            with self.subTest(name):
                if self.report.exists():
                    self.report.unlink()
                self.setup_file(signer)
                with httpservers.StaticServer(self.www) as server:
                    exe = self.stub(server.url().rstrip("/"))
                    self.assertEqual(self.h.run_stub(exe, "/hide", timeout=120), 8)
                self.assertTrue(self.report.exists(), "the engine ran")
                self.assertEqual(list(self.temp.glob("setup.exe*")), [])

    def test_setup_file_of_another_publisher_or_changed_is_refused(self):
        cases = (("another publisher", self.certs.b, None, f'other publisher: signed by "{signing.FORGER}"'),
                 ("one byte changed after signing", self.certs.a, signing.tamper, "bad digest"),
                 ("unsigned", None, None, "no Authenticode signature"))
        for name, signer, change, reason in cases:
            with self.subTest(name):
                self.setup_file(signer, change)
                with httpservers.StaticServer(self.www) as server:
                    exe = self.stub(server.url().rstrip("/"))
                    stub = self.h.start_stub(exe, "")
                    box, texts = self.h.wait_for_box("Error", "Bad Signature!", timeout=90)
                    self.assertIn(f"The setup file is not signed by {signing.PUBLISHER}, so it was not run.", texts)
                    self.assertIn(reason, texts)
                    self.h.key(box, "Return")
                    self.assertEqual(stub.wait(60), 1)
                    self.assertFalse(self.report.exists(), "no engine ran")
                    self.assertEqual(list(self.temp.glob("setup.exe*")), [], "the downloaded file is deleted")
                    # A hidden run shows no box: the same refusal is traced and ends it.
                    self.assert_hidden_run_fails(exe, reason)
                self.assertEqual(list(self.temp.glob("setup.exe*")), [], "the downloaded file is deleted")

    def test_error_page_in_place_of_the_setup_file_is_named_as_such(self):
        # A server that answers 200 with an error page, and nginx's 404, whose status fails
        # the transfer before any signature is read: neither is called a bad signature.
        (self.www / "page").mkdir()
        (self.www / "page" / "setup.exe").write_text("<html><head><title>404 Not Found</title></head></html>")
        with httpservers.StaticServer(self.www) as static, httpservers.Nginx(self.www) as nginx:
            for url, text in ((static.url("page"), "404 File Not Found..."), (nginx.url("missing"), "HTTP status 404")):
                with self.subTest(url):
                    stub = self.h.start_stub(self.stub(url), "")
                    box, texts = self.h.wait_for_box("Error", text, timeout=90)
                    self.assertNotIn("Bad Signature!", texts)
                    self.h.key(box, "Return")
                    self.assertEqual(stub.wait(60), 1)
                    self.assertEqual(list(self.temp.glob("setup.exe*")), [])

    def test_unsigned_setup_file_planted_next_to_the_stub_is_refused(self):
        # Whoever can put a file beside the stub (a downloads folder) must not get it run.
        self.setup_file()
        exe = self.stub(f"http://127.0.0.1:{httpservers.free_port()}", always="0")
        planted = exe.parent / "setup.exe"
        (self.www / "setup.exe").rename(planted)
        stub = self.h.start_stub(exe, "")
        box, texts = self.h.wait_for_box("Error", "Bad Signature!", timeout=90)
        self.assertIn("no Authenticode signature", texts)
        self.h.key(box, "Return")
        self.assertEqual(stub.wait(60), 1)
        self.assertFalse(self.report.exists())
        self.assertTrue(planted.exists(), "a file the stub did not download is not its to delete")
        self.assert_hidden_run_fails(exe, "no Authenticode signature")
        self.assertTrue(planted.exists(), "a file the stub did not download is not its to delete")

    def assert_hidden_run_fails(self, exe, traced):
        """A hidden run of the stub ends with exit code 1 and the box's text as one error
        line in its trace, without a box and without starting the engine."""
        with self.h.trace_viewer() as viewer:
            code = self.h.run_stub(exe, "/hide", timeout=120)
        errors = [line for line in viewer.lines() if " Error: " in line]
        self.assertEqual(code, 1, viewer.lines())
        self.assertEqual(len(errors), 1, viewer.lines())
        self.assertIn("Bad Signature!", errors[0])
        self.assertIn(traced, errors[0])
        self.assertFalse(self.report.exists())


if __name__ == "__main__":
    unittest.main()
