"""The stub runs its package end to end under wine: extraction with dates, the engine's
command line, exit code and window state, the completion atom and the shortcuts, the
engine's dialog window, the temp-space question, damaged packages, hostile record
names, appended records and the one write-error box. Errors show a box in a visible run
and end a hidden run with a trace line and exit code 1."""
import os
import time
import unittest
from pathlib import Path

import testpackages as tp
import winharness as w

TEMP = Path("drive_c/users/root/Temp")  # the prefix's temporary folder
HIGHEST_THREAD_ID = 8192  # wine hands out small thread ids, multiples of 4, reusing freed ones


class ExtractTest(tp.StubTest):
    work_prefix = "extract_"

    def engine(self, **settings):
        return tp.engine_folder(self.h, self.work / "files", report=self.report, **settings)

    def run_hidden(self, exe, args="/hide", timeout=90):
        with self.h.trace_viewer() as viewer:
            code = self.h.run_stub(exe, args, timeout=timeout)
        return code, viewer.lines()

    def test_plain_package_is_extracted_with_dates_and_runs_its_engine(self):
        files = self.engine(exit=7)
        (files / "sub" / "deep").mkdir(parents=True)
        (files / "sub" / "deep" / "notes.txt").write_text("some notes\r\n" * 100)
        (files / "big.bin").write_bytes(os.urandom(6 * 1024 * 1024))  # two records of 5 MiB and 1 MiB
        for i, name in enumerate(["sub/deep/notes.txt", "big.bin", "engine.cfg"]):
            stamp = time.mktime((2019, 3 + i, 14, 15, 9, 26, 0, 0, -1))
            os.utime(files / name, (stamp, stamp))
        exe = tp.build(self.h, files, self.work / "setup.exe", "--engine", "testengine.exe /fromrecord")

        code, trace = self.run_hidden(exe, '/hide /user=x "/name=a b"')
        self.assertEqual(code, 7, trace)
        report = tp.Report(self.report)
        folder = report["folder"]
        self.assertRegex(folder, r"^C:\\users\\root\\Temp\\SETUP_\d+\\$")
        launch = [line for line in trace if " ==== WinExec(Engine.exe) >>" in line]
        self.assertEqual(len(launch), 1, trace)
        command = launch[0].split(">>", 1)[1][:-2]
        self.assertEqual(command, report["cmdline"])
        self.assertRegex(command, "^" + "".join([
            folder.replace("\\", "\\\\"), r"testengine\.exe /hide /user=x \"/name=a b\" /fromrecord /TH_ID=_\d+ ",
            r"/OriginExe=\"", w.windows_path(exe).replace("\\", "\\\\"), r"\"$"]))
        self.assertEqual(report["show"], "0", "hidden run starts the engine hidden")
        self.assertEqual(report["atom"], "1", "the completion atom exists while the engine runs")

        big = (files / "big.bin").read_bytes()
        expected = {"testengine.exe", "engine.cfg", "sub\\deep\\notes.txt", "big.bin", "big.bin.00002"}
        self.assertEqual(set(report.files), expected)
        for name in ("sub\\deep\\notes.txt", "engine.cfg", "testengine.exe"):
            src = files / name.replace("\\", "/")
            self.assertEqual(report.files[name], (src.stat().st_size, tp.dos_date(src), tp.fnv1a(src.read_bytes())),
                             name)
        self.assertEqual(report.files["big.bin"][::2], (5 * 1024 * 1024, tp.fnv1a(big[:5 * 1024 * 1024])))
        self.assertEqual(report.files["big.bin.00002"][::2], (1024 * 1024, tp.fnv1a(big[5 * 1024 * 1024:])))
        self.assertFalse(self.h.linux_path(folder).exists(), "the working folder is removed afterwards")
        self.assertTrue(any(line.startswith("UnCompressTime: ") for line in trace), trace)

    def test_packages_of_every_compression_level_extract_intact(self):
        # pkgbuild compresses with its own deflate encoder at a chosen level; the stub inflates
        # with zlib, and must read every level's stream, stored records included.
        files = self.engine(exit=5)
        (files / "text.txt").write_text("".join(f"line {i} of a text that compresses well\r\n" for i in range(40000)))
        (files / "random.bin").write_bytes(os.urandom(256 * 1024))
        for level in (1, 6, 9, 12):
            with self.subTest(level=level):
                exe = tp.build(self.h, files, self.work / f"setup{level}.exe", "--engine", "testengine.exe",
                               "--level", str(level))
                self.report.unlink(missing_ok=True)
                code, trace = self.run_hidden(exe)
                self.assertEqual(code, 5, trace)
                report = tp.Report(self.report)
                for name in ("text.txt", "random.bin", "engine.cfg"):
                    src = files / name
                    self.assertEqual(report.files[name], (src.stat().st_size, tp.dos_date(src),
                                                          tp.fnv1a(src.read_bytes())), name)

    def test_foreground_run_starts_the_engine_shown(self):
        exe = tp.build(self.h, self.engine(exit=3), self.work / "setup.exe", "--engine", "testengine.exe")
        self.assertEqual(self.h.run_stub(exe, "", timeout=90), 3)
        self.assertEqual(tp.Report(self.report)["show"], str(1))  # SW_SHOWNORMAL

    def test_engine_that_cannot_be_started_fails_the_setup(self):
        exe = tp.build(self.h, self.engine(), self.work / "setup.exe", "--engine", "engine.cfg")
        code, trace = self.run_hidden(exe)
        self.assertEqual(code, 1, trace)
        self.assertTrue(any(" Engine not started: " in line for line in trace), trace)
        self.assertTrue(any(" Error: " in line and "Unable to start the setup program!" in line for line in trace),
                        trace)
        stub = self.h.start_stub(exe, "")
        box, _ = self.h.wait_for_box("Error", "Unable to start the setup program!", timeout=60)
        self.h.key(box, "Return")
        self.assertEqual(stub.wait(60), 1)

    def test_completion_atom_decides_whether_shortcuts_are_removed(self):
        for deletes_atom in (True, False):
            with self.subTest(deletes_atom=deletes_atom):
                work = self.h.work_dir(f"extract_atom_{deletes_atom}")
                settings = {"delete_atom": 1} if deletes_atom else {}
                files = tp.engine_folder(self.h, work / "files", report=work / "report.txt", **settings)
                exe = tp.build(self.h, files, work / "setup.exe", "--engine", "testengine.exe", "--info-file", "app.info")
                startup, check = work / "startup.lnk", work / "check.lnk"
                startup.write_text("link")
                check.write_text("link")
                (work / "app.original").write_text(
                    f"[UnInstall]\r\nStartUpLink={w.windows_path(startup)}\r\n"
                    f"CheckforNewUpdateLink={w.windows_path(check)}\r\n")
                (work / "app.info").write_text(
                    "[NewSetup]\r\nRemoveStartUpShortcut=1\r\nRemoveCheckForNewUpdateShortcut=0\r\n")
                self.assertEqual(self.h.run_stub(exe, "/hide", timeout=90), 0)
                self.assertEqual(tp.Report(work / "report.txt")["atom"], "1")
                self.assertEqual(startup.exists(), not deletes_atom)
                self.assertTrue(check.exists(), "the settings do not ask for this one")

    def test_stale_completion_atom_of_a_killed_run_does_not_hide_completion(self):
        # Global atoms outlive their process and thread ids come round again: a run killed
        # while its engine ran leaves its completion atom for the next thread with that id.
        # Stale atoms for every thread id this run may get; the engine deletes its atom once.
        engine = tp.engine_folder(self.h, self.work / "files", report=self.report, delete_atom=1)
        exe = tp.build(self.h, engine, self.work / "setup.exe", "--engine", "testengine.exe", "--info-file", "app.info")
        startup = self.work / "startup.lnk"
        startup.write_text("link")
        (self.work / "app.original").write_text(f"[UnInstall]\r\nStartUpLink={w.windows_path(startup)}\r\n")
        (self.work / "app.info").write_text("[NewSetup]\r\nRemoveStartUpShortcut=1\r\n")
        planter = engine / "testengine.exe"
        self.assertEqual(self.h.run_capture(planter, ["--stale-atoms", "add", HIGHEST_THREAD_ID])[0], 0)
        try:
            self.assertEqual(self.h.run_stub(exe, "/hide", timeout=90), 0)
            self.assertEqual(tp.Report(self.report)["atom"], "1")
            self.assertFalse(startup.exists(), "the engine's delete counts as completion")
        finally:
            self.h.run_capture(planter, ["--stale-atoms", "remove", HIGHEST_THREAD_ID])

    def test_stub_waits_for_the_engines_dialog_window(self):
        exe = tp.build(self.h, self.engine(dialog_ms=4000, exit=5), self.work / "setup.exe", "--engine",
                       "testengine.exe")
        stub = self.h.start_stub(exe, "/hide")
        try:
            self.assertTrue(self.h.wait_until(self.report.exists, timeout=60))
            dialog = self.h.find_window(name="^Test engine dialog$", timeout=20)
            time.sleep(1.5)  # the engine process has ended by now
            self.assertIsNone(stub.poll(), "the stub waits while the dialog window exists")
            self.assertTrue(self.h.window_gone(dialog, timeout=20))
            self.assertEqual(stub.wait(30), 5)
        finally:
            if stub.poll() is None:
                stub.kill()

    def test_temp_drive_notice_asks_before_extracting(self):
        exe = tp.build(self.h, self.engine(exit=4), self.work / "setup.exe", "--engine", "testengine.exe",
                       "--show-temp-notice")
        for answer, code in (("alt+n", 0), ("alt+y", 4)):
            with self.subTest(answer=answer):
                if self.report.exists():
                    self.report.unlink()
                stub = self.h.start_stub(exe, "")
                box, text = self.h.wait_for_box("Confirm", "Brisel will extract files to your Temp Drive (C:)")
                self.assertIn("Continue with Setup?", text)
                self.h.key(box, answer)
                self.assertEqual(stub.wait(90), code)
                self.assertEqual(self.report.exists(), answer == "alt+y")

    def test_limited_free_space_moves_to_an_alternative_folder(self):
        exe = tp.build(self.h, self.engine(exit=6), self.work / "setup.exe", "--engine", "testengine.exe")
        tp.set_space_required(exe, 8 * 1024 * 1024)
        with self.h.small_filesystem(self.work / "xdrive", 1024 * 1024) as small, \
                self.h.drive("X", small), \
                self.h.small_filesystem(self.h.prefix / "drive_c" / "TEMP", 4 * 1024 * 1024):
            stub = self.h.start_stub(exe, "", windows_env={"TEMP": "X:\\", "TMP": "X:\\"})
            box, text = self.h.wait_for_box("Confirm", "Limited Free Space on your Temp Drive! (C:)")
            self.assertIn("Estimated space required on your Temp drive is: \t  8.00 MB", text)
            self.h.key(box, "alt+y")
            self.assertEqual(stub.wait(90), 6)
            folder = tp.Report(self.report)["folder"]
            self.assertRegex(folder, r"^C:\\TEMP\\TEMP_\d{5,6}\\$")
            self.assertEqual(list((self.h.prefix / "drive_c" / "TEMP").iterdir()), [],
                             "the alternative folder is removed afterwards")

    def test_damaged_packages_report_bad_crc_and_start_nothing(self):
        engine = self.engine()
        engine_records = [tp.record("|testengine.exe*|0|", (engine / "testengine.exe").read_bytes()),
                          tp.record("|engine.cfg|0|", (engine / "engine.cfg").read_bytes())]
        damaged = bytearray(tp.record("|big.bin|0|", os.urandom(200_000) + b"x" * 200_000))
        damaged[-1] ^= 0x40  # the Adler-32 check
        small = self.work / "small.pkg"
        small.write_bytes(b"")
        w.append_package(small, records=[("|a.txt|0|", b"x")], checksum=777)  # a wrong checksum
        large = w.append_package(self.h.copy_stub(self.work / "large.exe"), raw_records=engine_records + [bytes(damaged)])
        for name, exe, args in (("small package", self.h.copy_stub(self.work / "setup.exe"),
                                 "/SpanDiskFName1=" + w.windows_path(small)),
                                ("damaged record", large, "")):
            with self.subTest(name, run="hidden"):
                # Nobody would answer a box: the run ends with the box's text in the trace.
                code, trace = self.run_hidden(exe, ("/hide " + args).strip())
                self.assertEqual(code, 1, trace)
                errors = [line for line in trace if " Error: " in line]
                self.assertEqual(len(errors), 1, trace)
                self.assertIn(" Error: Bad CRC!<P>This indicates that your setup file might be corrupted", errors[0])
                self.assertFalse(self.report.exists(), "no engine starts")
            with self.subTest(name, run="visible"):
                stub = self.h.start_stub(exe, args)
                box, _ = self.h.wait_for_box("Error", "Bad CRC!")
                if name == "damaged record":
                    # The working folder is named by the time half of the stub file's date.
                    folder = self.h.prefix / TEMP / f"SETUP_{tp.dos_date(exe) & 0xFFFF}"
                    self.assertEqual(sorted(p.name for p in folder.iterdir()), ["engine.cfg", "testengine.exe"],
                                     "no part of the damaged file stays")
                self.h.key(box, "Return")
                self.assertEqual(stub.wait(60), 1)
                self.assertFalse(self.report.exists(), "no engine starts")

    def test_hostile_names_are_contained_and_existing_names_appended(self):
        engine = self.engine()
        outside = self.work / "outside.txt"
        hostile = ["..\\escape.txt", "sub\\..\\..\\escape2.txt", "C:\\hostile_c.txt", w.windows_path(outside),
                   "/abs.txt", "data.txt:stream"]
        records = [tp.record("|testengine.exe*|0|", (engine / "testengine.exe").read_bytes()),
                   tp.record("|engine.cfg|0|", (engine / "engine.cfg").read_bytes(), compress=False)]
        records += [tp.record(f"|{name}|0|", b"must not be written") for name in hostile]
        records += [tp.record("|sub\\inner\\data.txt|0|", b"abc"), tp.record("|sub\\inner\\data.txt|0|", b"def",
                                                                            compress=False)]
        exe = w.append_package(self.h.copy_stub(self.work / "setup.exe"), raw_records=records)
        code, trace = self.run_hidden(exe)
        self.assertEqual(code, 0, trace)
        report = tp.Report(self.report)
        self.assertEqual(set(report.files), {"testengine.exe", "engine.cfg", "sub\\inner\\data.txt"})
        self.assertEqual(report.files["sub\\inner\\data.txt"][::2], (6, tp.fnv1a(b"abcdef")), "appended")
        self.assertFalse(outside.exists())
        self.assertFalse((self.h.prefix / "drive_c" / "hostile_c.txt").exists())
        self.assertEqual(list((self.h.prefix / TEMP).glob("escape*")), [])
        self.assertEqual(len([line for line in trace if " Refused record name: " in line]), len(hostile), trace)

    def test_first_file_that_cannot_be_written_is_reported_once(self):
        files = self.engine(exit=2)
        (files / "one.bin").write_bytes(os.urandom(400_000))
        (files / "two.bin").write_bytes(os.urandom(400_000))
        exe = tp.build(self.h, files, self.work / "setup.exe", "--engine", "testengine.exe")
        tp.set_space_required(exe, 0)
        temp = {"TEMP": "X:\\", "TMP": "X:\\"}
        with self.h.small_filesystem(self.work / "xdrive", 700 * 1024) as small, self.h.drive("X", small):
            with self.subTest(run="visible"):
                stub = self.h.start_stub(exe, "", windows_env=temp)
                box, text = self.h.wait_for_box("Error", "Unable to save Extracted File!")
                self.assertIn("Data Size: \t400000 Bytes", text)
                self.h.key(box, "Return")
                self.assertEqual(stub.wait(90), 2, "extraction goes on and the engine runs")
                self.assertEqual(self.h.window_texts("Error"), [], "one box only")
            self.report.unlink(missing_ok=True)
            with self.subTest(run="hidden"):
                with self.h.trace_viewer() as viewer:
                    code = self.h.run_stub(exe, "/hide", timeout=90, windows_env=temp)
                trace = viewer.lines()
                self.assertEqual(code, 1, "the run ends at the error")
                errors = [line for line in trace if " Error: " in line]
                self.assertEqual(len(errors), 1, trace)
                self.assertIn("<P><P>Unable to save Extracted File!<P><P>", errors[0])
                self.assertIn("Data Size: <T>400000 Bytes", errors[0])
                self.assertFalse(self.report.exists(), "no engine starts")
                self.assertEqual(list(small.iterdir()), [], "the working folder is removed")


if __name__ == "__main__":
    unittest.main()
