"""Path and text variables expanded on the real (wine) system by the stub's expander."""
import datetime
import sys
import unittest
from pathlib import Path

import winharness as w

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "sysquery" / "wine"))
from sysprobe import user_name  # noqa: E402

PROBE_EXE = "tests/sysquery/sysquery_probe.exe"


class VariablesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.h = w.Harness.from_environment()

    def setUp(self):
        self.work = self.h.work_dir("variables_" + self._testMethodName)

    def expand(self, text, *more):
        result = w._run(["wine", str(self.h.program(PROBE_EXE)), "expand", text, "\\", *more], self.h.env, 30,
                        cwd=str(self.work))
        lines = [l.rstrip("\r") for l in result.stdout.decode("latin-1").splitlines() if l.startswith("text=")]
        self.assertEqual(len(lines), 1, result.stdout)
        return lines[0][len("text="):]

    def test_folders_of_the_system_and_the_installation(self):
        user = user_name(self.h)
        cases = [
            ("<WinDir>win.ini", r"C:\windows\win.ini"),
            ("<Windows Directory>", r"C:\windows"),
            ("<WinSysDir>kernel32.dll", r"C:\windows\system32\kernel32.dll"),
            ("<WinSys16Dir>", r"C:\windows\system"),
            ("<WinDrive>|<WinDisk>", r"C:\|C:"),
            ("<ProgramFilesDir>x", r"C:\Program Files\x"),
            ("<FontDir>", r"C:\windows\Fonts"),
            ("<TempDir>", rf"C:\users\{user}\Temp"),
            ("<MyDocumentsDir>a.txt", rf"C:\users\{user}\Documents\a.txt"),
            ("<SrcDir>", w.windows_path(self.h.program("tests/sysquery"))),
        ]
        for text, expected in cases:
            with self.subTest(text):
                self.assertEqual(self.expand(text).lower(), expected.lower())
        self.assertEqual(self.expand("<InstallDir>\\widget.exe <InstallAuxDir>", "0", r"C:\Widget", "C:\\S", "C:\\A"),
                         r"C:\Widget\widget.exe C:\A")
        self.assertEqual(self.expand(r"C:\windows\system32\..\Fonts", "1").lower(), r"c:\windows\fonts")

    def test_names_dates_and_origin(self):
        self.h.reg_add(r"HKLM\Software\Microsoft\Windows NT\CurrentVersion", "RegisteredOwner", "Test Owner")
        self.assertEqual(self.expand("<UserName>"), "Test Owner")
        self.assertEqual(self.expand("<LoggedUserName>"), user_name(self.h))
        self.assertTrue(self.expand("<ComputerName>"))
        before = datetime.date.today()
        got = self.expand("<Date=6>|<Date=1>") + " " + self.expand("<Date=1>")
        days = [before, datetime.date.today()]
        self.assertIn(got, [f"{d:%Y-%m-%d}|<Date=1> {d:%d-%m-%y}" for d in days])
        self.assertEqual(self.expand("<OriginDir>", "0", "/OriginExe=D:\\first\\setup.exe"), r"D:\first")
        self.assertEqual(self.expand("<OriginDir>"), w.windows_path(self.h.program("tests/sysquery")))


if __name__ == "__main__":
    unittest.main()
