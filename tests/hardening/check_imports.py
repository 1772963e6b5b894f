"""Reads the DLL names a Windows program imports (its import and delay-import tables) and
checks them against Windows' known DLLs.

A DLL that is not a known DLL is looked for in the program's own folder first, so a
program downloaded into a shared folder (Downloads) would load a DLL of that name lying
beside it before Windows has run a single line of the program. pkgstub.exe must import
known DLLs only, and bind every other DLL at run time from the system folder.

    check_imports.py PROGRAM [--control PROGRAM]

PROGRAM must import known DLLs only. --control names a program that imports a DLL that is
not one (WinINet): the check must flag it, which shows that the reader finds such imports.
Exit code 0 when both hold, 1 otherwise; the imported DLLs are printed.
"""
import argparse
import struct
import sys

# Known DLLs in the registry of both Windows 7 and Windows 10/11 (Session Manager\KnownDLLs,
# and ntdll, which every process has loaded before the program's imports are resolved).
# WinINet, version, the common controls, rich edit and shfolder are not among them.
KNOWN_DLLS = {
    "ntdll.dll", "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shlwapi.dll", "comdlg32.dll", "imm32.dll", "ws2_32.dll", "psapi.dll",
    "rpcrt4.dll", "sechost.dll", "setupapi.dll", "imagehlp.dll", "normaliz.dll", "nsi.dll", "wldap32.dll",
    "clbcatq.dll", "msctf.dll",
}

IMPORT_DIRECTORY = 1
DELAY_IMPORT_DIRECTORY = 13


class PeError(ValueError):
    pass


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise PeError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        sections, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        if magic == 0x10B:
            directories = optional + 96
            self.image_base = struct.unpack_from("<I", data, optional + 28)[0]
        elif magic == 0x20B:
            directories = optional + 112
            self.image_base = struct.unpack_from("<Q", data, optional + 24)[0]
        else:
            raise PeError(f"unknown optional header magic {magic:#x}")
        count = struct.unpack_from("<I", data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(min(count, 16))]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, address, raw_size, raw_offset = struct.unpack_from("<8xIIII", data, table + 40 * i)
            self.sections.append((address, max(size, raw_size), raw_offset, raw_size))

    def offset(self, rva):
        for address, size, raw_offset, raw_size in self.sections:
            if address <= rva < address + size and rva - address < raw_size:
                return raw_offset + rva - address
        raise PeError(f"address {rva:#x} lies in no section")

    def text_at(self, rva):
        start = self.offset(rva)
        end = self.data.index(b"\0", start)
        return self.data[start:end].decode("ascii")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def imported_dlls(self):
        """(name, how) of every DLL in the import and delay-import tables."""
        found = []
        rva, _ = self.directory(IMPORT_DIRECTORY)
        if rva:
            at = self.offset(rva)
            while True:
                entry = struct.unpack_from("<5I", self.data, at)
                if entry == (0, 0, 0, 0, 0):
                    break
                found.append((self.text_at(entry[3]), "import"))
                at += 20
        rva, _ = self.directory(DELAY_IMPORT_DIRECTORY)
        if rva:
            at = self.offset(rva)
            while True:
                entry = struct.unpack_from("<8I", self.data, at)
                if entry == (0,) * 8:
                    break
                name = entry[1]
                if not entry[0] & 1:  # old tables hold addresses, not relative ones
                    name -= self.image_base
                found.append((self.text_at(name), "delay import"))
                at += 32
        return found


def not_known(dlls):
    return [(name, how) for name, how in dlls if name.lower() not in KNOWN_DLLS]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--control", help="a program that imports a DLL that is not known: must be flagged")
    args = parser.parse_args(argv)
    ok = True
    dlls = PeFile(open(args.program, "rb").read()).imported_dlls()
    print(f"{args.program}: " + ", ".join(f"{name} ({how})" for name, how in dlls))
    for name, how in not_known(dlls):
        print(f"FAIL: {args.program} imports {name} ({how}), which is not a known DLL: a {name} beside the "
              "program would be loaded; bind it at run time from the system folder")
        ok = False
    if not dlls:
        print(f"FAIL: no imports read from {args.program}")
        ok = False
    if args.control:
        control = PeFile(open(args.control, "rb").read()).imported_dlls()
        print(f"{args.control}: " + ", ".join(f"{name} ({how})" for name, how in control))
        if not not_known(control):
            print(f"FAIL: the control program {args.control} was not flagged: the reader misses imports")
            ok = False
    print("OK" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
