"""The update agent and signed updates under wine, end to end: the real agent built by
pkgbuild with and without an update publisher, new packages signed by osslsigncode with
certificates made by openssl for the test, served by Python's http.server. Installed:
no publisher and an unsigned package; the publisher's package; the publisher's renewed
certificate. Refused, with nothing installed, the product and the agent still running,
the settings intact, the download gone and the reason in the log: another publisher, no
signature, one byte changed after signing, a package hidden in the certificate table of
a program the publisher signed, and (by the token check after the signature check) the
publisher's package with a foreign token.

wine does not enforce the chain from a signer's certificate to a trusted root (Windows
does): here a self-made certificate with the publisher's name passes, so these tests show
the name rule, the digest and the order of the checks, not the chain."""
import shutil
import struct
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "agent" / "wine"))

import agentrig as rig  # noqa: E402
import httpservers  # noqa: E402
import signing  # noqa: E402
import testpackages as tp  # noqa: E402

INSTALLED = "PerformAutoUpdate() - END    Result=TRUE"


def hide_package_in_certificate_table(program, package, out):
    """The attacker's file: a program the publisher signed (no package of its own) with a
    whole package appended inside its certificate table, where no digest reaches; the
    package's header blocks are moved to where they now lie."""
    data = bytearray(Path(program).read_bytes())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    entry = pe + 24 + (96 if magic == 0x10B else 112) + 4 * 8
    table, size = struct.unpack_from("<II", data, entry)
    assert table + size == len(data), "the certificate table ends the signed program"
    start, trailer = signing.package_span(package)
    raw = Path(package).read_bytes()
    payload = bytearray(raw[start:trailer + 74])
    struct.pack_into("<I", payload, len(payload) - 74 + 4, len(data))  # Start: the blocks' new offset
    data += payload
    struct.pack_into("<I", data, entry + 4, size + len(payload))  # the table now holds it
    struct.pack_into("<I", data, table, struct.unpack_from("<I", data, table)[0] + len(payload))
    Path(out).write_bytes(bytes(data))
    return out


class SignedAgentTest(rig.AgentTest):
    work_prefix = "signed_agent_"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.certs = signing.Certificates(cls.h.work_dir("signed_agent_certificates"))

    def offer(self, inst, server, publisher, signer, change=None, token=rig.TOKEN):
        """The product runs; the agent (naming publisher, or none) and version 2 signed by
        signer (or unsigned), changed by change; the agent started."""
        inst.product_program()
        inst.start_product()
        inst.build_agent(server.url(""), *(["--update-publisher", publisher] if publisher else []))
        inst.write_original(version=1)
        package = inst.update_package(token=token)
        if signer:
            signing.sign(package, signer)
        if change:
            change(package)
        inst.write_info(server.url("").rstrip("/"))
        inst.start_agent()

    def check_refused(self, inst, reason, box_text):
        box, texts = self.h.wait_for_box("Error", box_text, timeout=90)
        self.h.key(box, "Return")
        self.assertTrue(self.h.window_gone(box))
        inst.wait_log(reason, timeout=30)
        self.assertFalse(inst.engine_report.exists(), "nothing was installed")
        self.assertEqual(inst.product_lines(), ["start"], "the product was not ended and still runs")
        self.assertTrue(inst.agent_window(), "the agent still runs")
        original = inst.original_values()
        self.assertEqual((original["VERSIONORIGINAL"], original["PROGRAMNAME"]), ("1", "Sample Product"))
        self.assertEqual(sorted(p.name for p in inst.app.glob("update.exe*")), [], "the download is gone")
        return texts

    def test_publisher_matrix(self):
        a, renewed, b = self.certs.a, self.certs.renewed, self.certs.b
        pin = signing.PUBLISHER
        refused = "PublisherCheck = 7 - Package signature refused "
        # publisher named, signer, change after signing, token, what the log says, the
        # error box of a refusal (None: installed)
        cases = [
            ("no publisher, unsigned", None, None, None, rig.TOKEN,
             "PublisherCheck: no update publisher is named; the package was not signature-checked", None),
            ("publisher, signed by it", pin, a, None, rig.TOKEN, f'PublisherCheck = OK - signed by "{pin}"', None),
            ("publisher, renewed certificate", pin, renewed, None, rig.TOKEN,
             f'PublisherCheck = OK - signed by "{pin}"', None),
            ("publisher, signed by another", pin, b, None, rig.TOKEN,
             refused + f'(other publisher: signed by "{signing.FORGER}", not by "{pin}")',
             "Package signature refused: other publisher"),
            ("publisher, unsigned", pin, None, None, rig.TOKEN, refused + "(no Authenticode signature)",
             "Package signature refused: no Authenticode signature"),
            ("publisher, one byte changed", pin, a, signing.tamper, rig.TOKEN,
             refused + "(bad digest: the file was changed after it was signed)",
             "Package signature refused: bad digest"),
            ("publisher, signed by it, foreign token", pin, a, None, "a-foreign-token", "ERROR: Bad Secret Token!",
             "Bad Secret Token!"),
        ]
        for name, publisher, signer, change, token, logged, box in cases:
            with self.subTest(name), self.installation(name.replace(",", "").replace(" ", "_")) as inst:
                with httpservers.StaticServer(inst.www) as server:
                    self.offer(inst, server, publisher, signer, change, token)
                    if box:
                        self.check_refused(inst, logged, box)
                    else:
                        self.assertEqual(inst.wait_log("PerformAutoUpdate() - END", timeout=120), [INSTALLED])
                        self.assertIn(logged, inst.texts())
                        self.assertTrue(tp.Report(inst.engine_report)["cmdline"])
                        self.assertEqual(inst.original_values()["VERSIONORIGINAL"], "2")
                if token != rig.TOKEN:
                    # The signature passed first; the token check that follows refused.
                    texts = inst.texts()
                    self.assertLess(texts.index(f'PublisherCheck = OK - signed by "{pin}"'), texts.index(logged))

    def test_package_hidden_in_a_signed_programs_certificate_table_is_refused(self):
        # The attacker holds a program the publisher signed (here the product) and the
        # token every package carries; the package goes where the signature's digest does
        # not reach. The signature is the publisher's and valid, so only where the package
        # lies gives it away.
        inst = self.inst
        with httpservers.StaticServer(inst.www) as server:
            inst.product_program()
            inst.start_product()
            inst.build_agent(server.url(""), "--update-publisher", signing.PUBLISHER)
            inst.write_original(version=1)
            signed_program = shutil.copyfile(inst.product, self.work / "signed-product.exe")
            signing.sign(signed_program, self.certs.a)
            forged = inst.update_package()
            hide_package_in_certificate_table(signed_program, forged, forged)
            inst.write_info(server.url("").rstrip("/"))
            inst.start_agent()
            self.check_refused(inst, "PublisherCheck = 7 - Package signature refused (the package lies outside the "
                               "signed part of the file)", "Package signature refused")


if __name__ == "__main__":
    unittest.main()
