#!/usr/bin/env python3
"""Writes the hostile pictures of tests/data/picture-malformed/: one file per way a picture from
outside may lie (a length past its element, a huge declared size in a small file, a container
holding a damaged PNG), for every format PictureReader takes or names. Each is small; the tests
say what each must give. The same files, and a few whole small pictures of each format taken,
seed the fuzz corpus fuzz/corpus/picture_reader/. Run it again after changing a case: the files
are written afresh.

    scripts/hostile-pictures.py
"""
import os
import struct
import zlib


def chunk(kind, data, length=None):
    body = kind + data
    return struct.pack(">I", len(data) if length is None else length) + body + struct.pack(">I", zlib.crc32(body))


def png(width=1, height=1, extra=b"", pixels=True):
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra
    if pixels:
        out += chunk(b"IDAT", zlib.compress(b"\0" + b"\xff" * 4 * width)) + chunk(b"IEND", b"")
    return out


def png_huge_ztxt(total):
    """A PNG of `total` bytes, cut inside a zTXt chunk that declares 0x7FFFFFF0 bytes."""
    start = png(16, 16, pixels=False)
    head = struct.pack(">I", 0x7FFFFFF0) + b"zTXt"
    data = b"Comment\0\0" + zlib.compress(b"A" * 4096)
    body = (data + b"\0" * total)[: total - len(start) - len(head)]
    return start + head + body


def ico(entries, kind=1, count=None):
    """entries: (width, height, payload, length or None, offset or None)."""
    count = len(entries) if count is None else count
    out = struct.pack("<HHH", 0, kind, count)
    at = 6 + 16 * len(entries)
    payloads = b""
    for width, height, payload, length, offset in entries:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                           len(payload) if length is None else length, at if offset is None else offset)
        at += len(payload)
        payloads += payload
    return out + payloads


def dib(width, height, bits=32, compression=0, colours=0, header=40, body=b""):
    return struct.pack("<IiiHHIIiiII", header, width, height * 2, 1, bits, compression, 0, 0, 0, colours, 0) + body


def jpeg(segments):
    return b"\xff\xd8" + b"".join(segments) + b"\xff\xd9"


def segment(marker, data, length=None):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2 if length is None else length) + data


def sof(width, height, components=3):
    return segment(0xC0, struct.pack(">BHHB", 8, height, width, components)
                   + b"".join(bytes([i + 1, 0x11, 0]) for i in range(components)))


def sos(components=3):
    return segment(0xDA, bytes([components]) + b"".join(bytes([i + 1, 0]) for i in range(components)) + b"\0\x3f\0")


def bmp(width, height, bits=24, compression=0, header=40, pixels_at=None, body=b"", colours=0):
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(body), 2835, 2835, colours, 0)
    info += b"\0" * (header - len(info))
    at = 14 + len(info) if pixels_at is None else pixels_at
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(body), 0, 0, at) + info + body


