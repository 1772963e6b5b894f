"""An installed product with its automatic-update agent, for the agent's end-to-end tests
and the demo: the product program and its settings, the agent built with pkgbuild, the
original-setup file, the update-info file, the new package around the test engine (or any
engine folder), the agent controller and the agent log.

    inst = Installation(h, work)
    inst.product_program("normal"); inst.start_product()
    inst.build_agent("http://127.0.0.1:8000/")
    inst.write_original(version=1)
    inst.update_package(); inst.write_info("http://127.0.0.1:8000", ShutDownMethod="Using WM_CLOSE")
    (or the update-info file written by pkgbuild feed:
     inst.publish_feed("http://127.0.0.1:8000", "--version", "2", "--shutdown", "close", ...))
    inst.start_agent()                          # the launcher, which starts X_AppUpdate.exe
    inst.wait_log("PerformAutoUpdate() - END")
"""
import contextlib
import re
import shutil
import struct
import subprocess
import time
from pathlib import Path

import testpackages as tp
import winharness as w

TOKEN = "s3cret-agent-token"
AGENT = "AppUpdate.exe"
X_AGENT = "X_" + AGENT
AGENT_CLASS = ".AutoUpdate.X_AppUpdate"
CONTROLLER_EXE = "tests/agent/agentctl.exe"
PRODUCT_EXE = "tests/agent/product.exe"
TASKLIST_EXE = "tests/agent/tasklistdouble.exe"
AGENT_KEY = r"HKCU\Software\Varnholt\Brisel\AutoUpdate"
LOG_LINE = re.compile(r"^\d\d/\d\d/\d\d \d\d:\d\d:\d\d [ \d]{4}\d(   | X )(.*)$")
MONTHS = ("JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC")
NO_OVERRIDES = "|255|255|255|255|255|255|255|255|"


def day_stamp(days_ago=0):
    """The test-mode date form of a day: "05-MAR-2024"."""
    t = time.localtime(time.time() - days_ago * 86400)
    return f"{t.tm_mday:02d}-{MONTHS[t.tm_mon - 1]}-{t.tm_year}"


def scramble_notice(text, k):
    """A notice file in the "Scrambled=01" form with key k (0-255)."""
    out, sign = bytearray(), 1
    for i, c in enumerate(text.encode("latin-1"), 1):
        out.append(c ^ ((i + sign * k) & 0xFF))
        sign = -sign
    return b"Scrambled=01" + bytes([k]) + bytes(out)


def config_token(package):
    """The scrambled token of a package's configuration block (field 3)."""
    data = Path(package).read_bytes()
    trailer = data[-74:]
    start = struct.unpack_from("<I", trailer, 4)[0]
    n = struct.unpack_from("<I", data, start)[0]
    at = start + 4 + n
    n2 = struct.unpack_from("<I", data, at)[0]
    return data[at + 4:at + 4 + n2].decode("latin-1").split("|")[4]


def ini(sections):
    """Ini text (CR LF) of {section: {key: value}}."""
    lines = []
    for section, keys in sections.items():
        lines.append(f"[{section}]")
        lines += [f"{k}={v}" for k, v in keys.items()]
    return "\r\n".join(lines) + "\r\n"


def read_ini(path):
    """{SECTION: {KEY: value}} of an ini file, names upper-cased."""
    out, section = {}, None
    for line in Path(path).read_bytes().decode("latin-1").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = out.setdefault(line[1:-1].upper(), {})
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            section.setdefault(key.strip().upper(), value.strip())
    return out


class Controller(w._HelperProgram):
    """The agent controller (agentctl.exe) running the given actions, then recording
    notifications until it is stopped."""

    label = "agent controller"

    def __init__(self, h, actions, out_file):
        super().__init__(h, h.program(CONTROLLER_EXE), [AGENT_CLASS, *actions], out_file)

    def lines(self):
        return self.out_file.read_text().splitlines() if self.out_file.exists() else []

    def notifications(self):
        return [tuple(int(v) for v in line.split()[1:]) for line in self.lines() if line.startswith("notify ")]

    def wait_for(self, notification, count=1, timeout=60):
        if not self.harness.wait_until(lambda: self.notifications().count(notification) >= count, timeout):
            raise w.HarnessError(f"no notification {notification} (x{count}); got {self.lines()}")


