#!/usr/bin/env python3
"""Draws the tray item's flame (66 x 66 PNG) and writes it as C++ bytes.

Usage: scripts/teken_vlam.py schil/vlam_icoon.cpp [voorbeeld.png]
"""
import math
import struct
import sys
import zlib

MAAT = 66
STAP = 4  # samples per pixel along each axis


def in_vlam(x, y, punt, midden_y, straal, buig):
    """A teardrop: a circle at the bottom drawn out into a curved tip."""
    if y >= midden_y:
        return (x - 33) ** 2 + (y - midden_y) ** 2 <= straal ** 2
    if y < punt:
        return False
    t = (y - punt) / (midden_y - punt)
    breedte = straal * math.sin(t * math.pi / 2) ** 0.9
    # The tip leans a little, as a flame in a draught.
    as_x = 33 + buig * (1 - t) ** 2
    return abs(x - as_x) <= breedte


def kleur(x, y):
    if in_vlam(x, y, 13, 46, 10, -2.5):
        return (255, 226, 122, 255)  # the heart
    if in_vlam(x, y, 3, 43, 19, 5.0):
        return (242, 140, 40, 255)  # the flame
    return (0, 0, 0, 0)


def teken():
    rijen = []
    for py in range(MAAT):
        rij = bytearray([0])  # filter: none
        for px in range(MAAT):
            som = [0, 0, 0, 0]
            for sy in range(STAP):
                for sx in range(STAP):
                    k = kleur(px + (sx + 0.5) / STAP, py + (sy + 0.5) / STAP)
                    for i in range(3):
                        som[i] += k[i] * k[3]
                    som[3] += k[3]
            n = STAP * STAP
            a = som[3] / n
            if a == 0:
                rij += bytes(4)
            else:
                rij += bytes(round(som[i] / som[3]) for i in range(3)) + bytes([round(a)])
        rijen.append(bytes(rij))
    return b"".join(rijen)


def png(ruw):
    def stuk(soort, data):
        return struct.pack(">I", len(data)) + soort + data + struct.pack(">I", zlib.crc32(soort + data) & 0xFFFFFFFF)

    kop = struct.pack(">IIBBBBB", MAAT, MAAT, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + stuk(b"IHDR", kop) + stuk(b"IDAT", zlib.compress(ruw, 9)) + stuk(b"IEND", b"")


def main():
    data = png(teken())
    regels = []
    for i in range(0, len(data), 16):
        regels.append("    " + ", ".join(f"0x{b:02x}" for b in data[i : i + 16]) + ",")
    tekst = (
        "// The tray item's flame, 66 x 66 RGBA PNG. Drawn by scripts/teken_vlam.py; do not edit.\n"
        '#include "schil/vlam_icoon.hpp"\n\n'
        "namespace zindra::schil {\n\n"
        f"const unsigned char vlam_png[{len(data)}] = {{\n" + "\n".join(regels) + "\n};\n\n"
        "std::span<const unsigned char> vlam_icoon() { return {vlam_png, sizeof vlam_png}; }\n\n"
        "}  // namespace zindra::schil\n"
    )
    with open(sys.argv[1], "w") as f:
        f.write(tekst)
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(data)
    print(len(data), "bytes")


if __name__ == "__main__":
    main()
