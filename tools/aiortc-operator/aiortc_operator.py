#!/usr/bin/python3
"""The operator's side of a session on aiortc, as an independent peer for the
client: it speaks the signaling JSON and the peer records from its own
implementation of the wire forms (signaling_json.py, peer_records.py).

    aiortc_operator.py --url ws://127.0.0.1:<port>/signaling/ --code <client code>
        [--name <full name>] [--save-packets <file>]

It registers, asks the service for the client by its code, hands the client
the TURN server record and its own identity and profile, waits for the
client's consent and profile, answers the client's offer (candidates
trickled either way are taken), accepts the client's channels "main" and
"desktop_over_dc", then:
- prints each peer message received on "main" on one line as JSON
  {"type": <name>, <field>: <value>...} (bytes as hexadecimal), and
  "PACKET <size>" for each message on "desktop_over_dc" (appended as it
  comes to the --save-packets file, when given);
- sends each line read from stdin, in the same JSON form, as one record on
  "main" (the record and one zero byte, as the client does);
- when the client's offer carries a video track, decodes it and prints
  "VIDEO <width> <height>" for each decoded frame.
Progress goes to stdout as "STATUS <what> ..." lines. Loopback only: the ICE
agent gathers on 127.0.0.1 only. Ends when stdin closes, the client refuses,
or the signaling connection drops.
"""
import argparse
import asyncio
import json
import sys

import aioice.ice
import websockets
from aiortc import RTCPeerConnection, RTCSessionDescription
from aiortc.mediastreams import MediaStreamError
from aiortc.sdp import candidate_from_sdp

import peer_records
import signaling_json as sj


def host_addresses(use_ipv4, use_ipv6):
    return ["127.0.0.1"] if use_ipv4 else []


aioice.ice.get_host_addresses = host_addresses


