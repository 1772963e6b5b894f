"""The demo's agent scene: a sample product runs beside its update agent, which names its
update publisher. `pkgbuild feed` publishes on a web server on 127.0.0.1 first a forged
version 2 (signed, but by somebody else): the agent refuses it and installs nothing. Then
it publishes the publisher's version 2, signed on the spot with a certificate made by
openssl: the agent ends the product, installs the package and starts the product again;
then the agent log. In a wine environment of its own.

    python3 agent_demo.py DEMO_FOLDER WIN_BUILD_DIR     (KEB_PKGBUILD names pkgbuild)
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "signed-updates" / "wine"))

import agentrig as rig  # noqa: E402
import httpservers  # noqa: E402
import signing  # noqa: E402
import winharness as w  # noqa: E402


def main(demo, win_build):
    with w.private_environment(demo, win_build) as h:
        work = h.work_dir("agent")
        inst = rig.Installation(h, work)
        h.reg_delete(rig.AGENT_KEY)
        try:
            certs = signing.Certificates(work / "certificates")
            print(f'-- certificates made for the demo: "{signing.PUBLISHER}" (the publisher) and '
                  f'"{signing.FORGER}" (a forger)')
            with httpservers.StaticServer(inst.www) as server:
                url = server.url("").rstrip("/")
                inst.product_program("normal")
                inst.start_product()
                print("-- the product runs; version 1 is installed")
                inst.build_agent(server.url(""), "--update-publisher", signing.PUBLISHER)
                inst.write_original(version=1)

                feed = ("--version", "2", "--shutdown", "close", "--running-process", "<InstallDir>product.exe",
                        "--restart", "--background", "--program-name", "Sample Product")
                package = ("--info-file", "app.info", "--agent-name", rig.AGENT)

                signing.sign(inst.update_package(options=package), certs.b)
                inst.publish_feed(url, *feed, "--stamp", "5")
                print(f"-- {server.url('')} offers a forged version 2, signed by {signing.FORGER}; "
                      "starting the agent")
                inst.start_agent()
                box, _ = h.wait_for_box("Error", "Package signature refused", timeout=120)
                refusal = inst.wait_log("PublisherCheck = 7", timeout=30)[0]
                print(f"-- the agent refuses it and shows why in an error box: {refusal}")
                h.key(box, "Return")
                h.window_gone(box)
                print(f"-- still installed: version {inst.original_values().get('VERSIONORIGINAL')}; "
                      f"the product saw: {', '.join(inst.product_lines())}")

                signing.sign(inst.update_package(options=package), certs.a)
                print(f"-- pkgbuild feed publishes the publisher's version 2, signed by {signing.PUBLISHER}:")
                print("   " + inst.publish_feed(url, *feed, "--stamp", "6").strip())
                for line in (inst.www / "app.info").read_text().splitlines():
                    print("     " + line)
                print("-- the agent checks again")
                inst.command("set:31=0")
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
