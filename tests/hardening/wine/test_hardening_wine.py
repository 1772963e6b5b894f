"""The stub against hostile files, folders and programs, under wine, each case played by
the attacker: DLLs planted beside a download stub (a Downloads folder), a download stub
signed with nested signatures, the alternative extraction folder's guessable names taken
by someone else, a linked folder handed to the tree deletion, and a blank in the path of
the temporary folder that lets a planted program run. After every hostile case nothing
outside the expected folder has changed."""
import contextlib
import hashlib
import os
import shutil
import struct
import subprocess
import unittest
from pathlib import Path

import httpservers
import testpackages as tp
import winharness as w

TOKEN = "s3cret-token"
PLANTED_DLL = "tests/hardening/planted.dll"
CONTROL_EXE = "tests/hardening/wininet_user.exe"
PROBE_EXE = "tests/sysquery/sysquery_probe.exe"
NUMBERS = range(10000, 100001)  # every number the alternative extraction folder can carry


def snapshot(*paths):
    """What lies at and below the paths: path -> file size and content hash, link target,
    or "folder"."""
    seen = {}

    def note(path):
        if path.is_symlink():
            seen[str(path)] = "link to " + os.readlink(path)
        elif path.is_dir():
            seen[str(path)] = "folder"
        elif path.exists():
            seen[str(path)] = (path.stat().st_size, hashlib.sha256(path.read_bytes()).hexdigest())

    for top in map(Path, paths):
        note(top)
        for root, dirs, files in os.walk(top):
            for name in dirs + files:
                note(Path(root) / name)
    return seen