class Installation:
    """The product and its agent in work/<app_name>, the web folder in work/www."""

    def __init__(self, h, work, app_name="app"):
        self.h, self.work = h, Path(work)
        self.app = self.work / app_name
        self.www = self.work / "www"
        for folder in (self.app, self.www):
            folder.mkdir(parents=True, exist_ok=True)
        self.product = self.app / "product.exe"
        self.product_report = self.work / "product.txt"
        self.engine_report = self.work / "engine.txt"
        self.launcher = self.app / AGENT
        self.original = self.app / "app.original"
        self.log = self.app / "X_AppUpdate.log"

    # --- the product
    def product_program(self, mode="normal"):
        shutil.copyfile(self.h.program(PRODUCT_EXE), self.product)
        (self.app / "product.cfg").write_text(f"mode={mode}\r\nreport={w.windows_path(self.product_report)}\r\n")

    def start_product(self):
        self.h.start_program(self.product)
        if not self.h.wait_until(lambda: len(self.product_lines()) >= 1, 20):
            raise w.HarnessError("the product did not start")

    def product_lines(self):
        """The product's report with the process ids dropped ("start", "close 15 255", ...)."""
        if not self.product_report.exists():
            return []
        return [re.sub(r"^start \d+$", "start", line) for line in self.product_report.read_text().splitlines()]

    def stop_product(self):
        (self.app / "product.stop").write_text("stop\n")

    # --- the agent and its files
    def build_agent(self, update_url, *options):
        empty = self.work / "agent-files"
        empty.mkdir(exist_ok=True)
        return tp.build(self.h, empty, self.launcher, "--agent", "--agent-logging", "--config-url", update_url,
                        "--info-file", "app.info", "--agent-name", AGENT, "--token", TOKEN, *options)

    def write_original(self, version=1, stamp=0, setup=None, **sections):
        """app.original: [OriginalSetup] with the version and stamp (and the keys of setup),
        [Directories] with the app folder, and further sections given as dictionaries."""
        content = {"OriginalSetup": {"VersionOriginal": version, "Stamp": stamp, "ProgramName": "Sample Product",
                                     **(setup or {})},
                   "Directories": {"TargetDir": w.windows_path(self.app)}}
        content.update(sections)
        self.original.write_text(ini(content))

    def update_package(self, token=TOKEN, files=None, engine="testengine.exe", options=(), **engine_settings):
        """www/update.exe: the test engine (reporting to engine.txt and removing the
        completion atom) or the given folder, built with the token (and further pkgbuild
        options)."""
        if files is None:
            engine_settings.setdefault("delete_atom", 1)
            files = tp.engine_folder(self.h, self.work / "update-files", report=self.engine_report, **engine_settings)
        return tp.build(self.h, files, self.www / "update.exe", "--engine", engine, "--token", token, *options)

    def publish_feed(self, url, *options):
        """app.info in the web folder (and a notice beside it, with --notice) written by
        `pkgbuild feed` for www/update.exe; returns what pkgbuild printed."""
        cmd = [tp.pkgbuild_path(), "feed", str(self.www / "update.exe"), "--url", url,
               "--out", str(self.www / "app.info"), *options]
        result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if result.returncode != 0:
            raise w.HarnessError("pkgbuild feed failed: " + result.stdout.decode(errors="replace"))
        return result.stdout.decode()

    def write_info(self, url, folder=None, **new_setup):
        """app.info in the web folder (or folder): version 2, stamp 5, update.exe with its
        size, background installation, WM_CLOSE, restart, RunningProcess
        "<InstallDir>product.exe"; keys given replace or add to them ("General" and
        "AutoInform" take dictionaries)."""
        package = self.www / "update.exe"
        keys = {"DownloadURL_UPDATE": url, "NameOfUpdateFile": "update.exe",
                "SizeOfUpdateFile": package.stat().st_size if package.exists() else 0,
                "BackgroundUpdate": 1, "ShutDownMethod": "Using WM_CLOSE", "RestartProcess": 1,
                "RunningProcess": "<InstallDir>product.exe", "ProgramName": "Sample Product", "VersionNew": 2,
                "Stamp": 5}
        more = {name: new_setup.pop(name) for name in ("General", "AutoInform") if name in new_setup}
        keys.update(new_setup)
        target = Path(folder or self.www) / "app.info"
        target.write_text(ini({"NewSetup": keys, **more}))
        return target

    def start_agent(self, args="/DELAY=0"):
        """Runs the launcher, which makes X_AppUpdate.exe and starts it."""
        code = self.h.run_stub(self.launcher, args, timeout=60)
        if code != 0:
            raise w.HarnessError(f"the launcher ended with {code}")

    def original_values(self):
        return read_ini(self.original).get("ORIGINALSETUP", {})

    # --- the agent log
    def log_texts(self):
        """(indentation, text) of every agent-log line; fails on a line of another shape."""
        if not self.log.exists():
            return []
        out = []
        for line in self.log.read_bytes().decode("latin-1").split("\n"):
            if not line:
                continue
            m = LOG_LINE.match(line.rstrip("\r"))
            if not (m and line.endswith("\r")):
                raise AssertionError(f"bad log line {line!r}")
            out.append((m.group(1), m.group(2)))
        return out

    def texts(self):
        return [t for _, t in self.log_texts()]

    def wait_log(self, fragment, count=1, timeout=60):
        """Waits until count log lines contain fragment; returns those lines."""
        def found():
            return [t for t in self.texts() if fragment in t]
        if not self.h.wait_until(lambda: len(found()) >= count, timeout, step=0.1):
            raise w.HarnessError(f"no log line {fragment!r} (x{count}); log: {self.texts()[-40:]}")
        return found()

    def command(self, *actions):
        """Runs a one-shot controller (no registration); its result lines."""
        out = self.work / f"command-{time.time_ns()}.txt"
        code, _ = self.h.run_capture(self.h.program(CONTROLLER_EXE),
                                     [AGENT_CLASS, *actions, "exit", w.windows_path(out),
                                      w.windows_path(out.with_suffix(".stop"))], timeout=60)
        lines = out.read_text().splitlines() if out.exists() else []
        if code != 0 or any(line.startswith("error") for line in lines):
            raise w.HarnessError(f"controller failed ({code}): {lines}")
        return lines

    def agent_window(self):
        """Whether the agent's window exists (it answers command 7)."""
        try:
            return bool(self.command("get:7"))
        except w.HarnessError:
            return False


