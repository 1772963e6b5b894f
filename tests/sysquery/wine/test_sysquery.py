"""System queries under wine: registry, file version, disks, folders, file writing,
deleting, the self-delete batch, the pumping wait and the system's error texts."""
import os
import subprocess
import time
import unittest

import winharness as w
from sysprobe import copy_probe, run, user_name

KEY = r"HKCU\Software\KebSysquery"
STUB_VERSION = "1.0.0.1"  # VERSIONINFO of pkgstub.exe (stub/win.cmake)


def dos_date_time(year, month, day, hour, minute, second):
    date = ((year - 1980) << 9) | (month << 5) | day
    return (date << 16) | (hour << 11) | (minute << 5) | (second // 2)


class SysqueryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.h = w.Harness.from_environment()

    def setUp(self):
        self.work = self.h.work_dir("sysquery_" + self._testMethodName)

    def probe(self, *args, **kw):
        return run(self.h, *args, **kw)

    def test_registry_values_of_every_type(self):
        long_ok = "x" * 10240            # 10,241 bytes with its NUL: the most that is read
        long_too = "y" * 10241
        for name, kind, data in [("Text", "REG_SZ", "hello  world"), ("Number", "REG_DWORD", "42"),
                                 ("Big", "REG_DWORD", "0xffffffff"), ("Multi", "REG_MULTI_SZ", r"a\0b b\0c"),
                                 ("Expand", "REG_EXPAND_SZ", r"%TEMP%\x"), ("Binary", "REG_BINARY", "4142004344"),
                                 ("LongOk", "REG_SZ", long_ok), ("LongTooLong", "REG_SZ", long_too),
                                 ("Empty", "REG_SZ", "")]:
            self.h.reg_add(KEY, name, data, kind)
        self.h.reg_add(r"HKLM\Software\KebSysquery", "Machine", "on the machine")
        reg_file = self.work / "unterminated.reg"
        reg_file.write_text('REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\KebSysquery]\r\n'
                            '"Unterminated"=hex(7):61,00,62\r\n"Short"=hex(7):61,00\r\n')
        w._run(["wine", "regedit", "/S", w.windows_path(reg_file)], self.h.env, 60, cwd=str(self.work))

        cases = [
            (KEY, "Text", "hello  world"),
            (KEY, "Number", "42"),
            (KEY, "Big", "4294967295"),
            (KEY, "Multi", "a<0>b b<0>c"),
            (KEY, "Unterminated", "a<0>b"),
            (KEY, "Short", "a"),          # two bytes: not joined, the text up to its NUL
            (KEY, "Expand", r"%TEMP%\x"),
            (KEY, "Binary", "AB"),
            (KEY, "LongOk", long_ok),
            (KEY, "LongTooLong", "<default>"),
            (KEY, "Empty", ""),
            (KEY, "Missing", "<default>"),
            (r"HKCU\Software\KebSysqueryMissing", "Text", "<default>"),
            (r"hkey_current_user\Software\KebSysquery", "TEXT", "hello  world"),
            (r"Software\KebSysquery", "Text", "hello  world"),   # no root: the current user's
            (r"HKLM\Software\KebSysquery", "Machine", "on the machine"),
            (r"HKEY_LOCAL_MACHINE\Software\KebSysquery", "Machine", "on the machine"),
            (r"HKCU\Software\KebSysquery", "Machine", "<default>"),
        ]
        for key, name, expected in cases:
            with self.subTest(key=key, name=name):
                self.assertEqual(self.probe("reg", key, name, "<default>")["value"], expected)
        # This prefix is a 32-bit Windows: the 64-bit view reads the same values.
        self.assertEqual(self.probe("reg", KEY, "Text", "<default>", "64")["value"], "hello  world")

    def test_file_version_from_versioninfo(self):
        stub = w.windows_path(self.h.stub_exe)
        for parts, expected in [(4, STUB_VERSION), (2, "1.0"), (1, "1"), (9, STUB_VERSION)]:
            self.assertEqual(self.probe("filever", stub, parts)["version"], expected)
        text = self.work / "plain.txt"
        text.write_text("no version here")
        self.assertEqual(self.probe("filever", w.windows_path(text), 4)["version"], "")
        self.assertEqual(self.probe("filever", "-", 4)["version"], "")  # the probe itself has none

    def test_free_space_and_cluster_size(self):
        drive_c = self.h.prefix / "drive_c"
        stat = os.statvfs(drive_c)
        linux_free = stat.f_bavail * stat.f_frsize
        for folder in ["C:\\", "C:\\windows", "C:\\does\\not\\exist"]:
            with self.subTest(folder=folder):
                got = self.probe("disk", folder)
                self.assertLess(abs(int(got["free"]) - linux_free), max(linux_free // 20, 256 << 20), got)
                self.assertEqual(got["cluster"], "4096")
        nowhere = self.probe("disk", "Q:\\")
        self.assertEqual((nowhere["free"], nowhere["cluster"]), ("0", "0"))

    def test_folders_have_one_or_no_trailing_backslash(self):
        got = self.probe("folders")
        for name in ["temp", "windows", "system", "own"]:
            with self.subTest(name):
                self.assertFalse(got[name].endswith("\\"), got)
                self.assertEqual(got[name + "1"], got[name] + "\\")
        self.assertEqual(got["windows"].lower(), r"c:\windows")
        self.assertEqual(got["system"].lower(), r"c:\windows\system32")
        self.assertTrue(got["temp"].lower().endswith(r"\temp"), got["temp"])
        self.assertEqual(got["own"], w.windows_path(self.h.program("tests/sysquery")))

    def test_special_folders(self):
        names = ["<UserDir>", "<DocumentsAndSettingsDir>", "<AllUsersDir>", "<UserAppDataDir>",
                 "<UserLocalAppDataDir>", "<AllUsersAppDataDir>", "<MyDocumentsDir>", "<AllUsersDocumentsDir>",
                 "<UserStartMenuDir>", "<AllUsersStartMenuDir>", "<UserStartProgramMenuDir>",
                 "<AllUsersStartProgramMenuDir>", "<UserDesktopDir>", "<AllUsersDesktopDir>"]
        got = self.probe("special", *names)
        user = user_name(self.h)
        profile = rf"c:\users\{user}".lower()
        self.assertEqual(got["<MyDocumentsDir>"].lower(), profile + r"\documents")
        self.assertEqual(got["<UserDir>"].lower(), profile)  # parent of the documents folder
        self.assertEqual(got["<DocumentsAndSettingsDir>"].lower(), r"c:\users")
        self.assertEqual(got["<UserAppDataDir>"].lower(), profile + r"\appdata\roaming")
        self.assertEqual(got["<UserLocalAppDataDir>"].lower(), profile + r"\appdata\local")
        self.assertEqual(got["<AllUsersAppDataDir>"].lower(), r"c:\programdata")
        for name in names:
            with self.subTest(name):
                value = got[name]
                self.assertTrue(value and not value.endswith("\\"), (name, value))
                # every answer names a folder that exists in the prefix
                linux = self.h.linux_path(value + "\\") if len(value) > 2 else None
                self.assertTrue(value.lower() == "c:" or linux.is_dir() or
                                any(p.name.lower() == linux.name.lower() for p in linux.parent.iterdir()),
                                (name, value))

    def test_writing_a_file_in_chunks_with_progress_and_cancel(self):
        size = 3 * 1024 * 1024
        target = self.work / "big.bin"
        stamp = dos_date_time(2020, 6, 15, 12, 34, 56)
        whole = self.probe("write", w.windows_path(target), size, 0, stamp, 0)
        self.assertEqual((whole["result"], whole["reports"], whole["written"], whole["total"], whole["order"]),
                         ("1", "12", str(size), str(size), "1"))
        data = target.read_bytes()
        self.assertEqual(len(data), size)
        self.assertEqual(data[:3] + data[-1:], b"abc" + bytes([ord("a") + (size - 1) % 26]))
        self.assertEqual(time.localtime(target.stat().st_mtime)[:6], (2020, 6, 15, 12, 34, 56))

        # Cancelled half-way: no more chunks, result false, the date is left alone.
        half = self.probe("write", w.windows_path(target), size, size // 2, stamp, 0)
        self.assertEqual((half["result"], half["reports"], half["written"]), ("0", "6", str(size // 2)))
        self.assertEqual(target.stat().st_size, size // 2)
        self.assertNotEqual(time.localtime(target.stat().st_mtime)[:3], (2020, 6, 15))

        # Over 1 MiB without a callback: written in chunks all the same; date 0 leaves the time.
        plain = self.probe("write", w.windows_path(target), size, -1, 0, 0)
        self.assertEqual((plain["result"], plain["reports"]), ("1", "0"))
        self.assertEqual(target.stat().st_size, size)
        self.assertLess(abs(target.stat().st_mtime - time.time()), 120)

    def test_append_and_truncate(self):
        target = self.work / "log.txt"
        self.assertEqual(self.probe("write", w.windows_path(target), 30, -1, 0, 1)["result"], "1")  # created
        self.assertEqual(self.probe("write", w.windows_path(target), 4, -1, 0, 1)["result"], "1")   # appended
        self.assertEqual(target.read_bytes(), b"abcdefghijklmnopqrstuvwxyzabcd" + b"abcd")
        self.assertEqual(self.probe("write", w.windows_path(target), 2, -1, 0, 0)["result"], "1")   # truncated
        self.assertEqual(target.read_bytes(), b"ab")
        self.assertEqual(self.probe("write", w.windows_path(self.work / "no" / "such" / "x"), 2, -1, 0, 0)["result"],
                         "0")

    def test_delete_tree(self):
        root = self.work / "tree"
        (root / "a" / "b").mkdir(parents=True)
        for i, path in enumerate([root / "1.txt", root / "a" / "2.txt", root / "a" / "b" / "3.txt"]):
            path.write_text(str(i))
        os.chmod(root / "a" / "2.txt", 0o444)  # read-only for Windows programs too
        got = self.probe("deltree", w.windows_path(root))
        self.assertEqual((got["result"], got["files"]), ("1", "3"))
        self.assertFalse(root.exists())
        self.assertEqual(self.probe("deltree", w.windows_path(root))["result"], "0")  # no longer there

    def test_delete_tree_never_enters_a_linked_folder(self):
        root, outside = self.work / "tree", self.work / "outside"
        root.mkdir()
        outside.mkdir()
        (root / "mine.txt").write_text("mine")
        (outside / "keep.txt").write_text("keep")
        (root / "link").symlink_to(outside, target_is_directory=True)
        self.probe("deltree", w.windows_path(root))  # wine cannot unlink the link itself: result not checked
        self.assertFalse((root / "mine.txt").exists())
        self.assertTrue((outside / "keep.txt").exists(), "a linked folder must not be entered")

    def test_delete_tree_refuses_a_drive_root(self):
        # Drive R: of the prefix maps a scratch folder, so a mistake here costs nothing.
        scratch = self.work / "drive_r"
        scratch.mkdir()
        (scratch / "file.txt").write_text("still here")
        link = self.h.prefix / "dosdevices" / "r:"
        if link.is_symlink():
            link.unlink()
        link.symlink_to(scratch)
        try:
            for root in ["R:\\", "R:", "R:\\\\"]:
                with self.subTest(root):
                    self.assertEqual(self.probe("deltree", root)["result"], "0")
                    self.assertTrue((scratch / "file.txt").exists())
        finally:
            link.unlink()

    def test_self_delete_batch_removes_the_program_and_its_folder(self):
        cases = [("quoted", "two words", "1", "0", False), ("short names", "short", "1", "1", False),
                 ("file only", "keep me", "0", "0", True)]
        for what, folder_name, remove_folder, short_names, folder_stays in cases:
            with self.subTest(what):
                folder = self.work / folder_name
                exe = copy_probe(self.h, folder / "copied.exe")
                self.assertEqual(run(self.h, "selfdelete", remove_folder, short_names, exe=exe)["result"], "1")
                self.assertTrue(self.h.wait_until(lambda: not exe.exists(), 20), f"{what}: program still there")
                if folder_stays:
                    self.assertTrue(folder.is_dir())
                else:
                    self.assertTrue(self.h.wait_until(lambda: not folder.exists(), 20), f"{what}: folder still there")
                temp_batch = self.h.linux_path(self.probe("folders")["temp1"] + "_DEL_ME_.BAT")
                self.assertTrue(self.h.wait_until(lambda: not temp_batch.exists(), 20), "the batch removes itself")

    def test_wait_keeps_window_messages_flowing(self):
        got = self.probe("wait", 500, 0)
        self.assertGreaterEqual(int(got["elapsed"]), 500)
        self.assertGreater(int(got["ticks"]), 10, "timer messages were not dispatched during the wait")
        self.assertEqual(got["quit"], "1", "the quit message must stay for the main loop")
        short = self.probe("wait", 0, 0)
        self.assertLess(int(short["elapsed"]), 50)

    def test_system_error_text(self):
        self.assertEqual(self.probe("error", 2)["text"], "File not found")
        self.assertEqual(self.probe("error", 5)["text"], "Access denied")
        self.assertEqual(self.probe("error", 0x2FFFFFFF)["text"],
                         'Error Reading "SysUtils.SysErrorMessage(GetLastError)"')

    def test_eject_only_for_cd_drives(self):
        self.assertEqual(self.probe("eject", "C:\\setup.exe")["result"], "0")
        self.assertEqual(self.probe("eject", "")["result"], "0")

    def test_run_time_folders_from_app_paths(self):
        key = r"HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\agent.exe"
        self.h.reg_add(key, "RunTimeDir_03", r"C:\runtime three")
        for name in ["agent.exe", "X_agent.exe"]:  # the running agent reads its launcher's entry
            exe = copy_probe(self.h, self.work / name)
            self.assertEqual(run(self.h, "runtime", 3, exe=exe)["folder"], r"C:\runtime three")
        # A missing entry is reported in an error box and gives an empty folder.
        exe = self.work / "agent.exe"
        out = self.work / "runtime5.txt"
        with open(out, "wb") as sink:
            proc = subprocess.Popen(["wine", str(exe), "runtime", "5"], env=self.h.env, stdout=sink,
                                    stderr=subprocess.DEVNULL, cwd=str(self.work))
            try:
                box = self.h.find_window(name="^Error$", timeout=20)
                self.h.key(box, "Return")
                proc.wait(20)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        lines = [line.strip() for line in out.read_text(errors="replace").splitlines()]
        self.assertEqual([line for line in lines if line.startswith("folder=")], ["folder="])

    def test_windows_version_name(self):
        got = self.probe("version")
        self.assertEqual((got["version"], got["name"], got["bit"], got["nt"]), ("6.1", "7", "1024", "1"))
        self.assertEqual((got["servicepack"], got["build"]), ("Service Pack 1", "7601"))
        exe = copy_probe(self.h, self.work / "xp_probe.exe")
        self.h.reg_add(r"HKCU\Software\Wine\AppDefaults\xp_probe.exe", "Version", "winxp")
        xp = run(self.h, "version", exe=exe)
        self.assertEqual((xp["version"], xp["name"], xp["bit"]), ("5.1", "XP", "32"))


if __name__ == "__main__":
    unittest.main()
