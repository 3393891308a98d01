#!/usr/bin/env python3
"""Writes the payload files that the setup tests carry as resources: bytes of a fixed
pseudo-random pattern, so that a file cut short or shifted never matches."""
import sys

def pattern(size, seed):
    out = bytearray(size)
    x = seed
    for i in range(size):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)

folder = sys.argv[1]
for name, size, seed in (("driver.bin", 4321, 1), ("image.bin", 70000, 2), ("empty.bin", 0, 3)):
    with open(f"{folder}/{name}", "wb") as f:
        f.write(pattern(size, seed))
