"""Driving the windows of wine programs: the helper programs that watch a test from
inside wine (the trace viewer, the message recorder) and the X11 side (xdotool, the
screenshot). Harness (winharness.py) mixes WindowDriving in.
"""
import subprocess
import time
from pathlib import Path

from wineenv import TRACE_VIEWER_EXE, WINDOW_TEXT_EXE, HarnessError, windows_path


class _HelperProgram:
    """A Windows helper program that writes out_file once it is ready and ends when
    the stop file appears beside it."""

    label = "helper program"

    def __init__(self, harness, exe, args, out_file):
        self.harness, self.exe, self.args = harness, Path(exe), list(args)
        self.out_file = Path(out_file)
        self.stop_file = self.out_file.with_suffix(".stop")
        self.proc = None

    def start(self, timeout=15):
        for f in (self.out_file, self.stop_file):
            if f.exists():
                f.unlink()
        self.proc = self.harness.start_program(
            self.exe, self.args + [windows_path(self.out_file), windows_path(self.stop_file)])
        deadline = time.time() + timeout
        while not self.out_file.exists():
            if self.proc.poll() is not None or time.time() > deadline:
                raise HarnessError(f"{self.label} did not start")
            time.sleep(0.01)
        return self

    def stop(self, timeout=10):
        if self.proc is None:
            return
        self.stop_file.write_text("stop\n")
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


class TraceViewer(_HelperProgram):
    """The test trace viewer: a running traceviewer.exe and the file it writes."""

    label = "trace viewer"

    def __init__(self, harness, out_file):
        super().__init__(harness, harness.program(TRACE_VIEWER_EXE), [], out_file)

    def text(self):
        return self.out_file.read_bytes().decode("latin-1") if self.out_file.exists() else ""

    def lines(self):
        """Every trace line received so far, without line ends."""
        return [line.rstrip("\r") for line in self.text().split("\n") if line != ""] if self.text() else []

    def timed_lines(self):
        """Every complete trace line received so far as (milliseconds, text): the time its
        first piece reached the viewer, on the viewer's clock; empty lines left out."""
        timed = Path(str(self.out_file) + ".timed")
        if not timed.exists():
            return []
        out = []
        for line in timed.read_bytes().decode("latin-1").split("\n"):
            ms, _, text = line.partition("\t")
            if text:
                out.append((float(ms), text))
        return out

    def wait_for(self, fragment, timeout=10):
        """Waits until a trace line contains fragment; returns that line."""
        deadline = time.time() + timeout
        while True:
            for line in self.lines():
                if fragment in line:
                    return line
            if time.time() > deadline:
                raise HarnessError(f"no trace line with {fragment!r}; got {self.lines()!r}")
            time.sleep(0.02)


class MessageRecorder(_HelperProgram):
    """A stand-in program owning a window of a given class; records messages it gets."""

    label = "message recorder"

    def __init__(self, harness, exe, window_class, title, out_file):
        super().__init__(harness, exe, [window_class, title], out_file)
        self.window_class, self.title = window_class, title

    def messages(self):
        """Recorded (message, wParam, lParam) tuples."""
        if not self.out_file.exists():
            return []
        return [tuple(int(v) for v in line.split()) for line in self.out_file.read_text().splitlines() if line]

    def wait_for_count(self, count, timeout=5):
        deadline = time.time() + timeout
        while len(self.messages()) < count and time.time() < deadline:
            time.sleep(0.02)
        return self.messages()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


class WindowDriving:
    """Finding, reading and driving visible windows. Needs of the class it is mixed into:
    env, display, program(), run_capture()."""

    def wait_until(self, predicate, timeout=10, step=0.05):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if predicate():
                return True
            time.sleep(step)
        return predicate()

    def _xdotool(self, *args, timeout=10):
        return subprocess.run(["xdotool", *args], env=self.env, timeout=timeout, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode().split()

    def find_window(self, name=None, cls=None, timeout=10):
        """X window id of a visible window whose title (a regular expression, e.g.
        '^Confirm$') or class matches; polls every 20 ms; raises HarnessError on time-out."""
        args = ["search", "--onlyvisible"]
        args += ["--name", name] if name is not None else ["--class", cls]
        deadline = time.time() + timeout
        while True:
            found = self._xdotool(*args)
            if found:
                return found[0]
            if time.time() > deadline:
                raise HarnessError(f"no window {name or cls!r}")
            time.sleep(0.02)

    def window_texts(self, title):
        """Texts of the visible window with this exact title and of its child windows
        (line breaks as "\\n"), read through WM_GETTEXT; [] when there is none."""
        code, out = self.run_capture(self.program(WINDOW_TEXT_EXE), [title], timeout=30)
        return [line.split(" ", 2)[2] if line.startswith("child ") and line.count(" ") >= 2 else ""
                for line in out.splitlines() if line.startswith("child ")] if code == 0 else []

    def wait_for_box(self, title, fragment, timeout=30):
        """Waits for a visible window titled title whose texts contain fragment; returns
        its X window id and all its texts joined."""
        deadline = time.time() + timeout
        while True:
            window = self.find_window(name=f"^{title}$", timeout=max(1, deadline - time.time()))
            texts = " ".join(self.window_texts(title))
            if fragment in texts:
                return window, texts
            if time.time() > deadline:
                raise HarnessError(f"window {title!r} shows {texts!r}, not {fragment!r}")
            time.sleep(0.2)

    def window_gone(self, window, timeout=10):
        return self.wait_until(lambda: window not in self._xdotool("search", "--onlyvisible", "--name", ".*"),
                               timeout)

    def key(self, window, *keys):
        """Focuses the window, then types keys (xdotool names: Tab, Return, alt+n, Escape)."""
        self._xdotool("windowfocus", "--sync", window)
        self._xdotool("key", *keys)

    def click(self, x, y):
        """Left click at absolute screen coordinates."""
        self._xdotool("mousemove", str(x), str(y), "click", "1")

    def window_geometry(self, window):
        """(x, y, width, height) of an X window."""
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env, timeout=10,
                             stdout=subprocess.PIPE).stdout.decode()
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def screenshot(self, path):
        """Screenshot of the whole virtual screen (PNG)."""
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)], env=self.env,
                       timeout=30, check=True)
        return Path(path)
