"""The update agent under wine against a hostile update-info file, server and notice (our
oddserver.py on 127.0.0.1, its answers switched per case while the agent keeps asking
the same address): file names that reach the agent's own files, a body that names a
share, bodies beyond the limit and without end, answers outside 2xx whose bodies offer
an update, and notice links that name programs. After every case nothing outside the
agent's two settings files and its log changed, the product and the agent still run and
the agent's settings are intact."""
import shutil
import unittest
from pathlib import Path

import agentrig as rig
import httpservers

CAP = 1048576
NOT_FETCHED = "GetOkToPerformAU = 0 - Error downloading .INFO file"
NOT_HIGHER = "GetOkToPerformAU = 3 - New version is not higher then old version"
SIZE_ERROR = "GetOkToPerformAU = 5 - Download file size error"
# Written by every check: the update-info file, the time of the check, the log.
CHANGING = {"app.info", "app.original", rig.X_AGENT.replace(".exe", ".log")}
CHECK_TIME = {"PROBESECONDSLAST", "__PROBESECONDSLAST"}
UNC_HOST = "kebuncsrv"


class HostileInputTest(rig.AgentTest):
    work_prefix = "agent_hardening_"

    def setUp(self):
        super().setUp()
        self.server = httpservers.OddServer(self.inst.www, log=self.work / "requests.log").start()
        self.url = self.server.url("").rstrip("/")
        self.unc = self.h.prefix / "dosdevices" / "unc" / UNC_HOST
        shutil.rmtree(self.unc, ignore_errors=True)

    def tearDown(self):
        for stop in self.unc.rglob("product.cfg"):
            (stop.parent / "product.stop").write_text("stop\n")
        self.server.stop()
        super().tearDown()
        shutil.rmtree(self.unc, ignore_errors=True)

    # --- the installation and its checks
    def start(self, **info):
        """Product running, agent started with no scheduled checks (stamp 3 handled last),
        update-info file in the web folder."""
        inst = self.inst
        inst.product_program()
        inst.start_product()
        inst.build_agent(self.url + "/")
        inst.write_original(version=1, stamp=3, setup={"ProbeSecondsInterval": -1})
        inst.update_package()
        inst.write_info(self.url, Stamp=10, **info)
        inst.start_agent()
        self.assertTrue(self.h.wait_until(inst.agent_window, 30), "the agent runs")
        self.settings = self.settings_now()

    def settings_now(self):
        return {k: v for k, v in self.inst.original_values().items() if k not in CHECK_TIME}

    def acted_on(self, stamp):
        """The check accepted the update-info file: its stamp and the time of acceptance
        are written, nothing else."""
        now = self.inst.original_values()
        self.settings.update({"STAMP": str(stamp), "REASKSECONDSLAST": now["REASKSECONDSLAST"],
                              "__REASKSECONDSLAST": now["__REASKSECONDSLAST"]})

    def verdicts(self):
        return [t for t in self.inst.texts() if t.startswith("GetOkToPerformAU = ")]

    def check(self, timeout=90):
        """Asks the agent for a check; its verdict."""
        count = len(self.verdicts())
        self.inst.command("set:31=0")
        self.inst.wait_log("GetOkToPerformAU = ", count=count + 1, timeout=timeout)
        return self.verdicts()[count]

    def snapshot(self):
        """Every file of the test's folder but what a check writes and the test's own
        request files."""
        files = {}
        for path in sorted(self.work.rglob("*")):
            if not path.is_file() or path.name.startswith("command-") or path.name == "requests.log":
                continue
            if path.parent == self.inst.app and path.name in CHANGING:
                continue
            files[str(path.relative_to(self.work))] = path.read_bytes()
        return files

    def assert_unharmed(self, before, case):
        self.assertEqual(self.snapshot(), before, f"{case}: files changed")
        self.assertEqual(self.settings_now(), self.settings, f"{case}: the settings changed")
        self.assertEqual(self.inst.product_lines(), ["start"], f"{case}: the product was touched")
        self.assertTrue(self.inst.agent_window(), f"{case}: the agent no longer runs")
        self.assertFalse(self.inst.engine_report.exists(), f"{case}: something was installed")

    def refusal_lines(self):
        return [t for t in self.inst.texts() if t.startswith("Refused file name: ")]

    # --- the cases
    def test_file_names_from_the_info_file_never_reach_the_agents_own_files(self):
        self.start()
        offered = self.inst.www / "offered"
        offered.mkdir()
        # kind, name, the reason logged
        cases = [
            ("package", "app.info", "one of the agent's own files"),
            ("package", "APP.ORIGINAL", "one of the agent's own files"),
            ("package", "AppUpdate.exe", "one of the agent's own files"),
            ("package", "X_AppUpdate.log", "one of the agent's own files"),
            ("package", "..\\app.original", "a path, not a plain file name"),
            ("package", "app.info.", "one of the agent's own files"),
            ("notice", "app.original", "one of the agent's own files"),
            ("notice", "X_AppUpdate.exe", "one of the agent's own files"),
        ]
        for stamp, (kind, name, reason) in enumerate(cases, 20):
            with self.subTest(kind=kind, name=name):
                # The server offers a file under the name's last part, of the expected size.
                served = offered / name.split("\\")[-1].rstrip(".")
                served.write_bytes(b"not the agent's file " * 50)
                size = served.stat().st_size
                if kind == "package":
                    info = self.inst.write_info(self.url + "/offered", Stamp=stamp, NameOfUpdateFile=name,
                                                SizeOfUpdateFile=size)
                else:
                    info = self.inst.write_info(self.url + "/offered", Stamp=stamp, General={"AutoInform": 1},
                                                AutoInform={"NameOfInformFile": name, "SizeOfInformFile": size})
                before = self.snapshot()
                refused = len(self.refusal_lines())
                self.assertEqual(self.check(), SIZE_ERROR)
                self.assertEqual(self.refusal_lines()[refused:], [f"Refused file name: {name} - {reason}"])
                self.assertEqual((self.inst.app / "app.info").read_bytes(), info.read_bytes())
                self.assert_unharmed(before, name)
        requested = [line for line in (self.work / "requests.log").read_text().splitlines() if "/offered/" in line]
        self.assertEqual(requested, [], "a refused name is asked for nowhere")

    def test_a_body_that_names_a_share_is_text_not_a_file(self):
        # The share exists for wine (its UNC folder) and holds an error page: reading it
        # would make the update-info file count as not fetched.
        share = self.unc / "share"
        share.mkdir(parents=True)
        (share / "page.html").write_text("<html><head><title>404 Not Found</title></head></html>")
        (self.inst.www / "unc.txt").write_bytes(f"\\\\{UNC_HOST}\\share\\page.html".encode())
        self.start()
        self.server.rewrite({"/app.info": "/unc.txt"})
        before = self.snapshot()
        self.assertEqual(self.check(), NOT_HIGHER)
        self.assertEqual((self.inst.app / "app.info").read_bytes(), (self.inst.www / "unc.txt").read_bytes())
        self.assert_unharmed(before, "UNC body")

    def test_bodies_beyond_the_limit_or_without_end_fail_and_the_agent_goes_on(self):
        www = self.inst.www
        (www / "at.txt").write_bytes(b"A" * CAP)
        (www / "over.txt").write_bytes(b"A" * (CAP + 1))
        (www / "piece.txt").write_bytes(b"endless " * 512)
        self.start()
        token = rig.config_token(self.inst.launcher)
        cases = [
            ("/at.txt", NOT_HIGHER),
            ("/over.txt", NOT_FETCHED),
            ("/nolength/over.txt", NOT_FETCHED),
            ("/endless/piece.txt", NOT_FETCHED),
        ]
        for path, verdict in cases:
            with self.subTest(path):
                self.server.rewrite({"/app.info": path})
                before = self.snapshot()
                self.assertEqual(self.check(), verdict)
                expected = (www / path.split("/")[-1]).read_bytes() if verdict == NOT_HIGHER else b""
                self.assertEqual((self.inst.app / "app.info").read_bytes(), expected)
                self.assert_unharmed(before, path)
        with self.subTest("a notice one byte over the limit"):
            self.server.rewrite({})
            head = f"x|{token}|a|b|".encode()
            (www / "notice.txt").write_bytes(head + b"N" * (CAP + 1 - len(head)))
            self.inst.write_info(self.url, Stamp=30, General={"AutoInform": 1},
                                 AutoInform={"NameOfInformFile": "notice.txt", "SizeOfInformFile": CAP + 1})
            before = self.snapshot()
            self.assertEqual(self.check(), "GetOkToPerformAU = 6 - OK")
            self.assertEqual(self.inst.wait_log("PerformAutoInform() - END"), ["PerformAutoInform() - END FALSE"])
            self.assertFalse((self.inst.app / "notice.txt").exists())
            self.acted_on(30)
            self.assert_unharmed(before, "notice")

    def test_an_answer_outside_2xx_is_no_update_info_file_and_no_package(self):
        www = self.inst.www
        self.start()
        # A complete offer of the real update: taken from a 404 or 500, it would install.
        shutil.copyfile(self.inst.write_info(self.url, Stamp=40), www / "offer.info")
        cases = [
            ({"/app.info": "/status/404/offer.info"}, {}, NOT_FETCHED),
            ({"/app.info": "/status/500/offer.info"}, {}, NOT_FETCHED),
            ({"/app.info": "/headstatus/500/offer.info"}, {}, NOT_FETCHED),  # the priming request
            # The package's size query: the body is the real package, the status says no.
            ({}, {"DownloadURL_UPDATE": self.url + "/status/500"}, SIZE_ERROR),
            ({}, {"DownloadURL_UPDATE": self.url + "/headstatus/404"}, SIZE_ERROR),
        ]
        for stamp, (routes, info, verdict) in enumerate(cases, 41):
            with self.subTest(routes=routes, info=info):
                self.inst.write_info(self.url, Stamp=stamp, **info)
                self.server.rewrite(routes)
                before = self.snapshot()
                self.assertEqual(self.check(), verdict)
                self.assert_unharmed(before, f"{routes} {info}")
        self.server.rewrite({})

    def test_the_notice_opens_no_program_or_share(self):
        self.start()
        token = rig.config_token(self.inst.launcher)
        # A program of ours that reports when it starts, in a folder and on a share.
        local = self.work / "tool"
        remote = self.unc / "share" / "tool"
        marks = {}
        for folder in (local, remote):
            folder.mkdir(parents=True)
            shutil.copyfile(self.h.program(rig.PRODUCT_EXE), folder / "product.exe")
            marks[folder] = self.work / f"started-{len(marks)}.txt"
            (folder / "product.cfg").write_text(f"mode=normal\r\nreport={rig.w.windows_path(marks[folder])}\r\n")
        links = {local: rig.w.windows_path(local / "product.exe"), remote: f"\\\\{UNC_HOST}\\share\\tool\\product.exe"}
        # An empty notice text: the link would be opened at once, without a window.
        (self.inst.www / "notice.txt").write_bytes(f"x|{token}|a|b|".encode())
        size = (self.inst.www / "notice.txt").stat().st_size
        for stamp, (folder, link) in enumerate(links.items(), 50):
            with self.subTest(link=link):
                self.inst.write_info(self.url, Stamp=stamp, General={"AutoInform": 1},
                                     AutoInform={"NameOfInformFile": "notice.txt", "SizeOfInformFile": size,
                                                 "DownloadURL_INFORM": link})
                count = len([t for t in self.inst.texts() if t.startswith("PerformAutoInform() - END")])
                before = self.snapshot()
                self.assertEqual(self.check(), "GetOkToPerformAU = 6 - OK")
                ends = self.inst.wait_log("PerformAutoInform() - END", count=count + 1)
                self.assertEqual(ends[count], "PerformAutoInform() - END FALSE")
                self.assertIn(f"Notice link not opened: {link}", self.inst.texts())
                self.assertFalse(self.h.wait_until(marks[folder].exists, 5), "the program was started")
                # The notice itself stays beside the agent, as after every notice.
                after = {k: v for k, v in self.snapshot().items() if k != "app/notice.txt"}
                self.assertEqual(after, {k: v for k, v in before.items() if k != "app/notice.txt"})
                self.acted_on(stamp)
                self.assertEqual(self.settings_now(), self.settings)
                self.assertEqual(self.inst.product_lines(), ["start"])
                self.assertTrue(self.inst.agent_window())


if __name__ == "__main__":
    unittest.main()
