"""The update agent under wine, end to end, steered and tested against bad input: the
controller's commands and the notifications in order, the agent's restart with the
transient overrides, the notice of a new version in the viewer, the test mode from a
folder (no web request), and update-info files, packages and notices that must install
nothing."""
import unittest

import agentrig as rig
import httpservers
import testpackages as tp


class ControllerTest(rig.AgentTest):
    def test_commands_notifications_and_restart_with_the_overrides(self):
        inst = self.inst
        inst.product_program()
        inst.start_product()
        with httpservers.StaticServer(inst.www) as server:
            inst.build_agent(server.url(""))
            inst.write_original(version=1, setup={"ProbeSecondsInterval": -1, "ReAskSecondsInterval": 77})
            inst.update_package()
            inst.write_info(server.url("").rstrip("/"))
            inst.start_agent()
            # No scheduled check (interval -1): the controller's check-now runs the cycle.
            with rig.Controller(self.h, ["find:20", "register", "get:4", "get:9", "set:13=600", "get:9", "get:8",
                                         "set:24=0", "set:31=0", "wait:43:0:90"],
                                self.work / "controller.txt") as ctl:
                ctl.wait_for((43, 0), timeout=90)
                lines = ctl.lines()
        notifications = ctl.notifications()
        self.assertEqual(notifications[0][0], 50)
        self.assertNotEqual(notifications[0][1], 0, "the agent's window handle")
        self.assertEqual(notifications[1:], [(51, 1125), (40, 1), (40, 2), (41, 1), (41, 2), (42, 1), (42, 2),
                                             (43, 0)])
        results = [line for line in lines if line.startswith("result")]
        self.assertEqual(results, ["result 4 1", "result 9 77", "result 13 0", "result 9 600", "result 8 -1",
                                   "result 24 0", "result 31 0"])
        self.assertEqual(rig.read_ini(inst.original)["ORIGINALSETUP"]["REASKSECONDSINTERVAL"], "600")

        # The agent renewed itself: the launcher waits 10 s, then starts a new copy with
        # the overrides (InformFinish set to 0 above) as it was told.
        overrides = "|255|255|255|255|0|255|255|255|"
        self.assertIn(f".. WinExec - {rig.w.windows_path(inst.launcher)} /_ZZ=99 /WAIT=10 /TRANSIENT={overrides}",
                      inst.texts())
        x_start = "=== START === " + rig.w.windows_path(inst.app / rig.X_AGENT)
        inst.wait_log(x_start, count=2, timeout=60)
        texts = inst.texts()
        second = [i for i, t in enumerate(texts) if t == x_start][1]
        self.assertTrue(texts[second + 1].endswith(f" /TRANSIENTx={overrides}"), texts[second + 1])
        self.assertTrue(self.h.wait_until(inst.agent_window, 20), "the new agent runs")
        self.assertEqual(inst.command("get:4"), ["result 4 2"])

        # The new agent: fetch only the update-info file, then stop on the next tick.
        with rig.Controller(self.h, ["find:20", "register", "set:32=0", "wait:40:2:30", "stop:0", "wait:43:0:30"],
                            self.work / "controller2.txt") as ctl:
            ctl.wait_for((43, 0), timeout=60)
        self.assertEqual([n[0] for n in ctl.notifications()], [50, 51, 40, 40, 43])
        self.assertTrue(self.h.wait_until(lambda: not inst.agent_window(), 20), "the agent ended")


class NoticeTest(rig.AgentTest):
    def test_notice_is_descrambled_and_shown_in_the_viewer(self):
        inst = self.inst
        with httpservers.StaticServer(inst.www) as server:
            inst.build_agent(server.url(""))
            token = rig.config_token(inst.launcher)
            notice = rig.scramble_notice(f"ignored|{token}|a|b|Version 2 is out. Get it now.", 201)
            (inst.www / "notice.txt").write_bytes(notice)
            inst.write_original(version=1)
            inst.write_info(server.url("").rstrip("/"), General={"AutoInform": 1},
                            AutoInform={"NameOfInformFile": "notice.txt", "SizeOfInformFile": len(notice),
                                        "DownloadURL_INFORM": "http://127.0.0.1:9/get"})
            inst.start_agent()
            viewer, texts = self.h.wait_for_box("New Version", "Get it now.", timeout=60)
        self.assertIn("Version 2 is out.", texts)
        self.assertNotIn(token, texts)
        self.h.key(viewer, "alt+F4")
        self.assertEqual(inst.wait_log("PerformAutoInform() - END"), ["PerformAutoInform() - END TRUE"])
        self.assertEqual(inst.original_values()["VERSIONORIGINAL"], "2")
        self.assertFalse(inst.engine_report.exists(), "a notice installs nothing")