class HardeningTest(tp.StubTest):
    work_prefix = "hard_"

    def setUp(self):
        super().setUp()
        self.temp = self.h.prefix / "drive_c/users/root/Temp"

    @contextlib.contextmanager
    def native_first(self, *dlls):
        """Programs run while the block runs prefer a DLL of these names beside the
        program to wine's own, as Windows does for DLLs that are not known DLLs."""
        saved = self.h.env
        self.h.env = dict(saved, WINEDLLOVERRIDES=saved["WINEDLLOVERRIDES"] + ";" + ",".join(
            Path(d).stem for d in dlls) + "=n,b")
        try:
            yield
        finally:
            self.h.env = saved

    def plant(self, folder, *dlls):
        """Our marker DLL under each name in folder, with no marker of an earlier load."""
        for marker in Path(folder).glob("*.loaded"):
            marker.unlink()
        for dll in dlls:
            shutil.copyfile(self.h.program(PLANTED_DLL), folder / dll)

    def loaded(self, folder):
        """Marker files of planted DLLs that were loaded (any case of the name)."""
        return sorted(p.name.lower() for p in Path(folder).iterdir() if p.name.lower().endswith(".dll.loaded"))

    # ---- DLLs planted beside the program

    def download_stub(self, folder, url, *options, token=TOKEN):
        """A stub in folder that downloads setup.exe (the test engine, exit code 8, whose
        token is `token`) from url, served from work/www."""
        files = tp.engine_folder(self.h, self.work / "files", report=self.report, exit=8)
        tp.build(self.h, files, self.work / "www" / "setup.exe", "--engine", "testengine.exe", "--download",
                 "http://unused,setup.exe,1,0", "--token", token)
        empty = self.work / "empty"
        empty.mkdir(exist_ok=True)
        return tp.build(self.h, empty, folder / "getsetup.exe", "--download-package", "--download",
                        f"{url},setup.exe,1,0", "--token", TOKEN, *options)

    def test_control_program_loads_a_planted_wininet(self):
        folder = self.work / "downloads"
        folder.mkdir()
        control = folder / "wininet_user.exe"
        shutil.copyfile(self.h.program(CONTROL_EXE), control)
        self.plant(folder, "wininet.dll")
        with self.native_first("wininet.dll"):
            code, _ = self.h.run_capture(control)
        self.assertEqual(code, 0)
        self.assertEqual(self.loaded(folder), ["wininet.dll.loaded"], "the test could not see a planted DLL")
        self.assertIn("wininet_user.exe", next(folder.glob("*.loaded")).read_text())

    def test_download_stub_loads_no_planted_dll(self):
        dlls = ("wininet.dll", "riched32.dll", "shfolder.dll")
        downloads = self.work / "downloads"
        downloads.mkdir()
        (self.work / "www").mkdir()
        with httpservers.StaticServer(self.work / "www") as server:
            # A hidden run traces its errors, so the error box (a rich edit control) needs a
            # visible run.
            cases = (("download and engine", TOKEN, 8, "/hide"), ("error box", "another-token", 1, ""))
            for case, token, code, switches in cases:
                with self.subTest(case):
                    exe = self.download_stub(downloads, server.url().rstrip("/"), token=token)
                    self.plant(downloads, *dlls)
                    before = snapshot(self.temp, downloads)
                    with self.native_first(*dlls):
                        stub = self.h.start_stub(exe, switches)
                        # Until the stub ends or shows its box, or a planted DLL reports in.
                        self.h.wait_until(lambda: stub.poll() is not None or self.h.window_texts("Error") or
                                          self.loaded(downloads), timeout=120)
                        self.assertEqual(self.loaded(downloads), [], f"{case}: a planted DLL was loaded")
                        if token != TOKEN:
                            # The message box shows its text in a rich edit control.
                            box, _ = self.h.wait_for_box("Error", "Bad Secret Token!", timeout=60)
                            self.h.key(box, "Return")
                        self.assertEqual(stub.wait(60), code)
                    if token == TOKEN:
                        # WinINet, the progress bar and the engine: the real DLLs did the work.
                        self.assertIn("testengine.exe", tp.Report(self.report).files)
                    self.assertEqual(self.loaded(downloads), [], f"{case}: a planted DLL was loaded")
                    self.assertEqual(snapshot(self.temp, downloads), before,
                                     "the temporary and the download folder are as they were")

    def test_shell_folder_lookup_loads_no_planted_shfolder(self):
        folder = self.work / "downloads"
        folder.mkdir()
        probe = folder / "probe.exe"
        shutil.copyfile(self.h.program(PROBE_EXE), probe)
        self.plant(folder, "shfolder.dll")
        before = snapshot(folder)
        with self.native_first("shfolder.dll"):
            code, out = self.h.run_capture(probe, ["special", "<UserDir>"])
        self.assertEqual(code, 0)
        self.assertEqual(self.loaded(folder), [])
        self.assertIn("<UserDir>=C:\\users\\", out, "the real look-up answered")
        self.assertEqual(snapshot(folder), before)

    # ---- the agent copy of a signed download stub

    def sign_nested(self, exe, more_than):
        """Signs exe with osslsigncode and nests further signatures until more than
        `more_than` bytes follow the package's end; returns the end."""
        key, cert = self.work / "key.pem", self.work / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:4096", "-nodes", "-days", "2", "-subj",
                        "/CN=hardening-test/O=A publisher with a long name/OU=Nested signatures", "-keyout",
                        str(key), "-out", str(cert)], check=True, capture_output=True, timeout=300)
        end = struct.unpack_from("<I", exe.read_bytes(), 252)[0]
        self.assertEqual(end, exe.stat().st_size, "the package builder sets the end pointer")
        nest = []
        for _ in range(12):
            signed = exe.with_suffix(".signed")
            subprocess.run(["osslsigncode", "sign", *nest, "-certs", str(cert), "-key", str(key), "-h", "sha256",
                            "-in", str(exe), "-out", str(signed)], check=True, capture_output=True, timeout=120)
            signed.replace(exe)
            nest = ["-nest"]
            if exe.stat().st_size - end > more_than:
                return end
        self.fail("the signatures stayed short")

    def test_agent_copy_of_a_stub_with_nested_signatures_is_cut_at_the_package_end(self):
        (self.work / "www").mkdir()
        with httpservers.StaticServer(self.work / "www") as server:
            exe = self.download_stub(self.work / "stub", server.url().rstrip("/"), "--install-agent", "--agent-name",
                                     "myagent.exe")
            end = self.sign_nested(exe, 12000)
            signed = exe.read_bytes()
            before = snapshot(self.temp, exe.parent)
            self.assertEqual(self.h.run_stub(exe, "/hide", timeout=120), 8)
        self.assertEqual(snapshot(self.temp, exe.parent), before, "no copy is left anywhere else")
        agent = bytearray(signed[:end])
        agent[-5] = 1  # the trailer's IsAgent
        report = tp.Report(self.report)
        self.assertEqual(report.files["myagent.exe"][::2], (len(agent), tp.fnv1a(bytes(agent))),
                         "the copy ends at the package's end and is marked as agent")

    # ---- the alternative extraction folder

    def test_taken_alternative_folder_names_are_never_used_or_deleted(self):
        outside = self.work / "outside"
        exe = tp.build(self.h, tp.engine_folder(self.h, self.work / "files", report=self.report, exit=6),
                       self.work / "setup.exe", "--engine", "testengine.exe")
        tp.set_space_required(exe, 8 * 1024 * 1024)  # more than the temporary drive X: has
        for case in ("another user's folders", "links to a folder with files"):
            with self.subTest(case), \
                    self.h.small_filesystem(self.work / "xdrive", 2 * 1024 * 1024) as small, \
                    self.h.drive("X", small), \
                    self.h.small_filesystem(self.h.prefix / "drive_c" / "TEMP", 4 * 1024 * 1024) as c_temp:
                shutil.rmtree(outside, ignore_errors=True)
                outside.mkdir()
                (outside / "keep.txt").write_text("someone else's file")
                (outside / "sub").mkdir()
                (outside / "sub" / "keep2.txt").write_text("and another")
                # Someone took every name the stub can pick: C:\TEMP exists, so the folder is
                # C:\TEMP\TEMP_<number>.
                for n in NUMBERS:
                    taken = c_temp / f"TEMP_{n}"
                    if case.startswith("links"):
                        taken.symlink_to(outside, target_is_directory=True)
                    else:
                        taken.mkdir()
                before = snapshot(outside)
                self.report.unlink(missing_ok=True)
                code = self.h.run_stub(exe, "/hide", timeout=300, windows_env={"TEMP": "X:\\", "TMP": "X:\\"})
                self.assertEqual(code, 6)
                self.assertRegex(tp.Report(self.report)["folder"], r"^X:\\SETUP_\d+\\$",
                                 "the engine runs from the usual working folder")
                self.assertEqual(snapshot(outside), before, "nothing was changed through a link")
                self.assertEqual(os.listdir(small), [], "the working folder is removed afterwards")
                names = os.listdir(c_temp)
                self.assertEqual(len(names), len(NUMBERS), "no taken folder was deleted or added")
                if not case.startswith("links"):
                    self.assertEqual([n for n in names if os.listdir(c_temp / n)], [],
                                     "no taken folder received a file")

    # ---- the tree deletion and links

    def test_delete_tree_given_a_linked_folder_changes_nothing_behind_it(self):
        outside = self.work / "outside"
        (outside / "sub").mkdir(parents=True)
        (outside / "keep.txt").write_text("keep")
        (outside / "sub" / "keep2.txt").write_text("keep too")
        link = self.work / "SETUP_4711"
        link.symlink_to(outside, target_is_directory=True)
        before = snapshot(outside)
        # (windows_path would resolve the link.)
        code, out = self.h.run_capture(self.h.program(PROBE_EXE), ["deltree", w.windows_path(self.work) + "\\" + link.name])
        self.assertEqual(code, 0)
        self.assertIn("files=0", out, "no file was deleted through the link")
        self.assertEqual(snapshot(outside), before)

    # ---- a blank in the temporary folder's path

    def test_blank_in_the_temporary_path_runs_the_real_engine(self):
        temp = self.work / "John Smith" / "Temp"
        temp.mkdir(parents=True)
        exe = tp.build(self.h, tp.engine_folder(self.h, self.work / "files", report=self.report, exit=5),
                       self.work / "stub" / "setup.exe", "--engine", "testengine.exe /from=package")
        # Someone who can write beside "John Smith" plants "John.exe": an unquoted
        # "...\John Smith\Temp\SETUP_n\testengine.exe" would run it.
        planted_report = self.work / "planted-report.txt"
        shutil.copyfile(self.h.program(tp.ENGINE_EXE), self.work / "John.exe")
        (self.work / "engine.cfg").write_text(f"report={w.windows_path(planted_report)}\r\nexit=66\r\n")
        windows_temp = w.windows_path(temp) + "\\"
        before = snapshot(self.work / "stub")
        planted = snapshot(self.work / "John.exe", self.work / "engine.cfg")
        code = self.h.run_stub(exe, "/hide /x=1", timeout=120, windows_env={"TEMP": windows_temp, "TMP": windows_temp})
        self.assertFalse(planted_report.exists(), "the planted program ran")
        self.assertEqual(code, 5)
        report = tp.Report(self.report)
        folder = report["folder"]
        self.assertTrue(folder.startswith(windows_temp + "SETUP_"), folder)
        self.assertRegex(report["cmdline"], r'^"' + folder.replace("\\", "\\\\") +
                         r'testengine.exe" /hide /x=1 /from=package /TH_ID=_\d+ /OriginExe="')
        self.assertEqual(os.listdir(temp), [], "the working folder is removed afterwards")
        self.assertEqual(snapshot(self.work / "stub"), before)
        self.assertEqual(snapshot(self.work / "John.exe", self.work / "engine.cfg"), planted)


if __name__ == "__main__":
    unittest.main()
