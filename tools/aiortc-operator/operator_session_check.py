#!/usr/bin/python3
"""Runs the aiortc operator against tools/signaling-server and a stand-in
client on 127.0.0.1. The stand-in is what the client's stages do on the
wire (register, join by code, wait for the connection data, consent, its
profile, "connection ready", an offer with channels "main" and
"desktop_over_dc" and trickled candidates), built here on aiortc and the
JSON form, so the check needs no client program.

Checked: registration and join by code through the server; the connection
data the operator hands over (its id and profile, the TURN record, the
credentials never printed); the answer and the channels; peer records both
ways byte for byte (with the sender's trailing zero byte); raw packets;
a relay from a third connection is dropped; a refusal ends the operator.

usage: operator_session_check.py <signaling-server program>
"""
import asyncio
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import aioice.ice
import websockets
from aiortc import RTCPeerConnection, RTCSessionDescription

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import peer_records  # noqa: E402
import signaling_json as sj  # noqa: E402

SERVER = sys.argv[1]
TIMEOUT = 20
aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"] if use_ipv4 else []


class Lines:
    """The stdout lines of a process, awaitable."""

    def __init__(self, stream):
        self.stream, self.lines = stream, []

    async def wait_for(self, predicate, what):
        async def scan():
            for line in self.lines:
                if predicate(line):
                    return line
            while True:
                raw = await self.stream.readline()
                if not raw:
                    raise AssertionError("ended before %s; lines: %s" % (what, self.lines))
                line = raw.decode().rstrip("\n")
                self.lines.append(line)
                if predicate(line):
                    return line
        try:
            return await asyncio.wait_for(scan(), TIMEOUT)
        except asyncio.TimeoutError:
            raise AssertionError("no %s within %d s; lines: %s" % (what, TIMEOUT, self.lines)) from None


class Client:
    """The stand-in client's signaling connection."""

    def __init__(self, ws):
        self.ws, self.inbox, self.id = ws, asyncio.Queue(), None

    async def start(self):
        asyncio.ensure_future(self.pump())
        await self.send(sj.REGISTER_REQUEST, {})
        self.id = sj.field((await self.expect(sj.REGISTER_RESULT)), 0)

    async def pump(self):
        async for text in self.ws:
            await self.inbox.put(sj.decode(text))

    async def send(self, index, message):
        await self.ws.send(sj.encode(index, message))

    async def expect(self, index):
        async def take():
            while True:
                got, message = await self.inbox.get()
                if got == index:
                    return message
        return await asyncio.wait_for(take(), TIMEOUT)


async def start_operator(url, code):
    return await asyncio.create_subprocess_exec(
        "/usr/bin/python3", os.path.join(HERE, "aiortc_operator.py"), "--url", url, "--code", code,
        "--name", "Оператор", stdin=subprocess.PIPE, stdout=subprocess.PIPE)


