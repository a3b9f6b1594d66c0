#!/usr/bin/env python3
"""Picture decoding against Pillow: PNG and JPEG files that Pillow writes
decode to the pixels that Pillow itself reads from them; complete files of
more than 4096 x 4096 pixels are refused, and under a cap of 1024 pixels a
side (the card pictures' cap) wider or higher ones too."""
import io
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

PROBE = sys.argv[1]
RGBA, RGB, BGR = 0, 2, 3


def decode(data, folder, command="decode-image"):
    src = os.path.join(folder, "in.bin")
    dst = os.path.join(folder, "out.bin")
    with open(src, "wb") as f:
        f.write(data)
    if os.path.exists(dst):
        os.remove(dst)
    result = subprocess.run([PROBE, command, src, dst], timeout=60, capture_output=True)
    if result.returncode != 0:
        return None
    with open(dst, "rb") as f:
        out = f.read()
    width, height, fmt = struct.unpack("<HHB", out[:5])
    return width, height, fmt, out[5:]


def pattern(width, height, mode):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13 + 7) % 256)
                   for y in range(height) for x in range(width)])
    return image.convert(mode) if mode != "RGB" else image


def save(image, fmt, **options):
    buffer = io.BytesIO()
    image.save(buffer, fmt, **options)
    return buffer.getvalue()


def palette_with_transparency():
    image = pattern(5, 4, "RGB").quantize(8)
    return save(image, "PNG", transparency=0)


def grey16():
    image = Image.new("I;16", (4, 3))
    image.putdata([(i * 4099) % 65536 for i in range(12)])
    return save(image, "PNG")


def expected_from_pillow(data, fmt):
    image = Image.open(io.BytesIO(data))
    if fmt == BGR:
        r, g, b = image.convert("RGB").split()
        return Image.merge("RGB", (b, g, r)).tobytes()
    if image.mode in ("I", "I;16"):
        # Channels cut to their high byte, as 16-bit samples are.
        grey = bytes(v >> 8 for v in image.getdata())
        return bytes(c for v in grey for c in (v, v, v))
    return image.convert("RGBA" if fmt == RGBA else "RGB").tobytes()


