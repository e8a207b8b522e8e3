#!/usr/bin/env python3
"""Writes the game's icon (a white P on a blue parking sign) as icon-192.png and icon-512.png."""
import struct
import sys
import zlib

BLUE = (31, 95, 191)
WHITE = (255, 255, 255)


def inside_p(u, v):
    """The letter P in the unit square, u right, v down."""
    stem = 0.30 <= u <= 0.44 and 0.20 <= v <= 0.80
    # The bowl: a ring right of the stem, between the top and the middle.
    cx, cy, ro, ri = 0.50, 0.38, 0.20, 0.08
    d2 = (u - cx) ** 2 + (v - cy) ** 2
    bowl = u >= cx and ri * ri <= d2 <= ro * ro
    bars = 0.30 <= u <= cx and (0.18 <= v <= 0.30 or 0.46 <= v <= 0.58)
    return stem or bowl or bars


def pixel(u, v):
    # A rounded square leaves the corners clear; maskable icons are cut to a circle anyway.
    r = 0.12
    qx, qy = max(abs(u - 0.5) - (0.5 - r), 0), max(abs(v - 0.5) - (0.5 - r), 0)
    if qx * qx + qy * qy > r * r:
        return (0, 0, 0, 0)
    return (*(WHITE if inside_p(u, v) else BLUE), 255)


def png(size):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            # 2x2 samples smooth the edges.
            acc = [0, 0, 0, 0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    p = pixel((x + sx) / size, (y + sy) / size)
                    for i in range(4):
                        acc[i] += p[i]
            row += bytes(a // 4 for a in acc)
        rows.append(bytes(row))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for size in (192, 512):
        with open(f"{out}/icon-{size}.png", "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
