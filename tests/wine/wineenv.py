"""The wine environment of a test run (python3, standard library only): one Xvfb display,
one persistent wineserver and one private WINEPREFIX, started by `setup` and stopped by
`teardown` (the CTest fixtures wine_setup and wine_cleanup do both), by process id; and
the small helpers for paths and command lines every wine test needs.

Command line (used by the CTest fixtures):
    python3 wineenv.py setup STATE_FILE PREFIX_DIR WIN_BUILD_DIR
    python3 wineenv.py teardown STATE_FILE
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

STATE_ENV = "KEB_WINE_STATE"
WIN_BUILD_ENV = "KEB_WIN_BUILD_DIR"
WORK_ENV = "KEB_WINE_WORK"

# Programs of the Windows build (relative to the Windows build folder).
STUB_EXE = "stub/pkgstub.exe"
TRACE_VIEWER_EXE = "tests/wine/traceviewer.exe"
MESSAGE_RECORDER_EXE = "tests/wine/msgrecorder.exe"
RAW_RUN_EXE = "tests/wine/rawrun.exe"
WINDOW_TEXT_EXE = "tests/wine/windowtext.exe"
AGENT_CONTROLLER_EXE = "tests/agent/agentctl.exe"


class HarnessError(RuntimeError):
    pass


# ---------------------------------------------------------------------------------------
# set-up and teardown

def _wine_env(prefix, display):
    env = dict(os.environ)
    for proxy in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"):
        env.pop(proxy, None)
    env.update({
        "WINEPREFIX": str(prefix),
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "WINEARCH": "win32",
        "DISPLAY": display,
    })
    return env


def _start_xvfb():
    """Starts Xvfb on the first free display from :100 on; returns (display, pid)."""
    first = 100 + (os.getpid() % 50)
    for number in list(range(first, 200)) + list(range(100, first)):
        if Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists():
            continue
        proc = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.time() + 5
        while time.time() < deadline:
            if proc.poll() is not None:
                break  # display taken meanwhile: try the next one
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                return f":{number}", proc.pid
            time.sleep(0.02)
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    raise HarnessError("no free X display for Xvfb")


def _run(cmd, env, timeout, cwd=None):
    """Runs a command and collects its output through a file: wine programs may leave
    background processes (services, devices) behind that inherit the output handle, so
    a pipe would never reach its end."""
    with tempfile.TemporaryFile() as out:
        proc = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            raise
        out.seek(0)
        return subprocess.CompletedProcess(cmd, proc.returncode, out.read(), None)


def unmount_below(folder):
    """Unmounts every file system mounted on or below folder (deepest first)."""
    folder = str(Path(folder).resolve())
    try:
        mounts = [line.split()[1] for line in Path("/proc/mounts").read_text().splitlines()]
    except OSError:
        return
    for point in sorted((m for m in mounts if m == folder or m.startswith(folder + "/")), key=len, reverse=True):
        subprocess.run(["umount", "-l", point], timeout=30)


def setup(state_file, prefix_dir, win_build_dir):
    """Starts Xvfb and a persistent wineserver and prepares the prefix (once)."""
    state_file = Path(state_file)
    if state_file.exists():
        teardown(state_file)  # a previous run that was not torn down
    prefix = Path(prefix_dir).resolve()
    unmount_below(prefix)  # file systems a crashed test left on the prefix's drives
    for link in (prefix / "dosdevices").glob("?:"):
        if link.name not in ("c:", "z:") and link.is_symlink():
            link.unlink()  # a drive a crashed test mapped
    prefix.parent.mkdir(parents=True, exist_ok=True)
    display, xvfb_pid = _start_xvfb()
    env = _wine_env(prefix, display)
    prefix.mkdir(parents=True, exist_ok=True)
    server = subprocess.Popen(["wineserver", "-f", "-p"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    state = {"display": display, "xvfb_pid": xvfb_pid, "wineserver_pid": server.pid,
             "prefix": str(prefix), "win_build_dir": str(Path(win_build_dir).resolve())}
    state_file.parent.mkdir(parents=True, exist_ok=True)
    state_file.write_text(json.dumps(state, indent=1))

    ready = prefix / ".keb-prefix-ready"
    if not ready.exists():
        neutral = tempfile.mkdtemp(prefix="keb-wine-")  # no reg.exe of ours in the way
        try:
            result = _run(["wineboot", "-i"], env, 180, cwd=neutral)
            if result.returncode != 0:
                raise HarnessError("wineboot failed: " + result.stdout.decode(errors="replace")[-2000:])
            fonts = prefix / "drive_c/windows/Fonts"
            fonts.mkdir(parents=True, exist_ok=True)
            for font in Path("/usr/share/wine/fonts").glob("*"):
                link = fonts / font.name
                if not link.exists():
                    link.symlink_to(font)
            _run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f"],
                 env, 60, cwd=neutral)
        finally:
            shutil.rmtree(neutral, ignore_errors=True)
        ready.write_text("ok\n")
    return state


def _wait_pid_gone(pid, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return True
        try:  # reap it when it is our child
            if os.waitpid(pid, os.WNOHANG)[0] == pid:
                return True
        except ChildProcessError:
            pass
        time.sleep(0.05)
    return False


def _is_process(pid, name):
    try:
        return name in Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace")
    except OSError:
        return False


def teardown(state_file):
    """Stops the wineserver (which ends every wine process of the prefix) and Xvfb."""
    state_file = Path(state_file)
    if not state_file.exists():
        return
    state = json.loads(state_file.read_text())
    env = _wine_env(state["prefix"], state["display"])
    pid = state.get("wineserver_pid")
    if pid and _is_process(pid, "wineserver"):
        try:
            _run(["wineserver", "-k"], env, 30)
        except subprocess.TimeoutExpired:
            pass
        if not _wait_pid_gone(pid, 10) and _is_process(pid, "wineserver"):
            os.kill(pid, signal.SIGKILL)
    pid = state.get("xvfb_pid")
    if pid and _is_process(pid, "Xvfb"):
        os.kill(pid, signal.SIGTERM)
        if not _wait_pid_gone(pid, 5) and _is_process(pid, "Xvfb"):
            os.kill(pid, signal.SIGKILL)
    state_file.unlink()


# ---------------------------------------------------------------------------------------
# paths and command lines

def windows_path(path):
    """Linux path -> the path wine programs see (drive Z: maps the root folder)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def name_values(output):
    """The "name=value" lines a probe program printed (bytes) as {name: value}; a later
    line of the same name wins."""
    values = {}
    for line in output.decode("latin-1").splitlines():
        if "=" in line:
            name, value = line.split("=", 1)
            values[name] = value.rstrip("\r")
    return values


def quote_args(args):
    """Arguments joined for a Windows command line; a text with blanks is quoted."""
    if isinstance(args, str):
        return args
    return " ".join(f'"{a}"' if (" " in a and not a.startswith('"')) else a for a in args)


def main(argv):
    if len(argv) >= 5 and argv[1] == "setup":
        state = setup(argv[2], argv[3], argv[4])
        print(f"wine environment ready: display {state['display']}, prefix {state['prefix']}")
        return 0
    if len(argv) >= 3 and argv[1] == "teardown":
        teardown(argv[2])
        print("wine environment stopped")
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
