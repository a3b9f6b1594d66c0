#!/usr/bin/python3
"""An offering aiortc peer that sends a video track (and opens a data channel
"operator") towards the peer under test.

    aiortc_video_sender.py [--audio]

With --audio the offer starts with an audio transceiver (sendrecv, aiortc's
own codecs) that the peer under test does not take. Writes "D 1 <escaped
sdp>" (its offer, with its candidates) on stdout, then reads "D 2 <escaped
sdp>" (the answer) on stdin. It then writes "S <state>" on each connection
state, "A" once it has taken the answer and "O <label>" when its channel, or
one that the peer under test opens, is open. The track's frames are a moving
gradient of 320 x 240 that aiortc's own encoder (H.264 through python3-av)
encodes. Loopback only. Ends when stdin closes.
"""
import asyncio
import sys

import aioice.ice
import av
import numpy
from aiortc import RTCPeerConnection, RTCSessionDescription, VideoStreamTrack

from signaling_lines import emit, escape, stdin_descriptions


def host_addresses(use_ipv4, use_ipv6):
    # The test runs on loopback only, which the ICE layer leaves out by default.
    return ["127.0.0.1"] if use_ipv4 else []


aioice.ice.get_host_addresses = host_addresses


class Gradient(VideoStreamTrack):
    """30 frames a second of a gradient that moves, so that every frame
    differs from the one before."""

    def __init__(self):
        super().__init__()
        self.count = 0

    async def recv(self):
        pts, time_base = await self.next_timestamp()
        y = numpy.fromfunction(lambda r, c: (r * 2 + c + self.count * 8) % 256, (240, 320)).astype(numpy.uint8)
        self.count += 1
        frame = av.VideoFrame.from_ndarray(numpy.dstack([y, y, y]), format="rgb24")
        frame.pts, frame.time_base = pts, time_base
        return frame


async def main():
    pc = RTCPeerConnection()
    if "--audio" in sys.argv[1:]:
        pc.addTransceiver("audio")
    pc.addTrack(Gradient())
    channel = pc.createDataChannel("operator")

    @channel.on("open")
    def on_open():
        emit("O " + channel.label)

    @pc.on("datachannel")
    def on_datachannel(remote):
        # Announced by the peer, the channel is open on arrival.
        emit("O " + remote.label)

    @pc.on("connectionstatechange")
    def on_state():
        emit("S " + pc.connectionState)

    await pc.setLocalDescription(await pc.createOffer())
    emit("D 1 " + escape(pc.localDescription.sdp))

    async for sdp in stdin_descriptions():
        await pc.setRemoteDescription(RTCSessionDescription(sdp=sdp, type="answer"))
        emit("A")
    await pc.close()


asyncio.run(main())
