#!/bin/sh
# Renders the application icons from icon.svg into this directory:
#   icon.ico        six PNG images, 32, 16, 24, 48, 64 and 256 pixels, in that
#                   order (the first one is the default window icon and the
#                   first entry of the executable's icon group)
#   32x32.png, 128x128.png, 128x128@2x.png (256 pixels)
#   icon.icns       128, 256 and 512 pixel PNG entries
# Every PNG is 8-bit RGBA without interlacing and carries only IHDR, IDAT and
# IEND, so the files are the same on every machine that renders them.
# Needs rsvg-convert, ImageMagick (convert, identify) and python3. The outputs are
# committed; run this again after changing icon.svg.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 24 32 48 64 128 256 512; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$work/svg-$size.png" "$here/icon.svg"
    # rsvg-convert drops the alpha channel of an opaque picture; the icon
    # formats want RGBA.
    convert "$work/svg-$size.png" -strip -define png:color-type=6 \
        -define png:bit-depth=8 "PNG32:$work/raw-$size.png"
done

python3 - "$work" "$here" <<'EOF'
import struct
import sys
import zlib

work, out = sys.argv[1], sys.argv[2]
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def clean_png(path, size):
    """Keep only IHDR, the image data (as one IDAT) and IEND."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        sys.exit(f"{path}: not a PNG file")
    pos, ihdr, idat = len(SIGNATURE), None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            ihdr = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
    if (width, height) != (size, size) or depth != 8 or colour != 6 or interlace != 0:
        sys.exit(f"{path}: expected {size}x{size} 8-bit RGBA without interlacing, got "
                 f"{width}x{height} depth {depth} colour type {colour} interlace {interlace}")
    return SIGNATURE + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


png = {size: clean_png(f"{work}/raw-{size}.png", size)
       for size in (16, 24, 32, 48, 64, 128, 256, 512)}


def write(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)


write("32x32.png", png[32])
write("128x128.png", png[128])
write("128x128@2x.png", png[256])

# ICO: directory header, one 16-byte entry per image (a size of 256 is
# written as 0), then the PNG streams in the same order.
order = (32, 16, 24, 48, 64, 256)
offset = 6 + 16 * len(order)
ico = struct.pack("<HHH", 0, 1, len(order))
for size in order:
    side = size if size < 256 else 0
    ico += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png[size]), offset)
    offset += len(png[size])
ico += b"".join(png[size] for size in order)
write("icon.ico", ico)

# ICNS: big-endian container of (type, length including the 8-byte header,
# data) elements; ic07/ic08/ic09 hold PNG streams of 128, 256 and 512 pixels.
elements = b"".join(kind + struct.pack(">I", 8 + len(png[size])) + png[size]
                    for kind, size in ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512)))
write("icon.icns", b"icns" + struct.pack(">I", 8 + len(elements)) + elements)
EOF

# The icon has no transparent area: every pixel of every size is opaque.
for size in 16 24 32 48 64 128 256 512; do
    if [ "$(identify -format '%[fx:minima.a]' "$work/raw-$size.png")" != "1" ]; then
        echo "render.sh: the ${size}x${size} rendering has transparent pixels" >&2
        exit 1
    fi
done
