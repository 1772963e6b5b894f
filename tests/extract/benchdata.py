"""The extraction benchmark's files: 208 mixed files of 62 MiB in all, the same on
every run (seeded): text, executable-like binaries, data that is compressed already,
and one 20 MiB file.

    python3 benchdata.py FOLDER      writes the files (skips when they are there already)
"""
import random
import sys
import zlib
from pathlib import Path

TOTAL = 62 * 1024 * 1024
BIG = 20 * 1024 * 1024
COUNTS = {"text": 90, "binary": 66, "compressed": 50}  # + the big file and the engine = 208
VERSION = "1"

WORDS = ("setup engine package volume record header trailer extract install update agent "
         "window message progress folder drive space cluster token checksum archive stream "
         "return value error config language string device driver service file path "
         "if else for while int unsigned const static void char struct class public").split()


def text(rng, size):
    out, n = [], 0
    while n < size:
        line = " ".join(rng.choices(WORDS, k=rng.randint(3, 14)))
        line = ("    " * rng.randint(0, 3)) + line + (";" if rng.random() < 0.5 else "") + "\r\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode()[:size]


def binary(rng, size):
    """Code-like bytes: instruction-ish patterns, tables of small numbers, zero padding,
    some noise."""
    out = bytearray()
    while len(out) < size:
        kind = rng.random()
        if kind < 0.4:
            base = rng.randbytes(16)
            out += b"".join(base[:8] + rng.randbytes(2) + base[10:] for _ in range(rng.randint(8, 64)))
        elif kind < 0.7:
            start = rng.randint(0, 1 << 20)
            out += b"".join((start + i * rng.randint(1, 4)).to_bytes(4, "little") for i in range(rng.randint(16, 256)))
        elif kind < 0.85:
            out += bytes(rng.randint(64, 2048))
        else:
            out += rng.randbytes(rng.randint(64, 1024))
    return bytes(out[:size])


def compressed(rng, size):
    """Data that does not shrink any more: deflated text, or noise."""
    if rng.random() < 0.5:
        return rng.randbytes(size)
    data = zlib.compress(text(rng, size * 3), 9)
    while len(data) < size:
        data += zlib.compress(text(rng, size), 9)
    return data[:size]


MAKERS = {"text": text, "binary": binary, "compressed": compressed}
SUFFIX = {"text": ".txt", "binary": ".dll", "compressed": ".cab"}


def plan(rng):
    """(relative name, kind, size) of every file: the small ones share TOTAL - BIG in
    random proportions."""
    entries = [(f"data/big/media.bin", "binary", BIG)]
    small = [(kind, i) for kind, count in COUNTS.items() for i in range(count)]
    weights = [rng.uniform(0.2, 1.8) for _ in small]
    budget = TOTAL - BIG
    sizes = [int(budget * w / sum(weights)) for w in weights]
    sizes[-1] += budget - sum(sizes)
    for (kind, i), size in zip(small, sizes):
        folder = ("bin" if kind == "binary" else "doc" if kind == "text" else "pack") + f"/{i % 4}"
        entries.append((f"{folder}/{kind}{i:03d}{SUFFIX[kind]}", kind, size))
    return entries


def make_bench_files(folder):
    folder = Path(folder)
    marker = folder / ".benchdata"
    if marker.exists() and marker.read_text() == VERSION:
        return folder
    rng = random.Random(20240601)
    for name, kind, size in plan(rng):
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if kind == "binary" and size == BIG:  # the big file: every kind of content in turn
            parts = [MAKERS[k](rng, BIG // 4) for k in ("text", "binary", "compressed", "binary")]
            path.write_bytes(b"".join(parts))
        else:
            path.write_bytes(MAKERS[kind](rng, size))
    marker.write_text(VERSION)
    return folder


if __name__ == "__main__":
    make_bench_files(sys.argv[1])
