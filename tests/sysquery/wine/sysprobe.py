"""Runs the Windows probe program sysquery_probe.exe under the wine harness and returns
the name=value lines it prints."""
import shutil
from pathlib import Path

import winharness as w

PROBE_EXE = "tests/sysquery/sysquery_probe.exe"


def run(harness, *args, exe=None, env=None, timeout=30):
    """Runs the probe (or a copy of it at exe) with args; returns {name: value}."""
    program = Path(exe) if exe else harness.program(PROBE_EXE)
    result = w._run(["wine", str(program), *[str(a) for a in args]], env or harness.env, timeout,
                    cwd=str(harness.work_root))
    values = w.name_values(result.stdout)
    values["exit"] = result.returncode
    return values


def copy_probe(harness, target):
    target = Path(target)
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(harness.program(PROBE_EXE), target)
    return target


def user_name(harness):
    """The name wine gives the logged-on user (its profile folder's name)."""
    return run(harness, "folders")["temp"].split("\\")[-2]
