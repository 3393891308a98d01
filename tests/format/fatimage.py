#!/usr/bin/env python3
"""Reads a FAT16 or FAT32 image as the formatter must have written it, with struct and
nothing of the formatter's own code, for the shell-driven tests (oracles.sh).

  fatimage.py pattern IMAGE FIRST COUNT
      Fills sectors FIRST to FIRST + COUNT - 1 with the test pattern (the file is not
      extended).
  fatimage.py check IMAGE --start N --count N [expectations] [--patterned FIRST,COUNT ...]
      Checks the file system of the region (start and count in sectors of the image):
      every boot-sector field, the FAT32 backup boot sector and FSInfo, both FATs entry
      by entry, the root directory, the cluster-count bounds of the FAT type, and that
      every patterned sector the format has no business writing still holds the pattern.
      Expectations: --layout KIND,R,S,F,C  --label TEXT  --serial N  --geometry HEADS,SPT
      --root N  --bad N,N,...
  fatimage.py changed IMAGE --changed FIRST,COUNT ... --patterned FIRST,COUNT ...
      For a format that stopped: among the patterned sectors exactly those of the
      --changed ranges differ from the pattern.
Exit status 0 when everything holds; the first difference is printed.
"""
import argparse
import struct
import sys

SECTOR = 512


def pattern(sector):
    return bytes((sector * 131 + i * 7 + 0x5A) & 0xFF for i in range(SECTOR))


class Failure(Exception):
    pass


def expect(what, got, want):
    if got == want:
        return
    if isinstance(got, bytes) and len(got) > 16:
        at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        raise Failure(f"{what}: byte {at} is {got[at:at + 8].hex(' ')}, expected {want[at:at + 8].hex(' ')}")
    raise Failure(f"{what}: {got!r}, expected {want!r}")


def read(f, sector, count=1):
    f.seek(sector * SECTOR)
    data = f.read(count * SECTOR)
    if len(data) != count * SECTOR:
        raise Failure(f"sector {sector} lies beyond the image")
    return data


def ranges(values):
    out = []
    for v in values or []:
        first, count = (int(x, 0) for x in v.split(","))
        out.append((first, count))
    return out


def check_patterned(f, patterned, written):
    """Every patterned sector outside written (a predicate on image sectors) keeps the pattern."""
    for first, count in patterned:
        for n in range(first, first + count):
            if not written(n) and read(f, n) != pattern(n):
                raise Failure(f"sector {n} was changed but should have been left alone")


# Field names and struct layout of the BPB and of the FAT32 and FAT16 tails.
BPB = ("<3s8sHBHBHHBHHHII", ["jump", "oem", "bytsPerSec", "secPerClus", "rsvdSecCnt", "numFats", "rootEntCnt",
                             "totSec16", "media", "fatSz16", "secPerTrk", "numHeads", "hiddSec", "totSec32"])
FAT32 = ("<IHHIHH12s", ["fatSz32", "extFlags", "fsVer", "rootClus", "fsInfo", "bkBootSec", "reserved"])
TAIL = ("<BBBI11s8s", ["drvNum", "reserved1", "bootSig", "volId", "volLab", "filSysType"])


def parse(fmt, data, offset):
    layout, names = fmt
    return dict(zip(names, struct.unpack_from(layout, data, offset))), offset + struct.calcsize(layout)


