#!/usr/bin/python3
"""An answering aiortc peer that receives the video track of our offer.

Reads "D <type> <escaped sdp>" (the offer, with its candidates) on stdin and
writes "D 2 <escaped sdp>" (its answer), "T <kind>" when the track arrives,
then "F <width> <height> <pts>" for every frame its H.264 decoder produced
and, once it has taken an RTCP sender report, "R <ssrc> <packets> <octets>"
with the report's figures.
Loopback only. Ends when stdin closes.
"""
import asyncio

import aioice.ice
from aiortc import RTCPeerConnection, RTCSessionDescription
from aiortc.mediastreams import MediaStreamError

from signaling_lines import emit, escape, stdin_descriptions


def host_addresses(use_ipv4, use_ipv6):
    return ["127.0.0.1"] if use_ipv4 else []


aioice.ice.get_host_addresses = host_addresses


async def consume(track, receiver):
    reported = False
    while True:
        try:
            frame = await track.recv()
        except MediaStreamError:
            return
        emit("F %d %d %d" % (frame.width, frame.height, frame.pts))
        if not reported:
            for stats in (await receiver.getStats()).values():
                if stats.type == "remote-outbound-rtp":
                    emit("R %d %d %d" % (stats.ssrc, stats.packetsSent, stats.bytesSent))
                    reported = True


async def main():
    pc = RTCPeerConnection()
    tasks = []

    @pc.on("track")
    def on_track(track):
        emit("T " + track.kind)
        receiver = next(t.receiver for t in pc.getTransceivers() if t.receiver.track is track)
        tasks.append(asyncio.ensure_future(consume(track, receiver)))

    async for sdp in stdin_descriptions():
        await pc.setRemoteDescription(RTCSessionDescription(sdp=sdp, type="offer"))
        await pc.setLocalDescription(await pc.createAnswer())
        emit("D 2 " + escape(pc.localDescription.sdp))
    for task in tasks:
        task.cancel()
    await pc.close()


asyncio.run(main())
