#!/usr/bin/env python3
"""Make the distance-field glyph sheet of the labels painted on models, and
its descriptor, from the shipped DejaVu Sans:
    tools/make_label_font.py data/fonts/DejaVuSans.ttf data/fonts

Writes <out>/label3d.dds (DXT5, 512 x 256, the signed distance in the alpha
channel: 0.5 on the outline, rising inside) and <out>/sdf_definition.txt (a
bitmap-font descriptor in text form). Every printable ASCII character is
drawn by ImageMagick at 4 times the sheet's scale; the exact Euclidean
distance to the outline is computed here at that scale and sampled at the
centre of each sheet pixel. Plain integer and float maths only, so the
output is the same on every machine with the same ImageMagick.
"""

import math
import os
import re
import subprocess
import sys
import tempfile

SCALE = 4             # drawing pixels per sheet pixel
FONT_SIZE = 32        # sheet pixels per em
SPREAD = 4            # sheet pixels from the outline to distance 0 or 1
PAD = SPREAD          # sheet pixels of free border around each glyph
SHEET_W, SHEET_H = 512, 256
CHARS = range(32, 127)
INF = 1e20


def escape(char):
    """ImageMagick reads '%', '\\' and a leading '@' in texts specially."""
    return {"%": "%%", "\\": "\\\\", "@": "\\@"}.get(char, char)


def metrics(font, text):
    """(bounds x1, y1, x2, y2 above the baseline, advance, ascent, descent) in drawing pixels."""
    out = subprocess.run(
        ["convert", "-debug", "annotate", "xc:", "-font", font, "-pointsize", str(FONT_SIZE * SCALE),
         "-annotate", "0", escape(text), "null:"],
        capture_output=True, text=True, check=True).stderr
    m = re.search(r"ascent: ([-\d.]+); descent: ([-\d.]+);.*bounds: ([-\d.]+),([-\d.]+)\s+([-\d.]+),([-\d.]+); "
                  r"origin: ([-\d.]+),", out)
    if not m:
        return None
    ascent, descent, x1, y1, x2, y2, advance = (float(v) for v in m.groups())
    return x1, y1, x2, y2, advance, ascent, descent


def draw(font, char, width, height, x, y):
    """The character drawn white on black with its origin at (x, y); rows from the top."""
    raw = subprocess.run(
        ["convert", "-size", f"{width}x{height}", "xc:black", "-font", font, "-pointsize",
         str(FONT_SIZE * SCALE), "-fill", "white", "-annotate", f"+{x}+{y}", escape(char), "-depth", "8",
         "gray:-"], capture_output=True, check=True).stdout
    return [[raw[r * width + c] >= 128 for c in range(width)] for r in range(height)]


def edt_1d(f):
    """Squared distance transform of one line (Felzenszwalb and Huttenlocher)."""
    n = len(f)
    d = [0.0] * n
    v = [0] * n
    z = [0.0] * (n + 1)
    k = 0
    z[0], z[1] = -INF, INF
    for q in range(1, n):
        s = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k])
        while s <= z[k]:
            k -= 1
            s = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k])
        k += 1
        v[k] = q
        z[k], z[k + 1] = s, INF
    k = 0
    for q in range(n):
        while z[k + 1] < q:
            k += 1
        d[q] = (q - v[k]) ** 2 + f[v[k]]
    return d


def distances(mask):
    """Distance of every pixel to the nearest pixel where mask is true."""
    h, w = len(mask), len(mask[0])
    grid = [edt_1d([0.0 if mask[r][c] else INF for c in range(w)]) for r in range(h)]
    cols = [edt_1d([grid[r][c] for r in range(h)]) for c in range(w)]
    return [[math.sqrt(cols[c][r]) for c in range(w)] for r in range(h)]


