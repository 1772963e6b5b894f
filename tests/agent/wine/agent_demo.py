"""The demo's agent scene: a sample product runs, `pkgbuild feed` publishes a newer package
on a web server on 127.0.0.1, the product's update agent finds it, ends the product,
installs the package and starts the product again; then the agent log. In a wine
environment of its own.

    python3 agent_demo.py DEMO_FOLDER WIN_BUILD_DIR     (KEB_PKGBUILD names pkgbuild)
"""
import sys
from pathlib import Path

import agentrig as rig
import httpservers
import winharness as w


def main(demo, win_build):
    with w.private_environment(demo, win_build) as h:
        work = h.work_dir("agent")
        inst = rig.Installation(h, work)
        h.reg_delete(rig.AGENT_KEY)
        try:
            with httpservers.StaticServer(inst.www) as server:
                inst.product_program("normal")
                inst.start_product()
                print("-- the product runs; version 1 is installed")
                inst.build_agent(server.url(""))
                inst.write_original(version=1)
                inst.update_package(options=("--info-file", "app.info", "--agent-name", rig.AGENT))
                print("-- pkgbuild feed publishes version 2 (update.exe):")
                printed = inst.publish_feed(server.url("").rstrip("/"), "--version", "2", "--shutdown", "close",
                                            "--running-process", "<InstallDir>product.exe", "--restart",
                                            "--background", "--program-name", "Sample Product")
                print("   " + printed.strip())
                for line in (inst.www / "app.info").read_text().splitlines():
                    print("     " + line)
                print(f"-- {server.url('')} offers version 2; starting the agent")
                inst.start_agent()
                inst.wait_log("PerformAutoUpdate() - END", timeout=120)
                h.wait_until(lambda: inst.product_lines().count("start") >= 2, 20)
                inst.wait_log(".. PostMessage(WM_DESTROY)", timeout=20)
            print("-- what the product saw: " + ", ".join(inst.product_lines()))
            print(f"-- installed version now: {inst.original_values().get('VERSIONORIGINAL')}")
            print("-- the agent log --")
            for line in inst.log.read_bytes().decode("latin-1").splitlines():
                print("  " + line)
        finally:
            inst.stop_product()
            h.kill_programs_in(work)


if __name__ == "__main__":
    try:
        main(Path(sys.argv[1]).resolve(), str(Path(sys.argv[2]).resolve()))
    except (w.HarnessError, httpservers.ServerError) as error:
        print(f"demo: {error}", file=sys.stderr)
        sys.exit(1)
