"""The Debian packages as a user gets them: built with tools/package.sh (a tree of its own,
without sanitizers), checked with lintian, unpacked into a scratch root where C, C++ and
CMake programs are built against the -dev and runtime packages and run under the
simulated drivers, and their dependencies held against what dpkg-shlibdeps computes.

Environment: KEB_SOURCE_DIR, KEB_WIN_BUILD_DIR (pkgstub.exe), KEB_PACKAGING_WORK."""
import os
import re
import shutil
import subprocess
import unittest
from pathlib import Path

SOURCE = Path(os.environ["KEB_SOURCE_DIR"])
WIN = Path(os.environ["KEB_WIN_BUILD_DIR"])
WORK = Path(os.environ["KEB_PACKAGING_WORK"])
TREE = WORK / "tree"  # kept between runs, so that a rebuild is quick
CLIENTS = SOURCE / "tests" / "install"

# package -> what it must hold (paths below /usr; LIB is the multiarch library folder)
CONTENTS = {
    "kelbapi1.4.0": ["LIB/kelbapi.so.1.4.0"],
    "keldata": ["LIB/keldata.so."],
    "kelpkg-dev": ["include/kelbapi/kelbapi.h", "include/kelbapi/kelbapi_types.h", "include/keldata/keldata.h",
                   "LIB/libkelbapi.so", "LIB/libkeldata.so", "LIB/pkgconfig/kelbapi.pc", "LIB/pkgconfig/keldata.pc",
                   "LIB/cmake/kelbapi/kelbapiConfig.cmake", "LIB/cmake/kelbapi/kelbapiConfigVersion.cmake",
                   "LIB/cmake/keldata/keldataConfig.cmake", "LIB/cmake/keldata/keldataConfigVersion.cmake"],
    "bioscli": ["bin/bioscli", "share/man/man8/bioscli.8.gz"],
    "pkgbuild": ["bin/pkgbuild", "share/man/man1/pkgbuild.1.gz", "share/pkgbuild/pkgstub.exe"],
}
RUNTIME = {"kelbapi1.4.0": "kelbapi.so.1.4.0", "keldata": "keldata.so."}


def run(cmd, env=None, cwd=None, check=True):
    result = subprocess.run([str(c) for c in cmd], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                            cwd=cwd, timeout=3000)
    out = result.stdout.decode(errors="replace")
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(str(c) for c in cmd)} failed ({result.returncode}):\n{out[-4000:]}")
    return out


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name]).strip()


def names(relations):
    """The package names of a Depends text ("a (>= 1), b" -> {"a", "b"})."""
    return {part.split()[0] for part in relations.split(",") if part.strip()}


def in_private_tmp(cmd, env):
    """Runs cmd with a /tmp of its own (the libraries' start-up pipes go there); a checkout
    or build tree under /tmp stays visible to it."""
    # The wrapper comes from the sanitizer build: the preloaded simulator is handed on to
    # the command only, as it must not be loaded before the wrapper's sanitizer runtime.
    outer = {k: v for k, v in env.items() if k != "LD_PRELOAD"}
    preload = [f"LD_PRELOAD={env['LD_PRELOAD']}"] if "LD_PRELOAD" in env else []
    return run([os.environ["KEB_PRIVATE_TMP"], "env", *preload, *cmd], env=outer)


class PackagingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        WORK.mkdir(parents=True, exist_ok=True)
        cls.log = run([SOURCE / "tools" / "package.sh", TREE, WIN])
        cls.multiarch = run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).strip()
        cls.debs = {field(deb, "Package"): deb for deb in sorted((TREE / "debs").glob("*.deb"))}
        cls.root = WORK / "root"
        shutil.rmtree(cls.root, ignore_errors=True)
        for deb in cls.debs.values():
            run(["dpkg-deb", "-x", deb, cls.root])
        cls.lib = cls.root / "usr" / "lib" / cls.multiarch

    def path(self, inside):
        return "usr/" + inside.replace("LIB", "lib/" + self.multiarch)

    def test_each_package_holds_its_files_and_the_version_of_what_it_holds(self):
        self.assertEqual(sorted(self.debs), sorted(CONTENTS))
        for package, files in CONTENTS.items():
            with self.subTest(package=package):
                deb = self.debs[package]
                listing = run(["dpkg-deb", "-c", deb])
                held = {line.split()[5][2:] for line in listing.splitlines()}
                for f in files:
                    self.assertIn(self.path(f), held)
                self.assertIn(f"usr/share/doc/{package}/copyright", held)
                self.assertTrue(all(p.startswith("usr/") for p in held if p), "everything under /usr")
                self.assertEqual(Path(deb).name, f"{package}_{field(deb, 'Version')}_{field(deb, 'Architecture')}.deb")
        # The runtime packages hold the library (by its soname) and no development file.
        for package, soname in RUNTIME.items():
            held = run(["dpkg-deb", "-c", self.debs[package]])
            self.assertNotIn("include/", held)
            self.assertNotIn(".pc", held)
            dynamic = run(["readelf", "-d", self.lib / soname])
            self.assertIn(f"Library soname: [{soname}]", dynamic)
        # Versions from one place: each package says what its content says.
        env = dict(os.environ, PKG_CONFIG_SYSROOT_DIR=str(self.root), PKG_CONFIG_LIBDIR=str(self.lib / "pkgconfig"))
        self.assertEqual(field(self.debs["kelbapi1.4.0"], "Version"),
                         run(["pkg-config", "--modversion", "kelbapi"], env=env).strip())
        self.assertEqual(field(self.debs["keldata"], "Version"),
                         run(["pkg-config", "--modversion", "keldata"], env=env).strip())
        self.assertEqual(f"bioscli {field(self.debs['bioscli'], 'Version')}",
                         run([self.root / "usr/bin/bioscli", "--version"],
                             env=dict(os.environ, LD_LIBRARY_PATH=str(self.lib))).strip())
        self.assertTrue(run([self.root / "usr/bin/pkgbuild", "--version"])
                        .startswith(f"pkgbuild {field(self.debs['pkgbuild'], 'Version')} "))
        # The stub is the Windows build's.
        self.assertEqual((self.root / "usr/share/pkgbuild/pkgstub.exe").read_bytes(),
                         (WIN / "stub" / "pkgstub.exe").read_bytes())

    def test_lintian_finds_no_error(self):
        for package, deb in self.debs.items():
            with self.subTest(package=package):
                report = run(["lintian", "--fail-on", "error", "--show-overrides", "--tag-display-limit", "0", deb],
                             check=False)
                errors = [line for line in report.splitlines() if line.startswith("E:")]
                self.assertEqual(errors, [], report)
                # The one override: keldata.so. has no version the shlibs format can state.
                overridden = [line for line in report.splitlines() if line.startswith("O:")]
                expected = [f"O: keldata: no-shlibs usr/lib/{self.multiarch}/keldata.so."] if package == "keldata" else []
                self.assertEqual(overridden, expected, report)

    def test_programs_build_and_run_against_the_unpacked_packages(self):
        build = WORK / "clients"
        shutil.rmtree(build, ignore_errors=True)
        build.mkdir()
        env = dict(os.environ, PKG_CONFIG_SYSROOT_DIR=str(self.root), PKG_CONFIG_LIBDIR=str(self.lib / "pkgconfig"))
        programs = []
        for library, source, compiler in (("kelbapi", "use_kelbapi.c", "cc"), ("kelbapi", "use_kelbapi.cpp", "c++"),
                                          ("keldata", "use_keldata.c", "cc")):
            flags = run(["pkg-config", "--cflags", "--libs", library], env=env).split()
            self.assertIn(f"-I{self.root}/usr/include/{library}", flags)
            program = build / source.replace(".", "_")
            run([compiler, "-Wall", "-Wextra", "-Werror", "-o", program, CLIENTS / source, *flags])
            programs.append(program)
        # The same C programs from a CMake project, through find_package and the
        # imported targets, from wherever the packages were unpacked.
        run(["cmake", "-S", CLIENTS / "cmake-client", "-B", build / "cmake", f"-DCMAKE_PREFIX_PATH={self.root}/usr"])
        run(["cmake", "--build", build / "cmake"])
        programs += [build / "cmake" / "use_kelbapi_cmake", build / "cmake" / "use_keldata_cmake"]

        # The packaged libraries (no others) and the simulated drivers of the packaging tree.
        sim = dict(os.environ, LD_LIBRARY_PATH=str(self.lib), LD_PRELOAD=str(TREE / "sim" / "libkebsim.so"))
        for name in ("KEBSIM_CONFIG", "KEBSIM_LOG", "KEBSIM_STATE"):
            sim.pop(name, None)
        for program in programs:
            with self.subTest(program=program.name):
                self.assertIn(": ok", in_private_tmp([program], sim))
        # bioscli finds keldata with dlopen through the loader's search, with no run path.
        self.assertNotRegex(run(["readelf", "-d", self.root / "usr/bin/bioscli"]), r"RPATH|RUNPATH")
        versions = in_private_tmp([self.root / "usr/bin/bioscli", "--json", "versions"], sim)
        self.assertIn('"keldata":{"library":"1.2.0","driver":"1.2.0","init":true}', versions)
        # pkgbuild packs a folder behind the packaged stub, and the package verifies.
        files = build / "files"
        files.mkdir()
        (files / "setup.exe").write_bytes(b"engine")
        run([self.root / "usr/bin/pkgbuild", "build", "--no-progress", "--stub",
             self.root / "usr/share/pkgbuild/pkgstub.exe", "--out", build / "setup.exe", "--engine", "setup.exe",
             files])
        self.assertIn("sound:", run([self.root / "usr/bin/pkgbuild", "verify", build / "setup.exe"]))

    def test_dependencies_cover_what_dpkg_shlibdeps_computes(self):
        # A source tree as dpkg-shlibdeps knows one: the runtime packages with their
        # control files (symbols, shlibs) in debian/PACKAGE, the programs in debian/client.
        tree = WORK / "shlibdeps"
        shutil.rmtree(tree, ignore_errors=True)
        (tree / "debian").mkdir(parents=True)
        (tree / "debian" / "control").write_text("Source: client\n\nPackage: client\nArchitecture: any\n")
        for package in RUNTIME:
            run(["dpkg-deb", "-R", self.debs[package], tree / "debian" / package])
        lib_dirs = [f"-l{tree}/debian/{package}/usr/lib/{self.multiarch}" for package in RUNTIME]
        client = tree / "debian" / "client" / "usr" / "bin"
        client.mkdir(parents=True)
        include = self.root / "usr" / "include"
        for library, source in (("kelbapi", "use_kelbapi.c"), ("keldata", "use_keldata.c")):
            run(["cc", "-o", client / library, CLIENTS / source, f"-I{include}/{library}", f"-L{self.lib}",
                 f"-l{library}"])

        def computed(binary):
            out = run(["dpkg-shlibdeps", "-O", *lib_dirs, binary], cwd=tree)
            match = re.search(r"^shlibs:Depends=(.*)$", out, re.M)
            self.assertIsNotNone(match, out)
            return match.group(1)

        # A user's programs get a dependency on the package of each library they link.
        self.assertIn("kelbapi1.4.0 (>= 1.4.0)", computed(client / "kelbapi"))
        self.assertIn("keldata (>= 1.2.0)", computed(client / "keldata"))
        # Each package declares at least what its binaries need.
        binaries = {"kelbapi1.4.0": self.lib / "kelbapi.so.1.4.0", "keldata": self.lib / "keldata.so.",
                    "bioscli": self.root / "usr/bin/bioscli", "pkgbuild": self.root / "usr/bin/pkgbuild"}
        for package, binary in binaries.items():
            with self.subTest(package=package):
                needed = names(computed(binary))
                declared = names(field(self.debs[package], "Depends"))
                self.assertTrue(needed <= declared, f"{package}: computed {needed}, declared {declared}")
                self.assertIn("libc6", needed)
        self.assertTrue({"libdeflate0", "zlib1g"} <= names(computed(binaries["pkgbuild"])))
        # bioscli loads keldata with dlopen, which dpkg-shlibdeps cannot see: declared anyway.
        self.assertIn("keldata", names(field(self.debs["bioscli"], "Depends")))
        self.assertEqual(names(field(self.debs["kelpkg-dev"], "Depends")), {"kelbapi1.4.0", "keldata"})


if __name__ == "__main__":
    unittest.main()