class AgentTest(tp.StubTest):
    """Base of the agent's end-to-end tests: a fresh installation in the test's work
    folder, no test mode, the product stopped and every program of the test ended after
    it."""
    work_prefix = "agent_"

    def setUp(self):
        super().setUp()
        self.h.reg_delete(AGENT_KEY)  # no test mode left from another test
        self.inst = Installation(self.h, self.work)

    def tearDown(self):
        self.inst.stop_product()
        super().tearDown()
        self.h.reg_delete(AGENT_KEY)  # other areas' tests expect no test mode

    @contextlib.contextmanager
    def installation(self, name):
        """A fresh installation in a work folder of its own, for one case of a table; its
        programs are ended when the case ends, passed or failed."""
        self.work = self.h.work_dir(self.work_prefix + name)
        self.inst = Installation(self.h, self.work)
        try:
            yield self.inst
        finally:
            self.inst.stop_product()
            self.h.kill_programs_in(self.work)

    def cycle(self, server, mode="normal", original=None, **info):
        """Product running, update on the server, agent started; returns when the
        installation step has logged its end."""
        inst = self.inst
        inst.product_program(mode)
        inst.start_product()
        inst.build_agent(server.url(""))
        inst.write_original(version=1, setup=original)
        inst.update_package()
        inst.write_info(server.url("").rstrip("/"), **info)
        inst.start_agent()
        return inst.wait_log("PerformAutoUpdate() - END", timeout=90)