def emit(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def message_to_json(data):
    """The received record as one JSON line, or an "ERROR" line."""
    result = peer_records.decode(data)
    if result[0] == "error":
        return "ERROR %d %s" % (result[1], "null" if result[2] is None else result[2])
    _, index, fields, _ = result
    out = {"type": peer_records.MESSAGES[index][0]}
    for name, kind in peer_records.MESSAGES[index][1]:
        value = fields[name]
        if kind in ("str", "bytes"):
            value = value.hex()
        elif kind == "strs":
            value = [v.hex() for v in value]
        elif kind == "files":
            value = [{k: (v.hex() if isinstance(v, bytes) else v) for k, v in f.items()} for f in value]
        out[name] = value
    return json.dumps(out, sort_keys=False)


def json_to_record(line):
    """The record of one JSON line (the form message_to_json writes)."""
    doc = json.loads(line)
    name = doc["type"]
    fields = {}
    for fname, kind in peer_records.MESSAGES[peer_records.INDEX[name]][1]:
        value = doc[fname]
        if kind in ("str", "bytes"):
            value = bytes.fromhex(value)
        elif kind == "strs":
            value = [bytes.fromhex(v) for v in value]
        elif kind == "files":
            value = [{k: (bytes.fromhex(f[k]) if k == "mPath" else f[k]) for k, _ in peer_records.FILE_INFO}
                     for f in value]
        elif kind == "bool":
            value = bool(value)
        fields[fname] = value
    return peer_records.record(name, **fields)


class Operator:
    def __init__(self, args):
        self.args = args
        self.ws = None
        self.my_id = None
        self.client_id = None
        self.pc = RTCPeerConnection()
        self.remote_set = False
        self.early_candidates = []
        self.waiters = {}
        self.main = None
        self.done = asyncio.get_event_loop().create_future()

        @self.pc.on("datachannel")
        def on_datachannel(channel):
            emit("STATUS channel %s" % channel.label)
            if channel.label == "main":
                self.main = channel
                channel.on("message", lambda m: emit(message_to_json(m if isinstance(m, bytes) else m.encode())))
            else:
                channel.on("message", self.on_packet)

        @self.pc.on("track")
        def on_track(track):
            emit("STATUS track %s" % track.kind)
            asyncio.ensure_future(self.show_frames(track))

    def on_packet(self, message):
        if self.args.save_packets:
            with open(self.args.save_packets, "ab") as f:
                f.write(message if isinstance(message, bytes) else message.encode())
        emit("PACKET %d" % len(message))

    async def show_frames(self, track):
        while True:
            try:
                frame = await track.recv()
            except MediaStreamError:
                return
            emit("VIDEO %d %d" % (frame.width, frame.height))

    async def send(self, index, message):
        await self.ws.send(sj.encode(index, message))

    async def expect(self, index):
        future = asyncio.get_event_loop().create_future()
        self.waiters.setdefault(index, []).append(future)
        return await future

    async def read_signaling(self):
        try:
            async for text in self.ws:
                try:
                    index, message = sj.decode(text)
                except ValueError:
                    emit("STATUS bad-signaling-frame")
                    continue
                await self.on_signaling(index, message)
        except websockets.ConnectionClosed:
            pass
        emit("STATUS signaling-closed")
        if not self.done.done():
            self.done.set_result(None)

    async def on_signaling(self, index, message):
        if index == sj.PING:
            await self.send(sj.PONG, {})
            return
        if index == sj.SIGNALING_ERROR:
            emit("STATUS signaling-error %s" % sj.field(message, 0))
        if index in sj.RELAYED:
            # Only what the client we asked for sends to us is taken.
            sender, receiver = sj.field(message, 0), sj.field(message, 1)
            if receiver != self.my_id or (self.client_id is not None and sender != self.client_id):
                emit("STATUS dropped-relay %d" % index)
                return
            payload = sj.field(message, 2)
            if index == sj.RTC_CANDIDATE:
                await self.on_candidate(sj.field(payload, 0), sj.field(payload, 1))
                return
            if index == sj.RTC_DESCRIPTION:
                asyncio.ensure_future(self.on_description(payload))
                return
            if index == sj.RELAYED_PROFILE:
                prof = sj.unopt(payload)
                emit("STATUS client-profile %s" % json.dumps(sj.field(prof, 0) if prof else None))
                return
            if index == sj.CONNECTION_READY:
                # The client's session starts once both sides said they are
                # ready; this side is as soon as the client is.
                emit("STATUS connection-ready")
                await self.send(sj.CONNECTION_READY, sj.relay(self.my_id, self.client_id, {}))
                return
            if index == sj.DISCONNECT_NOTIFY:
                emit("STATUS disconnect-notify")
                if not self.done.done():
                    self.done.set_result(None)
                return
        for future in self.waiters.pop(index, []):
            if not future.done():
                future.set_result(message)

    async def on_candidate(self, text, mid):
        if not text:
            return
        if not self.remote_set:
            self.early_candidates.append((text, mid))
            return
        line = text[len("candidate:"):] if text.startswith("candidate:") else text
        try:
            candidate = candidate_from_sdp(line)
            candidate.sdpMid = mid
            await self.pc.addIceCandidate(candidate)
        except Exception as e:  # a candidate this side cannot use is skipped
            emit("STATUS bad-candidate %s" % e)

    async def on_description(self, payload):
        sdp, kind = sj.field(payload, 0), sj.field(payload, 1)
        if kind != sj.TYPE_OFFER:
            emit("STATUS ignored-description %d" % kind)
            return
        await self.pc.setRemoteDescription(RTCSessionDescription(sdp=sdp, type="offer"))
        self.remote_set = True
        for text, mid in self.early_candidates:
            await self.on_candidate(text, mid)
        self.early_candidates = []
        await self.pc.setLocalDescription(await self.pc.createAnswer())
        answer = self.pc.localDescription.sdp
        role = sj.ROLE_ACTIVE if "a=setup:active" in answer else sj.ROLE_PASSIVE
        await self.send(sj.RTC_DESCRIPTION, sj.relay(self.my_id, self.client_id, sj.rec(answer, sj.TYPE_ANSWER, role)))
        emit("STATUS answered")

    async def run(self):
        async with websockets.connect(self.args.url, max_size=None) as ws:
            self.ws = ws
            reader = asyncio.ensure_future(self.read_signaling())
            await self.send(sj.REGISTER_REQUEST, {})
            self.my_id = sj.field(await self.expect(sj.REGISTER_RESULT), 0)
            emit("STATUS registered %s" % self.my_id)
            await self.send(sj.CONNECTION_REQUEST, sj.rec(self.args.code))
            result = await self.expect(sj.CONNECTION_RESULT)
            self.client_id = sj.field(sj.field(result, 0), 0)
            emit("STATUS client %s" % self.client_id)
            await self.send(sj.TURN_SERVER_REQUEST, {})
            turn = sj.field(await self.expect(sj.TURN_SERVER_RESULT), 0)
            # Host, port and type only: the TURN credentials are not shown.
            emit("STATUS turn %s:%s type %s" % (sj.field(turn, 0), sj.field(turn, 1), sj.field(turn, 4)))
            me = sj.peer_info(self.my_id, sj.profile(self.args.name))
            await self.send(sj.CONNECTION_DATA, sj.relay(self.my_id, self.client_id, sj.rec(me, turn)))
            emit("STATUS waiting-for-consent")
            auth = await self.expect(sj.CONNECTION_AUTH)
            decision = sj.field(sj.field(auth, 2), 0)
            emit("STATUS consent %d" % decision)
            if decision != 0:
                reader.cancel()
                await self.pc.close()
                return 3
            stdin = asyncio.ensure_future(self.forward_stdin())
            await asyncio.wait([self.done, stdin], return_when=asyncio.FIRST_COMPLETED)
            reader.cancel()
            stdin.cancel()
        await self.pc.close()
        return 0

    async def forward_stdin(self):
        loop = asyncio.get_running_loop()
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            line = await reader.readline()
            if not line:
                return
            line = line.decode().strip()
            if not line:
                continue
            try:
                data = json_to_record(line)
            except (ValueError, KeyError, TypeError) as e:
                emit("STATUS bad-input %s" % e)
                continue
            while self.main is None or self.main.readyState != "open":
                await asyncio.sleep(0.05)
            self.main.send(data + b"\x00")
            emit("STATUS sent %s" % json.loads(line)["type"])


def main():
    parser = argparse.ArgumentParser(description="operator side of a session on aiortc")
    parser.add_argument("--url", required=True)
    parser.add_argument("--code", required=True, help="the client's code, with or without spaces")
    parser.add_argument("--name", default="Operator")
    parser.add_argument("--save-packets", help="append each \"desktop_over_dc\" message to this file")
    args = parser.parse_args()
    # The code as the user reads it from the window ("12 34 56 78 9") or without the spaces.
    args.code = "".join(args.code.split())
    if not args.url.startswith(("ws://127.", "wss://127.", "ws://[::1]", "wss://[::1]", "ws://localhost")):
        sys.exit("aiortc_operator: only loopback signaling addresses are used")

    async def run():
        return await Operator(args).run()

    sys.exit(asyncio.run(run()))


if __name__ == "__main__":
    main()
