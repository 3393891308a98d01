#!/usr/bin/env python3
"""Draws the suite's bitmaps with ImageMagick and writes them as Windows BMP files,
together with one resource script per group (GROUP.rc) that names them by their
resource numbers.

    make-art.py OUTPUT_FOLDER

Every picture is drawn at four times its size and scaled down, so that edges are
smooth. Pictures with transparent parts are written as 32-bit bitmaps whose fourth
byte is the alpha channel (the class library blends them over what lies beneath);
opaque pictures as 24-bit bitmaps.

The look: purple of the progress bars (#AD9EC9 to #57447B) for marks and frames,
white surfaces, grey for what is disabled.
"""
import math
import os
import struct
import subprocess
import sys

SCALE = 4

PURPLE_DARK = "#57447B"
PURPLE = "#7E68AE"
PURPLE_LIGHT = "#AD9EC9"
DISABLED_FILL = "#F2F2F2"
DISABLED_LINE = "#B4B4B4"
DISABLED_MARK = "#C9C1D9"
RED = "#C8333A"
AMBER = "#E8A317"
AMBER_MARK = "#4A3A10"


# --- drawing helpers: each returns MVG text in the picture's own pixel units ---------

def rounded_box(x0, y0, x1, y1, r, fill, stroke, width=1.0):
    return (f"fill {fill} stroke {stroke} stroke-width {width} "
            f"roundrectangle {x0},{y0} {x1},{y1} {r},{r} ")


def polyline(points, stroke, width):
    pts = " ".join(f"{x},{y}" for x, y in points)
    return (f"fill none stroke {stroke} stroke-width {width} stroke-linecap round "
            f"stroke-linejoin round polyline {pts} ")


def disc(cx, cy, r, fill):
    return f"fill {fill} stroke none circle {cx},{cy} {cx + r},{cy} "


def line(x0, y0, x1, y1, stroke, width):
    return (f"fill none stroke {stroke} stroke-width {width} stroke-linecap round "
            f"line {x0},{y0} {x1},{y1} ")


def triangle(fill):
    # A warning triangle with rounded corners over the whole 32 x 32 square.
    return (f"fill {fill} stroke {fill} stroke-width 3 stroke-linejoin round "
            f"polygon 16,3.5 29.5,28 2.5,28 ")


def question_mark(cx, top, colour, width):
    # A question mark 17 pixels high from top, centred on cx: a hook (an arc that ends
    # at 35 degrees, then a short line down to the middle), a stem and a dot.
    r = 4.5
    ex, ey = cx + r * math.cos(math.radians(35)), top + r + r * math.sin(math.radians(35))
    return (f"fill none stroke {colour} stroke-width {width} stroke-linecap round "
            f"stroke-linejoin round ellipse {cx},{top + r} {r},{r} 180,395 "
            f"polyline {ex:.2f},{ey:.2f} {cx},{top + 9} {cx},{top + 11.5} "
            + disc(cx, top + 15.6, width * 0.62, colour))


# --- the pictures -----------------------------------------------------------------

def check_box(checked, enabled):
    if enabled:
        fill, edge, mark = (PURPLE_DARK, PURPLE_DARK, "white") if checked else ("white", PURPLE_DARK, None)
    else:
        fill, edge, mark = (DISABLED_MARK, DISABLED_MARK, "white") if checked else (DISABLED_FILL, DISABLED_LINE, None)
    mvg = rounded_box(1.5, 1.5, 14.5, 14.5, 2.5, fill, edge)
    if mark:
        mvg += polyline([(4.5, 8.2), (7, 10.8), (11.8, 5.2)], mark, 1.9)
    return mvg


def info_icon():
    return (disc(16, 16, 14.5, PURPLE_DARK) + disc(16, 9.5, 2.1, "white")
            + line(16, 14.5, 16, 23, "white", 3.6))


def error_icon():
    return (disc(16, 16, 14.5, RED) + line(11, 11, 21, 21, "white", 3.2)
            + line(21, 11, 11, 21, "white", 3.2))


def question_icon():
    return disc(16, 16, 14.5, PURPLE) + question_mark(16, 8, "white", 3.0)


def warning_icon():
    return (triangle(AMBER) + line(16, 12, 16, 19.5, AMBER_MARK, 3.0)
            + disc(16, 24, 1.8, AMBER_MARK))


def warning_question_icon():
    return triangle(AMBER) + question_mark(16, 10.5, AMBER_MARK, 2.6)