async def session(url):
    client = Client(await websockets.connect(url, max_size=None))
    await client.start()
    code = "123-456-789"
    await client.send(sj.GUID_JOIN_REQUEST, sj.rec(code, True, ""))
    operator = await start_operator(url, code)
    out = Lines(operator.stdout)
    op_id = (await out.wait_for(lambda l: l.startswith("STATUS registered "), "registration")).split()[2]

    await out.wait_for(lambda l: l.startswith("STATUS waiting-for-consent"), "the connection data sent")
    data = await client.expect(sj.CONNECTION_DATA)
    assert sj.field(data, 0) == op_id and sj.field(data, 1) == client.id, data
    me, turn = sj.field(sj.field(data, 2), 0), sj.field(sj.field(data, 2), 1)
    assert sj.field(me, 0) == op_id and sj.field(sj.unopt(sj.field(me, 2)), 0) == "Оператор", me
    assert [sj.field(turn, k) for k in range(5)] == ["127.0.0.1", 3478, "turn-user", "turn-secret", 0], turn
    await out.wait_for(lambda l: l == "STATUS client %s" % client.id, "the client's id")
    await out.wait_for(lambda l: l == "STATUS turn 127.0.0.1:3478 type 0", "the TURN record")

    # A third connection that poses as someone else is not listened to.
    stranger = Client(await websockets.connect(url))
    await stranger.start()
    ids = [client.id, op_id, stranger.id]
    assert all(is_code(i) for i in ids) and len(set(ids)) == 3, ids
    await stranger.send(sj.CONNECTION_AUTH, sj.relay(stranger.id, op_id, sj.rec(0)))
    await out.wait_for(lambda l: l == "STATUS dropped-relay %d" % sj.CONNECTION_AUTH, "the stranger dropped")

    relay = lambda payload: sj.relay(client.id, op_id, payload)  # noqa: E731
    await client.send(sj.CONNECTION_AUTH, relay(sj.rec(0)))
    await out.wait_for(lambda l: l == "STATUS consent 0", "consent")
    await client.send(sj.RELAYED_PROFILE, relay(sj.opt(sj.profile("Клиент"))))
    await client.send(sj.CONNECTION_READY, relay({}))
    await out.wait_for(lambda l: l == 'STATUS client-profile "\\u041a\\u043b\\u0438\\u0435\\u043d\\u0442"', "profile")

    pc = RTCPeerConnection()
    main = pc.createDataChannel("main")
    video = pc.createDataChannel("desktop_over_dc", ordered=False, maxRetransmits=0)
    received = asyncio.Queue()
    main.on("message", lambda m: received.put_nowait(m))
    await pc.setLocalDescription(await pc.createOffer())
    sdp = pc.localDescription.sdp
    # Trickled, as the client does: the candidates go as their own messages,
    # the first one before the offer.
    candidates = re.findall(r"^a=(candidate:[^\r\n]*)", sdp, re.M)
    assert candidates, sdp
    bare = re.sub(r"^a=(candidate:|end-of-candidates)[^\r\n]*\r?\n", "", sdp, flags=re.M)
    await client.send(sj.RTC_CANDIDATE, relay(sj.rec(candidates[0], "0")))
    await client.send(sj.RTC_DESCRIPTION, relay(sj.rec(bare, sj.TYPE_OFFER, sj.ROLE_ACTPASS)))
    for c in candidates[1:]:
        await client.send(sj.RTC_CANDIDATE, relay(sj.rec(c, "0")))
    answer = sj.field(await client.expect(sj.RTC_DESCRIPTION), 2)
    assert sj.field(answer, 1) == sj.TYPE_ANSWER, answer
    await pc.setRemoteDescription(RTCSessionDescription(sdp=sj.field(answer, 0), type="answer"))
    await out.wait_for(lambda l: l == "STATUS channel main", "channel main")
    await out.wait_for(lambda l: l == "STATUS channel desktop_over_dc", "channel desktop_over_dc")

    # Client to operator: records with the trailing zero byte, and a packet.
    sent = [
        ("KeyboardState", {"key": 4, "pressed": True}),
        ("StreamInfoUpdated", {"mIndex": 0, "mName": b"", "mSpare1": 0, "mSpare2": 0, "mX": -1920, "mY": 0,
                               "mWidth": 1920, "mHeight": 1080, "mScale": 2}),
        ("FilesList", {"mFiles": [{"mNumber": 1, "mPath": "dir/ä.txt".encode(), "mFileSize": 12,
                                   "mPermissions": 0o644}], "mTotalSize": 12, "mSessionId": 99}),
        ("RtpKeyframeRequest", {}),
    ]
    for name, fields in sent:
        main.send(peer_records.record(name, **fields) + b"\x00")
    video.send(bytes(1000))
    for name, fields in sent:
        line = await out.wait_for(lambda l: l.startswith('{"type": "%s"' % name), name)
        doc = json.loads(line)
        assert doc.pop("type") == name
        for key, value in fields.items():
            if isinstance(value, bytes):
                value = value.hex()
            elif key == "mFiles":
                value = [dict(f, mPath=f["mPath"].hex()) for f in value]
            assert doc[key] == value, (name, key, doc[key], value)
    await out.wait_for(lambda l: l == "PACKET 1000", "the packet")

    # Operator to client: a line on stdin becomes one record on "main".
    mouse = {"type": "MouseState", "x": 100, "y": 200, "pressed": True, "button": 1, "wheelDelta": 0}
    operator.stdin.write((json.dumps(mouse) + "\n").encode())
    await operator.stdin.drain()
    got = await asyncio.wait_for(received.get(), TIMEOUT)
    want = bytes.fromhex("0d000000" "64000000" "c8000000" "01" "01000000" "0000") + b"\x00"
    assert got == want, (got.hex(), want.hex())

    assert not any("turn-secret" in l or "turn-user" in l for l in out.lines), out.lines
    operator.stdin.close()
    assert await asyncio.wait_for(operator.wait(), TIMEOUT) == 0
    await pc.close()
    await stranger.ws.close()
    await client.ws.close()


def is_code(text):
    return re.fullmatch(r"[1-9][0-9]{8}", text) is not None


async def refusal(url):
    """A refusal ends the operator, whichever way it named the client: by a
    joined code, or by the client's own code as its window shows it (with
    spaces) or as typed without them."""
    forms = {
        "joined": lambda client: "999",
        "shown": lambda client: " ".join(client.id[i:i + 2] for i in range(0, len(client.id), 2)),
        "plain": lambda client: client.id,
    }
    for form, code_of in forms.items():
        client = Client(await websockets.connect(url))
        await client.start()
        assert is_code(client.id), (form, client.id)
        if form == "joined":
            await client.send(sj.GUID_JOIN_REQUEST, sj.rec("999", True, ""))
        operator = await start_operator(url, code_of(client))
        out = Lines(operator.stdout)
        data = await client.expect(sj.CONNECTION_DATA)
        await client.send(sj.CONNECTION_AUTH, sj.relay(client.id, sj.field(data, 0), sj.rec(1)))
        await out.wait_for(lambda l: l == "STATUS consent 1", "the refusal (%s code)" % form)
        assert await asyncio.wait_for(operator.wait(), TIMEOUT) == 3, form
        await client.ws.close()


async def main():
    state = tempfile.mkdtemp(prefix="aiortc-operator-check-")
    server = await asyncio.create_subprocess_exec(
        SERVER, "--state-dir", os.path.join(state, "state"), "--ws-port", "0", "--wss-port", "0",
        "--ping-interval-ms", "600000", "--turn", "127.0.0.1:3478:turn-user:turn-secret:0",
        stdout=subprocess.PIPE)
    try:
        first = await Lines(server.stdout).wait_for(lambda l: l.startswith("listening "), "the server")
        url = "ws://127.0.0.1:%s/signaling/" % re.search(r"ws=(\d+)", first).group(1)
        await session(url)
        await refusal(url)
    finally:
        server.terminate()
        await server.wait()
        shutil.rmtree(state, ignore_errors=True)
    print("ok")


asyncio.run(main())
