#!/usr/bin/python3
"""Writes a short H.264 stream for the video-track interop test, made here by
FFmpeg's encoder (libx264 through python3-av): <count> frames of <width> x
<height>, constrained baseline, no B-frames, parameter sets before every key
frame. Each access unit is stored as a 4-byte big-endian length followed by
its Annex-B bytes.

usage: h264_frames.py <out file> [count] [width] [height]
"""
import struct
import sys

import av
import numpy

out_path = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 30
width = int(sys.argv[3]) if len(sys.argv) > 3 else 320
height = int(sys.argv[4]) if len(sys.argv) > 4 else 240

codec = av.CodecContext.create("libx264", "w")
codec.width, codec.height, codec.pix_fmt = width, height, "yuv420p"
codec.framerate = 30
codec.options = {"profile": "baseline", "preset": "ultrafast", "tune": "zerolatency",
                 "x264-params": "keyint=15:bframes=0:repeat-headers=1"}
units = []
for i in range(count):
    # A moving gradient, with some noise so that slices grow past one packet.
    y = numpy.fromfunction(lambda r, c: (r * 2 + c + i * 8) % 256, (height, width)).astype(numpy.uint8)
    y ^= numpy.random.default_rng(i).integers(0, 32, (height, width), dtype=numpy.uint8)
    frame = av.VideoFrame.from_ndarray(numpy.dstack([y, y, y]), format="rgb24").reformat(format="yuv420p")
    frame.pts = i
    units += [bytes(p) for p in codec.encode(frame)]
units += [bytes(p) for p in codec.encode(None)]
with open(out_path, "wb") as f:
    for unit in units:
        f.write(struct.pack(">I", len(unit)) + unit)
print(len(units))