def main():
    cases = [
        # name, bytes, expected format
        ("rgb 3x2", save(pattern(3, 2, "RGB"), "PNG"), RGB),
        ("rgba 3x2", save(pattern(3, 2, "RGBA"), "PNG"), RGBA),
        ("rgb 1 row", save(pattern(7, 1, "RGB"), "PNG"), RGB),
        ("rgb 3 rows", save(pattern(2, 3, "RGB"), "PNG"), RGB),
        ("grey 8-bit", save(pattern(6, 5, "L"), "PNG"), RGB),
        ("grey 1-bit", save(pattern(9, 3, "1"), "PNG"), RGB),
        ("grey 16-bit", grey16(), RGB),
        ("grey with alpha", save(pattern(4, 4, "LA"), "PNG"), RGBA),
        ("palette", save(pattern(5, 4, "RGB").quantize(16), "PNG"), RGB),
        ("palette with transparency", palette_with_transparency(), RGBA),
        ("jpeg 16x8", save(pattern(16, 8, "RGB"), "JPEG", quality=90), BGR),
        ("jpeg 1x1", save(pattern(1, 1, "RGB"), "JPEG"), BGR),
        ("jpeg odd 13x7 4:2:0", save(pattern(13, 7, "RGB"), "JPEG", quality=75, subsampling=2), BGR),
    ]
    failures = []
    with tempfile.TemporaryDirectory(prefix="devices_codecs_image_") as folder:
        for name, data, fmt in cases:
            image = Image.open(io.BytesIO(data))
            got = decode(data, folder)
            if got is None:
                failures.append(f"{name}: not decoded")
                continue
            width, height, got_fmt, pixels = got
            expected = expected_from_pillow(data, fmt)
            if (width, height, got_fmt) != (image.width, image.height, fmt):
                failures.append(f"{name}: got {width}x{height} format {got_fmt}, "
                                f"expected {image.width}x{image.height} format {fmt}")
            elif pixels != expected:
                diff = next(i for i in range(min(len(pixels), len(expected))) if pixels[i] != expected[i]) \
                    if len(pixels) == len(expected) else -1
                failures.append(f"{name}: pixels differ (sizes {len(pixels)} vs {len(expected)}, first at {diff})")

        png = save(pattern(4, 4, "RGB"), "PNG")
        refused = [
            ("gif", save(pattern(4, 4, "RGB"), "GIF")),
            ("one byte", b"\x89"),
            ("empty", b""),
            ("png cut inside the image data", png[: len(png) - 20]),
            ("png shorter than its signature", png[:6] + b"\xff\xd8"),
            ("jpeg cut after its header", save(pattern(16, 16, "RGB"), "JPEG")[:200]),
            ("signature inside other bytes", b"\xff\xd8" + png[:8] + b"garbage" * 10),
            # Complete pictures that Pillow reads, one pixel past 4096 x 4096 a side.
            ("png of 4097 x 4097, over the pixel limit", save(Image.new("1", (4097, 4097)), "PNG")),
            ("jpeg of 4097 x 4097, over the pixel limit", save(Image.new("L", (4097, 4097)), "JPEG", quality=10)),
        ]
        for name, data in refused:
            if decode(data, folder) is not None:
                failures.append(f"{name}: decoded although it is no complete picture")
        capped = [
            # name, bytes, expected format (None: refused)
            ("png 100x100 under the cap", save(pattern(100, 100, "RGB"), "PNG"), RGB),
            ("jpeg 100x100 under the cap", save(pattern(100, 100, "RGB"), "JPEG", quality=90), BGR),
            ("png 1024x2 at the cap", save(pattern(1024, 2, "RGB"), "PNG"), RGB),
            ("png 2000x10 over the cap", save(pattern(2000, 10, "RGB"), "PNG"), None),
            ("jpeg 10x2000 over the cap", save(pattern(10, 2000, "RGB"), "JPEG", quality=50), None),
        ]
        for name, data, fmt in capped:
            got = decode(data, folder, "decode-image-capped")
            if fmt is None:
                if got is not None:
                    failures.append(f"{name}: decoded although it is over the cap")
            elif got is None:
                failures.append(f"{name}: not decoded")
            elif got != (*Image.open(io.BytesIO(data)).size, fmt, expected_from_pillow(data, fmt)):
                failures.append(f"{name}: differs from what Pillow reads")
        # Pillow reads our JPEG encoder's files, red first: a smooth picture
        # (red across, green down) survives JPEG closely.
        for width, height in ((16, 8), (13, 7), (1, 1)):
            image = Image.new("RGB", (width, height))
            image.putdata([(x * 255 // width, y * 255 // height, 60) for y in range(height) for x in range(width)])
            src = os.path.join(folder, "rgb.bin")
            dst = os.path.join(folder, "out.jpg")
            with open(src, "wb") as f:
                f.write(struct.pack("<HH", width, height) + image.tobytes())
            if subprocess.run([PROBE, "encode-jpeg", src, dst], timeout=60, capture_output=True).returncode != 0:
                failures.append(f"encode {width}x{height}: failed")
                continue
            read = Image.open(dst)
            if (read.width, read.height, read.mode) != (width, height, "RGB"):
                failures.append(f"encode {width}x{height}: Pillow reads {read.width}x{read.height} {read.mode}")
                continue
            worst = max(abs(a - b) for a, b in zip(read.tobytes(), image.tobytes()))
            mean = sum(abs(a - b) for a, b in zip(read.tobytes(), image.tobytes())) / (width * height * 3)
            if mean > 6 or worst > 40:
                failures.append(f"encode {width}x{height}: mean difference {mean:.1f}, worst {worst}")
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