def check(args):
    start, count = args.start, args.count
    with open(args.image, "rb") as f:
        boot = read(f, start)
        bpb, at = parse(BPB, boot, 0)
        fat32 = bpb["fatSz16"] == 0
        if fat32:
            ext, at = parse(FAT32, boot, at)
            bpb.update(ext)
        tail, at = parse(TAIL, boot, at)
        bpb.update(tail)
        kind = 12 if fat32 else 6
        r, s = bpb["rsvdSecCnt"], bpb["secPerClus"]
        fsz = bpb["fatSz32"] if fat32 else bpb["fatSz16"]
        d = 0 if fat32 else 32
        c = (count - r - 2 * fsz - d) // s
        if args.layout:
            expect("kind, R, S, F, C", (kind, r, s, fsz, c), tuple(int(x) for x in args.layout.split(",")))

        label = (args.label or "NO NAME").ljust(11).encode()
        heads, spt = (int(x) for x in (args.geometry or "255,63").split(","))
        want = {
            "jump": b"\xEB\x58\x90" if fat32 else b"\xEB\x3C\x90",
            "oem": b"OrvuF32 " if fat32 else b"OrvuF16 ",
            "bytsPerSec": 512, "numFats": 2, "rootEntCnt": 0 if fat32 else 512, "media": 0xF8,
            "secPerTrk": spt, "numHeads": heads, "hiddSec": start,
            "totSec16": count if not fat32 and count <= 0xFFFF else 0,
            "totSec32": count if fat32 or count > 0xFFFF else 0,
            "drvNum": 0x80, "reserved1": 0, "bootSig": 0x29, "volId": args.serial, "volLab": label,
            "filSysType": b"FAT32   " if fat32 else b"FAT16   ",
        }
        if fat32:
            want.update({"rsvdSecCnt": 32, "fatSz16": 0, "extFlags": 0, "fsVer": 0, "fsInfo": 1, "bkBootSec": 6,
                         "reserved": bytes(12), "rootClus": args.root})
        else:
            want.update({"rsvdSecCnt": 8})
        for name, value in want.items():
            expect(f"boot field {name}", bpb[name], value)
        expect("boot code", boot[at:510], bytes(510 - at))
        expect("boot signature", boot[510:], b"\x55\xAA")
        if s not in (1, 2, 4, 8, 16, 32, 64, 128):
            raise Failure(f"{s} sectors per cluster")

        # The cluster count decides the FAT type for every reader (4,085 by the FAT
        # standard, 4,096 for some readers).
        if fat32:
            if c < 65525:
                raise Failure(f"a FAT32 of {c} clusters is read as FAT16")
        elif not 4096 <= c <= 65524:
            raise Failure(f"a FAT16 of {c} clusters is read as another FAT type")
        per_sector = 128 if fat32 else 256
        if fsz < (c + 2) // per_sector + 1:
            raise Failure(f"a FAT of {fsz} sectors cannot hold {c} clusters")

        if fat32:
            expect("backup boot sector", read(f, start + 6), boot)
            fs_info = bytearray(SECTOR)
            fs_info[0:4] = b"RRaA"
            fs_info[484:488] = b"rrAa"
            fs_info[488:496] = b"\xFF" * 8
            fs_info[508:512] = b"\x00\x00\x55\xAA"
            expect("FSInfo", read(f, start + 1), bytes(fs_info))

        fat1 = read(f, start + r, fsz)
        fat2 = read(f, start + r + fsz, fsz)
        if fat1 != fat2:
            raise Failure("the two FATs differ")
        bad = set(int(x) for x in args.bad.split(",")) if args.bad else set()
        width = 4 if fat32 else 2
        entries = struct.unpack(f"<{len(fat1) // width}{'I' if fat32 else 'H'}", fat1)
        head = (0x0FFFFFF8, 0xFFFFFFFF) if fat32 else (0xFFF8, 0xFFFF)
        expect("FAT entries 0 and 1", entries[:2], head)
        for n in range(2, len(entries)):
            if fat32 and n == args.root:
                wanted = 0x0FFFFFFF
            elif n in bad:
                wanted = 0x0FFFFFF7 if fat32 else 0xFFF7
            else:
                wanted = 0
            if entries[n] != wanted:
                raise Failure(f"FAT entry {n}: {entries[n]:#x}, expected {wanted:#x}")

        if fat32:
            root_first, root_count = start + r + 2 * fsz + (args.root - 2) * s, s
        else:
            root_first, root_count = start + r + 2 * fsz, 32
        root = bytearray(read(f, root_first, root_count))
        if args.label:
            expect("label entry", bytes(root[:12]), label + b"\x08")
            root[:12] = bytes(12)
        expect("root directory", bytes(root), bytes(len(root)))

        def written(n):
            n -= start
            if fat32 and n in (0, 1, 6):
                return True
            if n == 0 or r <= n < r + 2 * fsz:
                return True
            return root_first - start <= n < root_first - start + root_count
        check_patterned(f, ranges(args.patterned), written)
    kind_name = "FAT32" if fat32 else "FAT16"
    print(f"fatimage: {args.image}: {kind_name}, R {r}, S {s}, F {fsz}, C {c}: every field as written")


def changed(args):
    spans = ranges(args.changed)
    with open(args.image, "rb") as f:
        check_patterned(f, ranges(args.patterned), lambda n: any(a <= n < a + k for a, k in spans))
        for first, count in spans:
            for n in range(first, first + count):
                if read(f, n) == pattern(n):
                    raise Failure(f"sector {n} should have been written before the stop")
    print(f"fatimage: {args.image}: only the sectors written before the stop changed")


def fill(args):
    with open(args.image, "r+b") as f:
        f.seek(0, 2)
        size = f.tell() // SECTOR
        for n in range(args.first, min(args.first + args.count, size)):
            f.seek(n * SECTOR)
            f.write(pattern(n))


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="command", required=True)
    pp = sub.add_parser("pattern")
    pp.add_argument("image")
    pp.add_argument("first", type=int)
    pp.add_argument("count", type=int)
    pc = sub.add_parser("check")
    pc.add_argument("image")
    pc.add_argument("--start", type=int, default=0)
    pc.add_argument("--count", type=int, required=True)
    pc.add_argument("--layout")
    pc.add_argument("--label")
    pc.add_argument("--serial", type=lambda x: int(x, 0), default=0)
    pc.add_argument("--geometry")
    pc.add_argument("--root", type=int, default=2)
    pc.add_argument("--bad")
    pc.add_argument("--patterned", action="append")
    pd = sub.add_parser("changed")
    pd.add_argument("image")
    pd.add_argument("--changed", action="append")
    pd.add_argument("--patterned", action="append")
    args = p.parse_args()
    try:
        {"pattern": fill, "check": check, "changed": changed}[args.command](args)
    except Failure as e:
        print(f"fatimage: {args.image}: {e}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