class TestModeTest(rig.AgentTest):
    def test_test_mode_reads_the_folder_and_makes_no_web_request(self):
        # date of the registry value, folder content, expected check code, web requests made
        cases = [
            ("today", True, "GetOkToPerformAU = 6 - OK", False),
            ("today", False, "GetOkToPerformAU = 0 - Error downloading .INFO file", False),
            ("yesterday", True, "GetOkToPerformAU = 3 - New version is not higher then old version", True),
        ]
        for day, filled, code, web in cases:
            with self.subTest(day=day, filled=filled), self.installation(f"testmode_{day}_{filled}") as inst:
                folder = self.work / "testfolder"
                folder.mkdir()
                requests = self.work / "requests.log"
                with httpservers.OddServer(inst.www, log=requests) as server:
                    url = server.url("").rstrip("/")
                    inst.build_agent(url)
                    inst.write_original(version=1)
                    # The web server offers nothing new; the test folder offers version 2.
                    inst.write_info(url, VersionNew=1)
                    if filled:
                        rig.shutil.copyfile(inst.update_package(), folder / "update.exe")
                        inst.write_info(url, folder=folder)
                    self.h.reg_add(rig.AGENT_KEY, "TestMode", "1")
                    self.h.reg_add(rig.AGENT_KEY, "TestModeDate", rig.day_stamp(0 if day == "today" else 1))
                    self.h.reg_add(rig.AGENT_KEY, "TestModeURL", rig.w.windows_path(folder))
                    inst.start_agent()
                    inst.wait_log("GetOkToPerformAU = ", timeout=60)
                    if code.endswith("OK"):
                        inst.wait_log("PerformAutoUpdate() - END    Result=TRUE", timeout=60)
                self.assertIn(code, inst.texts())
                self.assertIn(f"TestMode={'TRUE' if day == 'today' else 'FALSE'}", inst.texts())
                made = requests.exists() and requests.read_text().strip() != ""
                self.assertEqual(made, web, requests.read_text() if requests.exists() else "")
                self.assertEqual(inst.engine_report.exists(), code.endswith("OK"))


class BadInputTest(rig.AgentTest):
    def check(self, expected, timeout=60):
        """Asks the running agent for a check; waits for its verdict."""
        count = sum(1 for t in self.inst.texts() if t.startswith("GetOkToPerformAU = "))
        self.inst.command("set:31=0")
        self.inst.wait_log("GetOkToPerformAU = ", count=count + 1, timeout=timeout)
        self.assertEqual([t for t in self.inst.texts() if t.startswith("GetOkToPerformAU = ")][count], expected)

    def dismiss_error(self, fragment):
        box, texts = self.h.wait_for_box("Error", fragment, timeout=60)
        self.h.key(box, "Return")
        self.assertTrue(self.h.window_gone(box))
        return texts

    def test_bad_info_files_packages_and_notices_install_nothing(self):
        inst = self.inst
        # nginx: a real server's 404 page for the missing update-info file.
        with httpservers.Nginx(inst.www) as server:
            url = server.url("").rstrip("/")
            inst.build_agent(url)
            # Stamp 3: a file without a stamp differs from the one handled last.
            inst.write_original(version=1, stamp=3, setup={"ProbeSecondsInterval": -1})
            info = inst.www / "app.info"
            info.write_bytes(b"")
            inst.start_agent()
            self.assertTrue(self.h.wait_until(inst.agent_window, 20))

            not_higher = "GetOkToPerformAU = 3 - New version is not higher then old version"
            info_cases = [
                ("empty", b"", "GetOkToPerformAU = 0 - Error downloading .INFO file"),
                ("garbage", bytes(range(256)) * 64, not_higher),
                ("one long line", b"A" * (1 << 20), not_higher),
                ("numbers out of range", rig.ini({"NewSetup": {
                    "VersionNew": 2 ** 32 + 2, "Stamp": 2 ** 40, "SizeOfUpdateFile": "99999999999999999999",
                    "DownloadURL_UPDATE": url, "NameOfUpdateFile": "update.exe"}}).encode(), not_higher),
            ]
            for name, content, verdict in info_cases:
                with self.subTest(info=name):
                    info.write_bytes(content)
                    self.check(verdict)
            with self.subTest(info="error page"):
                info.unlink()
                self.check("GetOkToPerformAU = 0 - Error downloading .INFO file")

            # A "package" that is none, and one with another token: refused and deleted.
            for stamp, name, make in [
                    (101, "not a package", lambda: (inst.www / "update.exe").write_bytes(b"MZ" + b"\0" * 5000)),
                    (102, "foreign token", lambda: inst.update_package(token="another-token"))]:
                with self.subTest(package=name):
                    make()
                    inst.write_info(url, Stamp=stamp)
                    inst.command("set:31=0")
                    self.assertIn("Bad Secret Token!", self.dismiss_error("Bad Secret Token!"))
                    inst.wait_log("ERROR: ", count=1 + (name == "foreign token"))
                    self.assertFalse((inst.app / "update.exe").exists())

            with self.subTest(notice="Scrambled=01 and nothing after"):
                (inst.www / "notice.txt").write_bytes(b"Scrambled=01")
                inst.write_info(url, Stamp=103, General={"AutoInform": 1},
                                AutoInform={"NameOfInformFile": "notice.txt", "SizeOfInformFile": 12})
                inst.command("set:31=0")
                self.dismiss_error("Bad Secret Token!")
                self.assertEqual(inst.wait_log("PerformAutoInform() - END"), ["PerformAutoInform() - END FALSE"])

            self.assertTrue(inst.agent_window(), "the agent keeps running")
        self.assertFalse(inst.engine_report.exists(), "nothing was installed")
        original = inst.original_values()
        self.assertEqual((original["VERSIONORIGINAL"], original["PROGRAMNAME"], original["PROBESECONDSINTERVAL"]),
                         ("1", "Sample Product", "-1"))


if __name__ == "__main__":
    unittest.main()
