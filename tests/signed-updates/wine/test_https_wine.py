"""HTTPS under wine, end to end, with Debian's nginx presenting a certificate of a test
authority made by openssl: the stub's transfer (through download_probe.exe) and the update
agent's whole cycle work while the wine prefix trusts that authority, and fail with the
certificate error's reason, installing nothing, while it does not (a server whose
certificate nobody vouches for is the man in the middle)."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "agent" / "wine"))

import agentrig as rig  # noqa: E402
import httpservers  # noqa: E402
import signing  # noqa: E402
import testpackages as tp  # noqa: E402
import winharness as w  # noqa: E402

PROBE = "tests/download/download_probe.exe"


class HttpsTest(rig.AgentTest):
    work_prefix = "https_"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.certs = signing.Certificates(cls.h.work_dir("https_certificates"))
        cls.tls = cls.certs.tls()

    def probe(self, *args):
        code, output = self.h.run_capture(self.h.program(PROBE), list(args), timeout=120)
        self.assertEqual(code, 0, output)
        return w.name_values(output.encode("latin-1"))

    def test_transfer_needs_a_certificate_the_system_trusts(self):
        data = bytes(range(256)) * 100
        (self.inst.www / "file.bin").write_bytes(data)
        target = self.work / "file.bin"
        with httpservers.Nginx(self.inst.www, tls=self.tls.server) as server:
            url = server.url("file.bin")
            self.assertTrue(url.startswith("https://"))
            with self.subTest("trusted"), signing.trusted(self.h, self.tls.authority):
                r = self.probe("get", url, w.windows_path(target))
                self.assertEqual((r["error"], r["written"]), ("", "1"))
                self.assertEqual(target.read_bytes(), data)
                self.assertEqual(self.probe("size", url)["size"], str(len(data)))
            target.unlink()
            with self.subTest("not trusted"):
                r = self.probe("get", url, w.windows_path(target))
                # wine names an unknown authority 12057 (revocation not checkable), Windows
                # 12045; either way the reason is the certificate's.
                self.assertRegex(r["error"], r"^Unable to open Internet Connection: https://127\.0\.0\.1:\d+/file\.bin "
                                             r"\(TLS error 120\d\d: the server's certificate .*\)$")
                self.assertEqual((r["written"], r["received"]), ("0", "0"))
                self.assertFalse(target.exists())
                self.assertEqual(self.probe("size", url)["size"], "-1")

    def test_update_cycle_over_https(self):
        for trusted in (True, False):
            with self.subTest(trusted=trusted), self.installation(f"cycle_trusted_{trusted}") as inst:
                with httpservers.Nginx(inst.www, tls=self.tls.server) as server:
                    inst.product_program()
                    inst.start_product()
                    inst.build_agent(server.url(""), "--update-publisher", signing.PUBLISHER)
                    inst.write_original(version=1)
                    signing.sign(inst.update_package(), self.certs.a)
                    inst.write_info(server.url("").rstrip("/"))
                    if trusted:
                        with signing.trusted(self.h, self.tls.authority):
                            inst.start_agent()
                            self.assertEqual(inst.wait_log("PerformAutoUpdate() - END", timeout=120),
                                             ["PerformAutoUpdate() - END    Result=TRUE"])
                        self.assertIn(f"Download START: {server.url('').rstrip('/')}\\update.exe", inst.texts())
                        self.assertTrue(tp.Report(inst.engine_report)["cmdline"])
                        self.assertEqual(inst.original_values()["VERSIONORIGINAL"], "2")
                    else:
                        inst.start_agent()
                        inst.wait_log("GetOkToPerformAU = 0 - Error downloading .INFO file", timeout=120)
                        self.assertTrue(inst.agent_window(), "the agent still runs")
                        self.assertFalse(inst.engine_report.exists(), "nothing was installed")
                        self.assertEqual(inst.product_lines(), ["start"])
                        self.assertEqual(inst.original_values()["VERSIONORIGINAL"], "1")
                        self.assertFalse((inst.app / "update.exe").exists())


if __name__ == "__main__":
    unittest.main()