def banner_background(width, height):
    # A white-to-lavender band, one stripe per pixel row, with a purple rule at the foot.
    mvg = ""
    top, bottom = (255, 255, 255), (0xE4, 0xDD, 0xF0)
    for y in range(height):
        t = y / max(1, height - 1)
        r, g, b = (round(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        mvg += f"fill #{r:02X}{g:02X}{b:02X} stroke none rectangle 0,{y} {width},{y + 1} "
    return mvg + f"fill {PURPLE_DARK} stroke none rectangle 0,{height - 3} {width},{height} "


def drive_icon(x, y):
    # An external disk seen from the front: a rounded case, its slot and its light.
    return (rounded_box(x, y, x + 58, y + 40, 6, "white", PURPLE_DARK, 2.2)
            + rounded_box(x + 6, y + 7, x + 52, y + 26, 3, PURPLE_LIGHT, PURPLE, 1.2)
            + line(x + 10, y + 33, x + 34, y + 33, DISABLED_LINE, 2.0)
            + disc(x + 47, y + 33, 2.6, "#3FB950"))


def fat_tables(x, y):
    # Two tables of cells, the first cells taken: the file allocation tables just laid.
    mvg = ""
    for row, filled in ((0, 3), (1, 3)):
        for col in range(6):
            fill = PURPLE if col < filled else "white"
            mvg += rounded_box(x + col * 17, y + row * 17, x + col * 17 + 13, y + row * 17 + 13, 2, fill,
                               PURPLE_DARK, 1.2)
    return mvg


def format_main_banner():
    return banner_background(314, 75) + drive_icon(18, 14) + fat_tables(130, 17)


def format_dialog_banner():
    # The disk with a sweep over it: its surface being laid anew.
    mvg = banner_background(314, 75) + drive_icon(18, 14)
    cx, cy, r = 170, 36, 24
    mvg += f"fill none stroke {PURPLE_LIGHT} stroke-width 5 circle {cx},{cy} {cx + r},{cy} "
    arc = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in range(-90, 121, 6)]
    mvg += polyline([(round(x, 2), round(y, 2)) for x, y in arc], PURPLE_DARK, 5)
    return mvg + polyline([(cx - 10, cy), (cx - 3, cy + 8), (cx + 11, cy - 8)], PURPLE_DARK, 4.5)


def solid(colour):
    return f"fill {colour} stroke none rectangle 0,0 1000,1000 "


# (resource number, file name, group, width, height, MVG, transparent)
PICTURES = [
    # Check boxes of every program: checked, checked-disabled, unchecked, unchecked-disabled.
    (21200, "check-on", "common", 16, 16, check_box(True, True), True),
    (21201, "check-on-disabled", "common", 16, 16, check_box(True, False), True),
    (21202, "check-off", "common", 16, 16, check_box(False, True), True),
    (21203, "check-off-disabled", "common", 16, 16, check_box(False, False), True),
    # The message dialog's icons.
    (21190, "msg-info", "common", 32, 32, info_icon(), True),
    (21191, "msg-warning", "common", 32, 32, warning_icon(), True),
    (21192, "msg-error", "common", 32, 32, error_icon(), True),
    (21193, "msg-question", "common", 32, 32, question_icon(), True),
    (21194, "msg-warning-question", "common", 32, 32, warning_question_icon(), True),
    # Gravolt's main window and format dialog: the pictures at their tops.
    (21390, "format-main", "gravolt", 314, 75, format_main_banner(), False),
    (21391, "format-dialog", "gravolt", 314, 75, format_dialog_banner(), False),
    # Plain colour blocks that the tests tell apart by their colour.
    (101, "test-red", "test", 40, 20, solid("#FF0000"), False),
    (102, "test-green", "test", 40, 20, solid("#00FF00"), False),
    (103, "test-blue", "test", 40, 20, solid("#0000FF"), False),
    (104, "test-yellow", "test", 40, 20, solid("#FFFF00"), False),
]


def render_rgba(width, height, mvg):
    """Draws the MVG at SCALE times the size and returns the scaled-down RGBA bytes."""
    cmd = ["convert", "-size", f"{width * SCALE}x{height * SCALE}", "xc:none",
           "-affine", f"{SCALE},0,0,{SCALE},0,0", "-draw", mvg,
           "-filter", "Box", "-resize", f"{width}x{height}!", "-depth", "8", "RGBA:-"]
    data = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    if len(data) != width * height * 4:
        raise SystemExit(f"make-art: ImageMagick gave {len(data)} bytes for {width}x{height}")
    return data


def bmp_bytes(width, height, rgba, transparent):
    """A BMP file with a BITMAPINFOHEADER: 32-bit BGRA or 24-bit BGR, bottom row first."""
    bpp = 32 if transparent else 24
    stride = (width * bpp // 8 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b, a = rgba[(y * width + x) * 4:(y * width + x) * 4 + 4]
            if transparent:
                row += bytes((b, g, r, a))
            else:
                row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make-art.py OUTPUT_FOLDER")
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    groups = {}
    for number, name, group, width, height, mvg, transparent in PICTURES:
        path = os.path.join(out, name + ".bmp")
        with open(path, "wb") as f:
            f.write(bmp_bytes(width, height, render_rgba(width, height, mvg), transparent))
        groups.setdefault(group, []).append((number, path))
    for group, entries in groups.items():
        with open(os.path.join(out, group + ".rc"), "w") as f:
            f.write("// Made by resources/art/make-art.py.\n")
            for number, path in entries:
                f.write(f'{number} BITMAP "{path}"\n')


if __name__ == "__main__":
    main()
