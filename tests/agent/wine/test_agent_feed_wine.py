"""The update agent under wine, taking what `pkgbuild feed` published on Python's
http.server: an update (the product ended, the package installed, the product started
again, the stamp handled) and a notice in the viewer instead of an update; then a later
feed over the first, which the agent takes too."""
import unittest

import agentrig as rig
import httpservers

# The setup installs the agent: its package names the agent and the update-info file,
# which feed holds its names to.
SETUP_OPTIONS = ("--info-file", "app.info", "--agent-name", rig.AGENT)
PRODUCT_OPTIONS = ("--running-process", "<InstallDir>product.exe", "--shutdown", "close", "--restart",
                   "--background", "--program-name", "Sample Product")


def feed_stamp(inst):
    return rig.read_ini(inst.www / "app.info")["NEWSETUP"]["STAMP"]


class FeedTest(rig.AgentTest):
    def check_now(self, count):
        """Asks the running agent for a check; waits for the count-th installation's end."""
        self.assertTrue(self.h.wait_until(self.inst.agent_window, 30), "the agent runs")
        self.inst.command("set:31=0")
        return self.inst.wait_log("PerformAutoUpdate() - END", count=count, timeout=90)

    def test_agent_installs_the_update_a_feed_offers_then_the_next_one(self):
        inst = self.inst
        with httpservers.StaticServer(inst.www) as server:
            url = server.url("").rstrip("/")
            inst.product_program()
            inst.start_product()
            inst.build_agent(server.url(""))
            # Checks only when asked, so that each feed is fetched once it is published.
            inst.write_original(version=1, setup={"ProbeSecondsInterval": -1})
            inst.update_package(options=SETUP_OPTIONS)
            printed = inst.publish_feed(url, "--version", "2", *PRODUCT_OPTIONS)
            self.assertIn("version 2", printed)
            inst.start_agent()
            self.assertEqual(self.check_now(1), ["PerformAutoUpdate() - END    Result=TRUE"])
            self.assertIn("GetOkToPerformAU = 6 - OK", inst.texts())
            self.assertEqual(inst.original_values()["VERSIONORIGINAL"], "2")
            self.assertEqual(inst.original_values()["STAMP"], feed_stamp(inst))
            self.assertTrue(self.h.wait_until(lambda: inst.product_lines().count("start") == 2, 20),
                            inst.product_lines())
            self.assertIn("close 15 255", inst.product_lines())
            self.assertTrue(inst.engine_report.exists(), "version 2 was installed")

            # Version 3 over the published feed: a later stamp, taken by the renewed agent.
            first_stamp = feed_stamp(inst)
            inst.engine_report.unlink()
            inst.update_package(options=SETUP_OPTIONS)
            inst.publish_feed(url, "--version", "3", "--previous", str(inst.www / "app.info"), *PRODUCT_OPTIONS)
            self.assertGreater(int(feed_stamp(inst)), int(first_stamp))
            inst.wait_log("=== START === " + rig.w.windows_path(inst.app / rig.X_AGENT), count=2, timeout=60)
            self.check_now(2)
        self.assertEqual(inst.texts().count("GetOkToPerformAU = 6 - OK"), 2)
        self.assertEqual(inst.original_values()["VERSIONORIGINAL"], "3")
        self.assertEqual(inst.original_values()["STAMP"], feed_stamp(inst))
        self.assertTrue(inst.engine_report.exists(), "version 3 was installed")

    def test_agent_shows_the_notice_a_feed_offers_and_installs_nothing(self):
        inst = self.inst
        text = "Version 2 is out.<P>Get it from the <B>web</B>."
        (self.work / "notice.txt").write_text(text)
        with httpservers.StaticServer(inst.www) as server:
            inst.build_agent(server.url(""))
            inst.write_original(version=1)
            inst.update_package(options=SETUP_OPTIONS)
            inst.publish_feed(server.url("").rstrip("/"), "--version", "2", "--notice", str(self.work / "notice.txt"),
                              "--inform-url", "http://127.0.0.1:9/get")
            self.assertTrue((inst.www / "update.notice").exists())
            inst.start_agent()
            viewer, texts = self.h.wait_for_box("New Version", "Get it from the", timeout=60)
        self.assertIn("Version 2 is out.", texts)
        self.assertIn("web", texts)
        self.h.key(viewer, "alt+F4")
        self.assertEqual(inst.wait_log("PerformAutoInform() - END"), ["PerformAutoInform() - END TRUE"])
        self.assertEqual(inst.original_values()["VERSIONORIGINAL"], "2")
        self.assertFalse(inst.engine_report.exists(), "a notice installs nothing")


if __name__ == "__main__":
    unittest.main()
