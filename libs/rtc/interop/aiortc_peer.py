#!/usr/bin/python3
"""An answering aiortc peer for the data-channel interop test.

Reads "D <type> <escaped sdp>" (the offer, with its candidates) on stdin,
writes "D 2 <escaped sdp>" (its answer) on stdout, then for every channel
"O <label> <ordered> <max retransmits>" and for every message
"M <label> <b|s> <size> <sha256>", and echoes each message back on its
channel. Loopback only. Ends when stdin closes.
"""
import asyncio
import hashlib
import socket

import aioice.ice
from aiortc import RTCPeerConnection, RTCSessionDescription

from signaling_lines import emit, escape, stdin_descriptions


def host_addresses(use_ipv4, use_ipv6):
    # The test runs on loopback only, which the ICE layer leaves out by default.
    return ["127.0.0.1"] if use_ipv4 else []


aioice.ice.get_host_addresses = host_addresses

_connection_made = aioice.ice.StunProtocol.connection_made


def connection_made(self, transport):
    # Bursts of a large message need more than the default receive buffer.
    sock = transport.get_extra_info("socket")
    if sock is not None:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 * 1024 * 1024)
    _connection_made(self, transport)


aioice.ice.StunProtocol.connection_made = connection_made


async def main():
    pc = RTCPeerConnection()
    channels = []

    @pc.on("datachannel")
    def on_datachannel(channel):
        channels.append(channel)
        emit("O %s %d %s" % (channel.label, 1 if channel.ordered else 0,
                             channel.maxRetransmits if channel.maxRetransmits is not None else "-"))

        @channel.on("message")
        def on_message(message):
            if isinstance(message, str):
                data, kind = message.encode(), "s"
            else:
                data, kind = message, "b"
            emit("M %s %s %d %s" % (channel.label, kind, len(data), hashlib.sha256(data).hexdigest()))
            channel.send(message)

    async for sdp in stdin_descriptions():
        await pc.setRemoteDescription(RTCSessionDescription(sdp=sdp, type="offer"))
        await pc.setLocalDescription(await pc.createAnswer())
        answer = pc.localDescription.sdp
        # Advertise what the test exchanges: 512 KiB messages.
        answer = answer.replace("a=max-message-size:65536", "a=max-message-size:1048576")
        emit("D 2 " + escape(answer))
    await pc.close()


asyncio.run(main())
