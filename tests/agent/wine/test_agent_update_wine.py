"""The update agent under wine, end to end: a running product, the agent built with
pkgbuild, the update-info file and the new package on Python's http.server. One full
cycle per shutdown method, the product that ignores WM_CLOSE, the product with an owned
second window, the task-list lookup on a system that reports version 6.2, and the agent
log."""
import re
import unittest

import agentrig as rig
import httpservers
import testpackages as tp


class UpdateCycleTest(rig.AgentTest):
    def test_each_shutdown_method_ends_installs_and_restarts(self):
        # method: what the product reports having received, whether it is started again
        cases = [
            ("Using WM_CLOSE", ["start", "close 15 255", "end closed"], True),
            ("Using WM_QUIT", ["start", "end quit 15"], True),
            ("Using Terminate Process", ["start"], True),
            ("Don't Shut Down", ["start"], False),
        ]
        for method, received, restarted in cases:
            with self.subTest(method=method), self.installation("cycle_" + method.split()[-1]):
                with httpservers.StaticServer(self.inst.www) as server:
                    ends = self.cycle(server, ShutDownMethod=method)
                self.assertEqual(ends, ["PerformAutoUpdate() - END    Result=TRUE"])
                engine = tp.Report(self.inst.engine_report)
                self.assertIn('/OriginalInfoFile="' + rig.w.windows_path(self.inst.app / "app.info") + '"',
                              engine["cmdline"])
                self.assertEqual(self.inst.original_values()["VERSIONORIGINAL"], "2")
                self.assertEqual(self.inst.original_values()["STAMP"], "5")
                self.assertFalse((self.inst.app / "update.exe").exists(), "the downloaded package is deleted")
                if restarted:
                    self.assertTrue(self.h.wait_until(lambda: self.inst.product_lines().count("start") == 2, 20),
                                    self.inst.product_lines())
                    self.assertEqual(self.inst.product_lines()[:len(received)], received)
                else:
                    self.h.wait_until(lambda: False, 2)
                    self.assertEqual(self.inst.product_lines(), received)
                texts = self.inst.texts()
                start = texts.index(f"Shut Down Process() - START  ({rig.w.windows_path(self.inst.product)})  "
                                    f"Method: {method}")
                self.assertEqual(texts[start + 1], "Shut Down Process() - END")

    def test_product_that_ignores_close_is_installed_over_after_a_second_and_not_restarted(self):
        with httpservers.StaticServer(self.inst.www) as server:
            self.assertEqual(self.cycle(server, mode="ignoreclose"), ["PerformAutoUpdate() - END    Result=TRUE"])
        self.assertTrue(self.inst.engine_report.exists())
        self.h.wait_until(lambda: False, 2)
        # Still the first run of the product, which got the message and lives on.
        self.assertEqual(self.inst.product_lines(), ["start", "close 15 255"])
        self.assertEqual(self.inst.original_values()["VERSIONORIGINAL"], "2")

    def test_message_box_method_asks_until_the_product_has_ended(self):
        inst = self.inst
        with httpservers.StaticServer(inst.www) as server:
            inst.product_program()
            inst.start_product()
            inst.build_agent(server.url(""))
            inst.write_original(version=1, AutoUpdate={"s15": "Please close PROG_NAME now."})
            inst.update_package()
            inst.write_info(server.url("").rstrip("/"), ShutDownMethod="Issue a Message Box")
            inst.start_agent()
            box, texts = self.h.wait_for_box("Attention", "Please close product.exe now.", timeout=60)
            # Answered while the product still runs: the box comes again.
            self.h.key(box, "Return")
            self.assertTrue(self.h.window_gone(box))
            box, _ = self.h.wait_for_box("Attention", "Please close product.exe now.", timeout=30)
            self.assertFalse(inst.engine_report.exists(), "nothing is installed while the product runs")
            inst.stop_product()
            self.assertTrue(self.h.wait_until(lambda: "end closed" in inst.product_lines(), 20))
            (inst.app / "product.stop").unlink()
            self.h.key(box, "Return")
            self.assertEqual(inst.wait_log("PerformAutoUpdate() - END"), ["PerformAutoUpdate() - END    Result=TRUE"])
        self.assertTrue(self.h.wait_until(lambda: inst.product_lines().count("start") == 2, 20), inst.product_lines())
        self.assertIn("ATTENTION", texts)

    def test_close_goes_to_the_main_window_not_to_its_owned_window(self):
        with httpservers.StaticServer(self.inst.www) as server:
            self.cycle(server, mode="owned")
        lines = self.inst.product_lines()
        self.assertIn("close 15 255", lines)
        self.assertNotIn("owned close 15 255", lines)

    def test_task_list_names_the_process_from_version_6_2_on(self):
        # The agent's copy reports Windows 8 (6.2); a task list of ours lies in its folder,
        # where the program search finds it before wine's own, which prints nothing.
        appdefaults = r"HKCU\Software\Wine\AppDefaults\X_AppUpdate.exe"
        self.h.reg_add(appdefaults, "Version", "win8")
        try:
            rig.shutil.copyfile(self.h.program(rig.TASKLIST_EXE), self.inst.app / "tasklist.exe")
            with httpservers.StaticServer(self.inst.www) as server:
                self.cycle(server, mode="owned")
        finally:
            self.h.reg_delete(appdefaults)
        calls = (self.inst.app / "tasklist.calls").read_text().splitlines()
        self.assertTrue(calls and all(re.search(r"tasklist\.exe /FO csv$", c) for c in calls), calls)
        self.assertIn("close 15 255", self.inst.product_lines())
        self.assertNotIn("owned close 15 255", self.inst.product_lines())

    def test_agent_log_lines_have_their_format_and_tell_the_story(self):
        with httpservers.StaticServer(self.inst.www) as server:
            self.cycle(server)
            url = server.url("").rstrip("/")
        self.inst.wait_log("=== EXIT === " + rig.w.windows_path(self.inst.app / rig.X_AGENT))
        log = self.inst.log_texts()  # fails on a line of another shape
        # The launcher and the running copy share the log; the copy's lines are marked.
        indents = dict((t, indent) for indent, t in log)
        self.assertEqual(indents["=== START === " + rig.w.windows_path(self.inst.launcher)], "   ")
        self.assertEqual(indents["GetOkToPerformAU = 6 - OK"], " X ")
        texts = [t for _, t in log]
        expected_in_order = [
            "=== START === " + rig.w.windows_path(self.inst.app / rig.X_AGENT),
            "TestMode=FALSE",
            f"Download START: {url}\\app.info",
            f"Download END:   {url}\\app.info",
            "GetOkToPerformAU = 6 - OK",
            f"Download START: {url}\\update.exe",
            "PerformAutoUpdate() - END    Result=TRUE",
            ".. WinExec - " + rig.w.windows_path(self.inst.app / rig.AGENT)
            + " /_ZZ=99 /WAIT=10 /TRANSIENT=" + rig.NO_OVERRIDES,
            ".. PostMessage(WM_DESTROY)",
            "=== EXIT === " + rig.w.windows_path(self.inst.app / rig.X_AGENT),
        ]
        at = 0
        for line in expected_in_order:
            self.assertIn(line, texts[at:], f"after {texts[at - 1] if at else 'the start'}")
            at = texts.index(line, at) + 1


if __name__ == "__main__":
    unittest.main()