def glyph_field(font, char, box):
    """The glyph's sheet-scale field (rows of bytes) and its cell in drawing pixels."""
    x1, y1, x2, y2 = box
    pad = PAD * SCALE
    left = math.floor((math.floor(x1) - pad) / SCALE) * SCALE
    top = math.ceil((math.ceil(y2) + pad) / SCALE) * SCALE
    right = math.ceil((math.ceil(x2) + pad) / SCALE) * SCALE
    bottom = math.floor((math.floor(y1) - pad) / SCALE) * SCALE
    width, height = right - left, top - bottom
    inside = draw(font, char, width, height, -left, top)
    outside = [[not p for p in row] for row in inside]
    to_inside = distances(inside)
    to_outside = distances(outside)
    field = []
    for r in range(height // SCALE):
        row = []
        for c in range(width // SCALE):
            # The centre of the sheet pixel, between drawing pixels.
            rs = [r * SCALE + SCALE // 2 - 1, r * SCALE + SCALE // 2]
            cs = [c * SCALE + SCALE // 2 - 1, c * SCALE + SCALE // 2]
            signed = sum(to_outside[y][x] - to_inside[y][x] for y in rs for x in cs) / 4.0
            value = 0.5 + signed / (2.0 * SPREAD * SCALE)
            row.append(max(0, min(255, int(round(value * 255)))))
        field.append(row)
    return field, (left, top, width, height)


def main():
    font, out_dir = sys.argv[1], sys.argv[2]
    sheet = [[0] * SHEET_W for _ in range(SHEET_H)]
    entries = []
    ascent = descent = None
    x = y = row_height = 0
    for code in CHARS:
        char = chr(code)
        m = metrics(font, char)
        if char == " ":
            wide, one = metrics(font, "x x"), metrics(font, "x")
            advance = wide[4] - 2 * one[4]
            entries.append((code, 0, 0, 0, 0, 0, 0, advance))
            continue
        x1, y1, x2, y2, advance, ascent, descent = m
        field, (left, top, width, height) = glyph_field(font, char, (x1, y1, x2, y2))
        w, h = width // SCALE, height // SCALE
        if x + w > SHEET_W:
            x, y, row_height = 0, y + row_height, 0
        if y + h > SHEET_H:
            sys.exit("glyph sheet full")
        for r in range(h):
            sheet[y + r][x:x + w] = field[r]
        entries.append((code, x, y, w, h, left // SCALE, top // SCALE, advance))
        x += w
        row_height = max(row_height, h)

    base = ascent / SCALE
    line_height = round((ascent - descent) / SCALE)
    lines = [f'info face="DejaVu Sans" size={FONT_SIZE} bold=0 italic=0 charset="" unicode=1 stretchH=100 '
             f'smooth=1 aa=1 padding={PAD},{PAD},{PAD},{PAD} spacing=0,0',
             f"common lineHeight={line_height} base={round(base)} scaleW={SHEET_W} scaleH={SHEET_H} pages=1 packed=0",
             'page id=0 file="label3d.dds"',
             f"chars count={len(entries)}"]
    for code, gx, gy, w, h, left, top, advance in entries:
        # Offsets as the descriptor counts them: from the pen to the cell's
        # left edge, and from the line's top down to the cell's top.
        yoffset = round(base - top) if h else round(base)
        lines.append(f"char id={code} x={gx} y={gy} width={w} height={h} xoffset={left} yoffset={yoffset} "
                     f"xadvance={advance / SCALE:.3f} page=0 chnl=15")
    with open(os.path.join(out_dir, "sdf_definition.txt"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")

    # White everywhere, the distance in the alpha channel.
    rgba = bytearray()
    for row in sheet:
        for value in row:
            rgba += bytes((255, 255, 255, value))
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "sheet.rgba")
        with open(raw, "wb") as f:
            f.write(rgba)
        subprocess.run(["convert", "-size", f"{SHEET_W}x{SHEET_H}", "-depth", "8", f"rgba:{raw}",
                        "-define", "dds:compression=dxt5", "-define", "dds:mipmaps=1",
                        os.path.join(out_dir, "label3d.dds")], check=True)


if __name__ == "__main__":
    main()
