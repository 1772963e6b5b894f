"""Packages split over three volumes under wine: volumes that are present, the
"ForcePrompt" registry value, disks changed in a drive (a wine drive letter mapped to
one folder per disk) with the stub running from its temporary copy, and a cancelled
disk prompt. A hidden run asks for no disk: it takes the volumes that are there, and a
missing one ends it with the prompt's text in the trace and exit code 1."""
import os
import shutil
import unittest

import testpackages as tp
import winharness as w

SPAN_KEY = r"HKCU\Software\Varnholt\Brisel\SpanDisk"


class VolumeTest(tp.StubTest):
    work_prefix = "volumes_"

    def tearDown(self):
        super().tearDown()
        self.h.kill_programs_in("C:\\users\\root\\Temp")  # the temporary copy of the stub

    def setUp(self):
        super().setUp()
        files = tp.engine_folder(self.h, self.work / "files", report=self.report, exit=9)
        self.data = {}
        for name in ("a.bin", "b.bin", "c.bin"):
            self.data[name] = os.urandom(350_000)
            (files / name).write_bytes(self.data[name])
        self.files = files

    def build(self, folder, *options):
        folder.mkdir(parents=True, exist_ok=True)
        exe = tp.build(self.h, self.files, folder / "setup.exe", "--engine", "testengine.exe", "--volume-size",
                       "600000", *options)
        volumes = sorted(p.name for p in folder.iterdir())
        self.assertEqual(volumes, ["setup.exe", "setup.exe.002", "setup.exe.003"])
        return exe

    def assert_engine_found_every_file(self):
        report = tp.Report(self.report)
        for name, data in self.data.items():
            self.assertEqual(report.files[name][::2], (len(data), tp.fnv1a(data)), name)
        return report

    def answer_prompts(self, disks, before_answer=lambda n: None):
        for number in disks:
            box, _ = self.h.wait_for_box("Attention", f"DISK #{number}", timeout=120)
            before_answer(number)
            self.h.key(box, "Return")

    def test_present_volumes_need_no_prompt_unless_the_registry_forces_it(self):
        exe = self.build(self.work / "disk")
        self.assertEqual(self.h.run_stub(exe, "/hide", timeout=120), 9)
        self.assert_engine_found_every_file()

        self.report.unlink()
        self.h.reg_add(SPAN_KEY, "ForcePrompt", "1")
        try:
            with self.subTest(run="visible"):
                stub = self.h.start_stub(exe, "")
                self.answer_prompts([2, 3])
                self.assertEqual(stub.wait(120), 9)
                self.assert_engine_found_every_file()
            self.report.unlink(missing_ok=True)
            with self.subTest(run="hidden"):
                # Nobody answers a prompt: the present volumes are taken as they are.
                with self.h.trace_viewer() as viewer:
                    self.assertEqual(self.h.run_stub(exe, "/hide", timeout=120), 9)
                self.assertEqual([line for line in viewer.lines() if " Error: " in line], [])
                self.assert_engine_found_every_file()
        finally:
            self.h.reg_delete(SPAN_KEY, "ForcePrompt")

    def test_disks_changed_in_a_drive_while_the_temporary_copy_runs(self):
        disks = [self.work / f"disk{n}" for n in (1, 2, 3)]
        exe = self.build(disks[0], "--run-from-temp-copy")
        # Disk 1 holds the stub and the first volume under the name its copy asks for.
        shutil.copyfile(exe, disks[0] / "setup.exe.001")
        for n in (2, 3):
            disks[n - 1].mkdir(exist_ok=True)
            (disks[0] / f"setup.exe.00{n}").rename(disks[n - 1] / f"setup.exe.00{n}")
        # The drive plays a CD drive: the stub on it starts its copy in the temporary
        # folder and ends; the copy asks for each further disk.
        link = self.h.prefix / "dosdevices" / "d:"

        def change_disk(number):
            link.unlink()
            link.symlink_to(disks[number - 1])

        with self.subTest(run="hidden"), self.h.drive("D", disks[0]), self.h.trace_viewer() as viewer:
            # The copy cannot ask for disk 2: it ends with the prompt's text in its trace.
            self.assertEqual(self.h.run_raw('"D:\\setup.exe" /hide', timeout=60), 0)
            error = viewer.wait_for(" Error: ", timeout=120)
            self.assertIn("Please insert <B>DISK #2</B> and press OK to continue", error)
            self.assertEqual(self.h.window_texts("Attention"), [], "no prompt")
            self.assertFalse(self.report.exists(), "no engine starts")
            # The copy ends and its batch removes it and the working folder, which the
            # visible run makes again.
            self.assertTrue(self.h.wait_until(
                lambda: any("STUB END" in line and "SpanCdLvl=2" in line for line in viewer.lines()), timeout=60))
            working = self.h.prefix / "drive_c/users/root/Temp" / f"SETUP_{tp.dos_date(exe) & 0xFFFF}"
            self.h.wait_until(lambda: not working.exists(), timeout=60)
        self.h.kill_programs_in("C:\\users\\root\\Temp")  # whatever is left of the copy

        with self.subTest(run="visible"), self.h.drive("D", disks[0]):
            self.assertEqual(self.h.run_raw('"D:\\setup.exe"', timeout=60), 0)
            self.answer_prompts([2, 3], change_disk)
            self.assertTrue(self.h.wait_until(self.report.exists, timeout=120))
            report = self.assert_engine_found_every_file()
            command = report["cmdline"]
            self.assertNotIn("/SpanCdLvl=", command)
            self.assertNotIn("/SpanDiskFName1=", command)
            self.assertIn('/OriginExe="D:\\setup.exe"', command)
            self.assertEqual(command.count("/OriginExe="), 1)

    def test_cancelled_disk_prompt_starts_nothing(self):
        exe = self.build(self.work / "disk")
        (self.work / "disk" / "setup.exe.002").unlink()
        with self.subTest(run="visible"):
            stub = self.h.start_stub(exe, "")
            box, _ = self.h.wait_for_box("Attention", "DISK #2", timeout=120)
            self.h.key(box, "Escape")
            self.assertEqual(stub.wait(60), 0)
            self.assertFalse(self.report.exists())
            self.assertEqual(self.h.window_texts("Error"), [], "no further message")
        with self.subTest(run="hidden"):
            with self.h.trace_viewer() as viewer:
                self.assertEqual(self.h.run_stub(exe, "/hide", timeout=120), 1)
            errors = [line for line in viewer.lines() if " Error: " in line]
            self.assertEqual(len(errors), 1, viewer.lines())
            self.assertIn("Please insert <B>DISK #2</B> and press OK to continue", errors[0])
            self.assertFalse(self.report.exists())


if __name__ == "__main__":
    unittest.main()
