"""Wine harness for the stub's tests (python3, standard library only): the running wine
environment as one object, for the test files.

The harness is three modules, all reachable through this one: wineenv.py (Xvfb, the
wineserver and the prefix, started and stopped by the CTest fixtures), windowdriving.py
(the trace viewer, the message recorder, xdotool) and packagefiles.py (packages written
byte by byte). Test files reach the running environment through
`Harness.from_environment()`.

Use in a test (see tests/startup/test_*.py):
    h = Harness.from_environment()
    work = h.work_dir("my_test")                # fresh folder for this test
    exe = h.copy_stub(work / "setup.exe")       # pkgstub.exe copy
    with h.trace_viewer() as viewer:            # ".BDebug." window writing to a file
        code = h.run_stub(exe, "/hide", timeout=10)
    lines = viewer.lines()

Functions for GUI tests: find_window(name=..., cls=...), key(window, *keys),
click(x, y), screenshot(path), window_geometry(window). Registry: reg_add, reg_query.
"""
import contextlib
import json
import os
import shutil
import signal
import subprocess
import time
from pathlib import Path

# What the test files use through this module.
from packagefiles import (FLAG_ACTIVITY_BAR, FLAG_AGENT_LOGGING, FLAG_MORE_VOLUMES,  # noqa: F401
                          FLAG_RUN_FROM_TEMP_COPY, FLAG_SHOW_TEMP_NOTICE, TRAILER_MAGIC, append_package,
                          english_language_block)
from windowdriving import MessageRecorder, TraceViewer, WindowDriving, _HelperProgram  # noqa: F401
from wineenv import (AGENT_CONTROLLER_EXE, MESSAGE_RECORDER_EXE, RAW_RUN_EXE, STATE_ENV,  # noqa: F401
                     STUB_EXE, TRACE_VIEWER_EXE, WIN_BUILD_ENV, WINDOW_TEXT_EXE, WORK_ENV, HarnessError,
                     _is_process, _run, _wait_pid_gone, _wine_env, name_values, quote_args, setup, teardown,
                     unmount_below, windows_path)


