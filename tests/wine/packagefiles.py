"""Package files written byte by byte for the wine tests: header blocks, stored records
and the trailer appended to a copy of the stub, for packages pkgbuild would not write
(see testpackages.py for packages pkgbuild builds).
"""
import struct
from pathlib import Path

TRAILER_MAGIC = 0x4A3B2C1D
FLAG_SHOW_TEMP_NOTICE, FLAG_MORE_VOLUMES, FLAG_RUN_FROM_TEMP_COPY = 1, 2, 4
FLAG_ACTIVITY_BAR, FLAG_AGENT_LOGGING = 8, 16


def english_language_block(**keys):
    """A language block with one English entry holding the given key=value pairs."""
    entry = "\x01English\x01" + "".join(f"{k}={v}\x01" for k, v in keys.items())
    return "\x02" + entry + "\x02"


def append_package(exe, config=("http://", ".info", ".exe", "", ""), language=None, download=None,
                   flags=0, is_agent=False, records=(), checksum=1234, install_agent=False, raw_records=()):
    """Appends a package (header blocks, stored records, trailer) to the file exe.
    records: (header line, bytes) pairs written as stored records; raw_records: complete
    records (length word and body) appended after them as they are."""
    exe = Path(exe)
    data = bytearray(exe.read_bytes())
    start = len(data)
    blocks = [language if language is not None else english_language_block(),
              "|" + "|".join(config) + "|"]
    if download is not None:
        blocks.append("|" + "|".join(download) + "|")
    for block in blocks:
        raw = block.encode("latin-1")
        data += struct.pack("<I", len(raw)) + raw
    for header, body in records:
        raw = header.encode("latin-1") + b"\0" + body
        data += struct.pack("<i", -len(raw)) + raw
    for raw in raw_records:
        data += raw
    count = len(records) + len(raw_records)
    trailer = struct.pack("<BBHIIII8s9IBBBBBB", 1, len(blocks), 0, start, count, TRAILER_MAGIC, checksum,
                          bytes(8), *([0] * 9), 0, flags, 1 if download is not None else 0, 0,
                          1 if install_agent else 0, 1 if is_agent else 0)
    data += trailer + struct.pack("<I", len(trailer) + 4)
    exe.write_bytes(bytes(data))
    return exe