CASES = {
    # A PNG whose zTXt chunk declares 0x7FFFFFF0 bytes, inside a 130-byte icon and cursor file.
    "ico-png-ztxt-huge.ico": ico([(16, 16, png_huge_ztxt(108), None, None)]),
    "cur-png-ztxt-huge.cur": ico([(16, 16, png_huge_ztxt(108), None, None)], kind=2),
    "png-ztxt-huge.png": png_huge_ztxt(108),
    "ico-entry-past-end.ico": ico([(16, 16, png(), 4000, None)]),
    "ico-second-entry-past-end.ico": ico([(1, 1, png(), None, None), (32, 32, png(), None, 0x7FFFFFF0)]),
    "ico-entry-inside-directory.ico": ico([(1, 1, png(), None, 6)]),
    "ico-directory-cut.ico": ico([(1, 1, png(), None, None)], count=300),
    "ico-png-enormous.ico": ico([(0, 0, png(60000, 60000, pixels=False) + chunk(b"IEND", b""), None, None)]),
    "ico-bitmap-over-pixel-cap.ico": ico([(0, 0, dib(8193, 4097), None, None)]),
    "ico-bitmap-rows-past-end.ico": ico([(64, 64, dib(64, 64, body=b"\0" * 100), None, None)]),
    "ico-bitmap-palette-too-large.ico": ico([(16, 16, dib(16, 16, bits=4, colours=300), None, None)]),
    "ico-bitmap-header-length-huge.ico": ico([(16, 16, dib(16, 16, header=0x7FFFFFFF), None, None)]),
    "ico-bitmap-compressed.ico": ico([(16, 16, dib(16, 16, bits=8, compression=1), None, None)]),
    # JPEG: a size no picture here may have in a few bytes, lengths past the end, odd frames.
    "jpeg-huge-size.jpg": jpeg([sof(65535, 65535), sos(), b"\0" * 16]),
    "jpeg-over-pixel-cap.jpg": jpeg([sof(8193, 4097), sos(), b"\0" * 16]),
    "jpeg-segment-past-end.jpg": b"\xff\xd8" + segment(0xE1, b"Exif\0\0", length=0xFFFF),
    "jpeg-frame-five-components.jpg": jpeg([sof(16, 16, components=5), sos(1)]),
    "jpeg-frame-length-lies.jpg": jpeg([segment(0xC0, struct.pack(">BHHB", 8, 16, 16, 3) + b"\x01\x11\0")]),
    "jpeg-scan-before-frame.jpg": jpeg([sos()]),
    "jpeg-too-many-scans.jpg": jpeg([sof(16, 16)] + [sos() + b"\x12\x34" for _ in range(101)]),
    "jpeg-no-frame.jpg": b"\xff\xd8\xff\xd9",
    # BMP: rows the file does not hold, a run-length bomb, lengths past the end.
    "bmp-huge-size.bmp": bmp(100000, 100000),
    "bmp-run-length-bomb.bmp": bmp(8193, 4097, bits=8, compression=1, colours=1, pixels_at=58,
                                   body=b"\0\0\0\0" + b"\xff\0" * 8 + b"\0\1"),
    "bmp-rows-past-end.bmp": bmp(64, 64, body=b"\0" * 100),
    "bmp-pixels-past-end.bmp": bmp(1, 1, pixels_at=0x7FFFFFF0, body=b"\0" * 4),
    "bmp-header-length-odd.bmp": bmp(1, 1, header=1000)[:80],
    "bmp-palette-too-large.bmp": bmp(4, 4, bits=1, colours=3, body=b"\0" * 16),
    # Formats decoded by nothing of ours are refused, whatever they declare.
    "gif-huge-screen.gif": b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0, 0, 0) + b";",
    "tiff-huge.tif": b"II*\0" + struct.pack("<I", 8) + b"\0" * 16,
    "webp-huge.webp": b"RIFF" + struct.pack("<I", 0x7FFFFFF0) + b"WEBPVP8X" + b"\0" * 18,
    "xpm-huge.xpm": b'/* XPM */\nstatic char* x[] = {"60000 60000 1 1", " c #000"};\n',
    "tga-huge.tga": struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 65535, 65535, 32, 0) + b"\0" * 8,
}


def tiny_jpeg():
    """A 1 x 1 grey baseline JPEG: one quantisation table, one-code Huffman tables, one block."""
    dqt = segment(0xDB, b"\0" + b"\1" * 64)
    dc = segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    ac = segment(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    scan = segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + b"\x3f"
    return b"\xff\xd8" + dqt + sof(1, 1, components=1) + dc + ac + scan + b"\xff\xd9"


def bitmap_rows(rows):
    return b"".join(r + b"\0" * (-len(r) % 4) for r in rows)


# Whole small pictures of each format taken, for the fuzzer to start from.
SEEDS = {
    "seed-png.png": png(2, 1),
    "seed-jpeg.jpg": tiny_jpeg(),
    "seed-bmp-24.bmp": bmp(2, 2, body=bitmap_rows([b"\0\0\xff\0\xff\0", b"\xff\0\0\xff\xff\xff"])),
    "seed-bmp-rle8.bmp": bmp(4, 2, bits=8, compression=1, colours=2, pixels_at=62,
                             body=b"\0\0\0\0\xff\xff\xff\0" + b"\x04\x01\0\0\x04\x00\0\1"),
    "seed-ico-4-bits.ico": ico([(2, 2, dib(2, 2, bits=4, colours=2)
                                 + b"\0\0\xff\0\0\xff\0\0"
                                 + bitmap_rows([b"\x01", b"\x10"]) + bitmap_rows([b"\x40", b"\x00"]), None, None)]),
    "seed-ico-32-bits.ico": ico([(1, 1, dib(1, 1) + b"\x10\x20\x30\x80" + bitmap_rows([b"\0"]), None, None)]),
    "seed-cur-png.cur": ico([(2, 1, png(2, 1), None, None), (1, 1, png(), None, None)], kind=2),
}


def write(folder, cases):
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(cases.items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    assert len(CASES["ico-png-ztxt-huge.ico"]) == 130
    write(os.path.join(root, "tests", "data", "picture-malformed"), CASES)
    write(os.path.join(root, "fuzz", "corpus", "picture_reader"), {**CASES, **SEEDS})


if __name__ == "__main__":
    main()