class Harness(WindowDriving):
    """The running wine environment of this test run."""

    def __init__(self, state, work_root):
        self.state = state
        self.display = state["display"]
        self.prefix = Path(state["prefix"])
        self.win_build_dir = Path(state["win_build_dir"])
        self.work_root = Path(work_root)
        self.env = _wine_env(self.prefix, self.display)

    @classmethod
    def from_environment(cls):
        state_file = os.environ.get(STATE_ENV)
        if not state_file or not Path(state_file).exists():
            raise HarnessError(f"{STATE_ENV} does not name a running wine environment (run the wine_setup fixture)")
        state = json.loads(Path(state_file).read_text())
        work = os.environ.get(WORK_ENV) or str(Path(state_file).parent / "work")
        return cls(state, work)

    # --- files and programs
    def program(self, relative):
        path = self.win_build_dir / relative
        if not path.exists():
            raise HarnessError(f"missing Windows program {path}")
        return path

    @property
    def stub_exe(self):
        return self.program(STUB_EXE)

    def linux_path(self, windows):
        """The Linux path of a "C:\\..." path (the prefix's drive C) or a "Z:\\..." path
        (the root folder): the reverse of windows_path."""
        drive, rest = windows[:3].upper(), windows[3:].replace("\\", "/")
        if drive == "C:\\":
            return self.prefix / "drive_c" / rest
        if drive == "Z:\\":
            return Path("/" + rest)
        raise HarnessError(f"no Linux path for {windows}")

    def work_dir(self, name):
        """A fresh, empty folder for one test (file systems a crashed run left mounted in
        it are unmounted first)."""
        path = self.work_root / name
        unmount_below(path)
        shutil.rmtree(path, ignore_errors=True)
        path.mkdir(parents=True)
        return path

    def copy_stub(self, target):
        target = Path(target)
        shutil.copyfile(self.stub_exe, target)
        return target

    # --- running
    def start_program(self, exe, args=(), env=None):
        """Starts a Windows program in the background; returns the Popen object."""
        return subprocess.Popen(["wine", str(exe)] + [str(a) for a in args], env=env or self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=str(self.work_root))

    def run_raw(self, command_line, timeout=20, windows_env=None, output=False):
        """Runs an exact Windows command line (program first); returns the exit code, or
        with output=True (exit code, what the program and its children wrote).
        windows_env: variables set in the program's Windows environment (e.g. TEMP, which
        wine otherwise takes from its registry)."""
        env = dict(self.env)
        env["KEB_RAW_CMDLINE"] = command_line
        if windows_env:
            env["KEB_RAW_SETENV"] = "\n".join(f"{k}={v}" for k, v in windows_env.items())
        self.work_root.mkdir(parents=True, exist_ok=True)
        result = _run(["wine", str(self.program(RAW_RUN_EXE))], env, timeout, cwd=str(self.work_root))
        return (result.returncode, result.stdout.decode("latin-1")) if output else result.returncode

    def run_capture(self, exe, args=(), timeout=60):
        """Runs a (console) Windows program with args; returns (exit code, its output as text)."""
        self.work_root.mkdir(parents=True, exist_ok=True)
        result = _run(["wine", str(exe)] + [str(a) for a in args], self.env, timeout, cwd=str(self.work_root))
        return result.returncode, result.stdout.decode("latin-1")

    def run_stub(self, exe=None, args="", timeout=20, quote_program=True, windows_env=None, output=False):
        """Runs a stub (pkgstub.exe by default) with args (a raw text or a list) under a
        time limit and returns its exit code (with output=True: and the text written to
        the standard output, the engine's included). The program is written quoted unless
        quote_program is False."""
        exe = Path(exe) if exe else self.stub_exe
        program = windows_path(exe)
        if quote_program:
            program = f'"{program}"'
        tail = quote_args(args)
        return self.run_raw(program + (" " + tail if tail else ""), timeout, windows_env, output)

    def start_stub(self, exe, args="", windows_env=None):
        """Starts a stub in the background (for tests that drive its windows); returns the
        Popen object of the launcher, whose exit code is the stub's."""
        env = dict(self.env)
        env["KEB_RAW_CMDLINE"] = f'"{windows_path(exe)}"' + (" " + quote_args(args) if args else "")
        if windows_env:
            env["KEB_RAW_SETENV"] = "\n".join(f"{k}={v}" for k, v in windows_env.items())
        self.work_root.mkdir(parents=True, exist_ok=True)
        return subprocess.Popen(["wine", str(self.program(RAW_RUN_EXE))], env=env, cwd=str(self.work_root),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop_agent(self, window_class, ticks=0, timeout=20):
        """Tells the running update agent whose main window has this class (".AutoUpdate."
        + its file name without extension) to end after `ticks` timer ticks (message
        0x463), through the agent controller, which waits up to `timeout` seconds for the
        window. A running agent otherwise runs until its window is closed."""
        out = self.work_root / f"stop-agent-{time.time_ns()}.txt"
        code, _ = self.run_capture(self.program(AGENT_CONTROLLER_EXE),
                                   [window_class, f"find:{timeout}", f"stop:{ticks}", "exit", windows_path(out),
                                    windows_path(out.with_suffix(".stop"))], timeout=timeout + 30)
        lines = out.read_text().splitlines() if out.exists() else []
        out.unlink(missing_ok=True)
        if code != 0 or lines:
            raise HarnessError(f"could not stop the agent {window_class}: {code} {lines}")

    def kill_programs_in(self, folder):
        """Ends every wine process whose program lies in folder, a Linux folder or a Windows
        path such as "C:\\users" (a test that failed half-way may leave a stub waiting in a
        box; another start of the same file would then do nothing). By process id, SIGKILL."""
        text = str(folder)
        windows = text if len(text) > 2 and text[1] == ":" else windows_path(folder)
        wanted = windows.rstrip("\\").lower() + "\\"
        for proc in Path("/proc").iterdir():
            if not proc.name.isdigit():
                continue
            try:
                cmdline = (proc / "cmdline").read_bytes().decode(errors="replace").lower()
            except OSError:
                continue
            if wanted in cmdline.replace("/", "\\"):
                try:
                    os.kill(int(proc.name), signal.SIGKILL)
                except OSError:
                    pass

    def trace_viewer(self, name="trace"):
        """A TraceViewer (use with `with`), writing to a file in the work folder."""
        self.work_root.mkdir(parents=True, exist_ok=True)
        return TraceViewer(self, self.work_root / f"{name}.txt")

    def message_recorder(self, exe_path, window_class, title="Recorder", out_file=None):
        """A MessageRecorder running a copy of msgrecorder.exe placed at exe_path (so that
        it can stand in for a program found by its file name)."""
        exe_path = Path(exe_path)
        shutil.copyfile(self.program(MESSAGE_RECORDER_EXE), exe_path)
        out = Path(out_file) if out_file else exe_path.with_suffix(".messages.txt")
        return MessageRecorder(self, exe_path, window_class, title, out)

    # --- drives and file systems
    @contextlib.contextmanager
    def drive(self, letter, folder):
        """Maps the wine drive letter (e.g. "D") to a Linux folder while the block runs;
        yields the drive's root ("D:\\")."""
        link = self.prefix / "dosdevices" / f"{letter.lower()}:"
        previous = os.readlink(link) if link.is_symlink() else None
        if link.is_symlink():
            link.unlink()
        link.symlink_to(Path(folder).resolve())
        try:
            yield f"{letter.upper()}:\\"
        finally:
            link.unlink(missing_ok=True)
            if previous is not None:
                link.symlink_to(previous)

    @contextlib.contextmanager
    def small_filesystem(self, folder, size_bytes):
        """A tmpfs of the given size mounted on folder (created when missing) while the
        block runs, for a drive that is low on free space (needs root)."""
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_bytes}", "tmpfs", str(folder)], check=True,
                       timeout=30)
        try:
            yield folder
        finally:
            subprocess.run(["umount", "-l", str(folder)], timeout=30)

    # --- registry
    def reg_delete(self, key, name=None):
        """Deletes a value (or, without a name, the key) when it exists."""
        self.work_root.mkdir(parents=True, exist_ok=True)
        args = ["wine", "reg", "delete", key] + (["/v", name] if name else []) + ["/f"]
        _run(args, self.env, 60, cwd=str(self.work_root))

    def reg_add(self, key, name, value, kind="REG_SZ"):
        self.work_root.mkdir(parents=True, exist_ok=True)
        _run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", str(value), "/f"], self.env, 60,
             cwd=str(self.work_root))

    def reg_query(self, key, name):
        """The value's data as text, or None when absent."""
        self.work_root.mkdir(parents=True, exist_ok=True)
        out = _run(["wine", "reg", "query", key, "/v", name], self.env, 60, cwd=str(self.work_root))
        for line in out.stdout.decode(errors="replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == name.lower() and parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None


@contextlib.contextmanager
def private_environment(folder, win_build_dir):
    """A wine environment of its own under folder (state, prefix, work), for programs
    outside CTest (benchmarks, the demo); stopped when the block ends."""
    folder = Path(folder)
    state_file = folder / "wine-state.json"
    try:
        state = setup(state_file, folder / "wine-prefix", win_build_dir)
        yield Harness(state, folder / "work")
    finally:
        teardown(state_file)
