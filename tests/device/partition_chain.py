#!/usr/bin/env python3
"""Partition chains made by an outside tool, read by the partition-table reader.

sfdisk (util-linux) writes DOS partition tables into disk images: a primary partition,
an extended partition and three logical partitions behind it, once with the extended
type 0x05 and once with Linux's extended type 0x85. The program partitiontable.exe
reads each image through the simulated machine's image-backed disk and prints the list
it got. sfdisk's own listing (sfdisk -J) is the oracle for the starts and sizes.

sfdisk cannot make a broken chain, so two images are patched here with Python after
sfdisk has written them (the extended boot records are found by following the chain
with struct): one whose last record links back to an earlier one (a cyclic chain), and
one whose second logical partition starts beyond 32 bits when its record's position is
added (an overflowing start).

Usage: partition_chain.py PARTITIONTABLE.exe (or partition_chain.sh, which ctest runs)
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SECTORS = 131072  # 64 MiB
EXTENDED = (0x05, 0x0F)

LAYOUT = """label: dos
unit: sectors

start=2048, size=20480, type=c
start=22528, size=100000, type={extended}
start=24576, size=10240, type=7
start=36864, size=10240, type=b
start=49152, size=10240, type=83
"""


def make_image(path, extended):
    with open(path, "wb") as f:
        f.truncate(SECTORS * 512)
    subprocess.run(["sfdisk", "-q", "--no-reread", "--no-tell-kernel", path],
                   input=LAYOUT.format(extended=extended), text=True, check=True)
    table = json.loads(subprocess.run(["sfdisk", "-J", path], capture_output=True, text=True,
                                      check=True).stdout)["partitiontable"]["partitions"]
    # (number, start, size, type) as sfdisk lists them; numbers 5 and up are logical.
    return [(int(p["node"][len(path):]), p["start"], p["size"], int(p["type"], 16)) for p in table]


def entries(sector):
    return [struct.unpack_from("<B3xB3xII", sector, 446 + 16 * i) for i in range(4)]


def chain(path):
    """The LBAs of the extended boot records, in chain order (types 0x05 and 0x0F)."""
    with open(path, "rb") as f:
        mbr = f.read(512)
        base = next(e[2] for e in entries(mbr) if e[1] in EXTENDED)
        records, lba = [], base
        while lba and lba not in records:
            records.append(lba)
            f.seek(lba * 512)
            link = [e for e in entries(f.read(512)) if e[1] in EXTENDED]
            lba = base + link[0][2] if link else 0
    return base, records


def patch_entry(path, lba, index, start, kind=None, size=None):
    """Writes a new relative start (and type and size, when given) into entry index of
    the sector at lba."""
    with open(path, "r+b") as f:
        at = lba * 512 + 446 + 16 * index
        if kind is not None:
            f.seek(at + 4)
            f.write(bytes([kind]))
        f.seek(at + 8)
        f.write(struct.pack("<I", start))
        if size is not None:
            f.write(struct.pack("<I", size))


def read_table(program, path):
    windows = "Z:" + path.replace("/", "\\")
    out = subprocess.run([os.path.join(TOP, "scripts", "wine-run.sh"), program, windows, str(SECTORS)],
                         capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("partitiontable failed (%d): %s" % (out.returncode, out.stderr.strip()[-400:]))
    listed, count = [], None
    for line in out.stdout.splitlines():
        words = line.split()
        if words and words[0] == "entry":
            listed.append((int(words[1]), int(words[2], 16), int(words[3]), int(words[4])))
        elif words and words[0] == "count":
            count = int(words[1])
    return listed, count


def partitions(listed):
    """The partitions of a list: non-empty entries except the links of the records."""
    return sorted((start, size, kind) for index, kind, start, size in listed
                  if size and not (index >= 4 and kind in EXTENDED))


def expected(table, numbers):
    return sorted((start, size, kind) for number, start, size, kind in table if number in numbers)


def main():
    program = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        def check(what, listed, count, want, want_count):
            nonlocal failures
            got = partitions(listed)
            ok = got == want and count == want_count and len(listed) == count
            print("partition_chain: %s: %s" % (what, "ok" if ok else "FAILED"))
            if not ok:
                print("  listed %s (count %s)\n  wanted %s (count %d)" % (got, count, want, want_count))
                failures += 1

        plain = os.path.join(work, "plain.img")
        table = make_image(plain, "5")
        listed, count = read_table(program, plain)
        # The MBR and one record per logical partition, every start absolute.
        check("sfdisk chain of type 0x05", listed, count, expected(table, {1, 2, 5, 6, 7}), 16)

        linux = os.path.join(work, "linux.img")
        table = make_image(linux, "85")
        listed, count = read_table(program, linux)
        # sfdisk follows 0x85; the reader does not: the MBR alone.
        check("sfdisk chain of type 0x85 is not followed", listed, count, expected(table, {1, 2}), 4)

        cyclic = os.path.join(work, "cyclic.img")
        table = make_image(cyclic, "5")
        base, records = chain(cyclic)
        assert len(records) == 3, records
        # The last record gets a link (its second entry, empty until now) back to the
        # second record.
        patch_entry(cyclic, records[2], 1, records[1] - base, kind=0x05, size=1000)
        with open(cyclic, "rb") as f:
            f.seek(records[2] * 512)
            link = entries(f.read(512))[1]
        assert link[1] in EXTENDED and base + link[2] == records[1], link
        listed, count = read_table(program, cyclic)
        check("cyclic chain (patched): every record once", listed, count, expected(table, {1, 2, 5, 6, 7}), 16)

        overflow = os.path.join(work, "overflow.img")
        table = make_image(overflow, "5")
        base, records = chain(overflow)
        # The second logical partition's start, counted from its record, passes 2^32.
        patch_entry(overflow, records[1], 0, 0x100000000 - records[1] + 5)
        listed, count = read_table(program, overflow)
        check("overflowing start (patched): the walk ends before its record", listed, count,
              expected(table, {1, 2, 5}), 8)
    print("%d passed, %d failed" % (4 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
