#!/usr/bin/env python3
"""A party that knows the client's code relays the largest messages the server
relays (64 KiB) to it as fast as it can, and from a second connection
messages larger than that (4 MiB), for ten seconds and until an operator's
request made meanwhile has opened the consent box. The client keeps its
connection and its code, the operator's request reaches it, the larger
messages are refused (error 2, SEND_TO_RECEIVER_ERROR), and the largest are
relayed or refused without closing anything.

usage: relay_flood_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import asyncio
import json
import os
import re
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402

import websockets  # noqa: E402  (Debian's python3-websockets)

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT = sys.argv[1:6]
FLOOD_SECONDS = 10
# The largest message the server relays is 64 KiB: the relayed candidate's
# text leaves room for the envelope. The larger flood's messages are 4 MiB, the
# largest the server reads.
CANDIDATE_BYTES = 64 * 1024 - 512
LARGER_CANDIDATE_BYTES = 4 * 1024 * 1024 - 512
SEND_TO_RECEIVER_ERROR = 2


class Flooder:
    """A registered party that relays a trickled candidate of `size` bytes to
    `code` again and again, on a thread of its own, until stop(); it reads and
    counts what the server sends it meanwhile, and when `refused` waits for a
    refusal after the flood."""

    def __init__(self, url, code, size, refused):
        self.url, self.code, self.size, self.refused = url, code, size, refused
        self.me = None
        self.sent = 0
        self.errors = {}
        self.failure = None
        self.started = threading.Event()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=lambda: asyncio.run(self._run()), daemon=True)
        self._thread.start()

    def stop(self):
        self._stop.set()

    def join(self):
        self._thread.join(timeout=e2e.generous(60))

    async def _run(self):
        try:
            async with websockets.connect(self.url, max_size=None, compression=None) as ws:
                await ws.send(json.dumps({"value0": 0, "value1": {}}))
                answer = json.loads(await ws.recv())
                me = self.me = answer["value1"]["value0"]
                reader = asyncio.ensure_future(self._read(ws))
                candidate = {"value0": "a" * self.size, "value1": "0"}
                text = json.dumps({"value0": 8, "value1": {"value0": me, "value1": self.code, "value2": candidate}})
                self.started.set()
                while not self._stop.is_set():
                    await ws.send(text)
                    self.sent += 1
                    # A send that the socket takes whole returns without
                    # giving the event loop a turn: the reader gets one here.
                    await asyncio.sleep(0)
                # What the server sent before the flood stopped may still be
                # on its way.
                deadline = time.monotonic() + e2e.generous(10)
                while self.refused and not self.errors and not reader.done() and time.monotonic() < deadline:
                    await asyncio.sleep(0.1)
                reader.cancel()
        except Exception as e:  # reported by the test's checks
            self.failure = repr(e)
            self.started.set()

    async def _read(self, ws):
        async for frame in ws:
            message = json.loads(frame)
            if message["value0"] == 9:
                code = message["value1"]["value0"]
                self.errors[code] = self.errors.get(code, 0) + 1
            elif message["value0"] == 15:
                await ws.send(json.dumps({"value0": 16, "value1": {}}))


def main():
    checks = e2e.Checks()
    with e2e.Session(CLIENT, SERVER, OUT, "relay_flood", operator=OPERATOR, probe=PROBE) as s:
        s.wait_window()
        code = s.wait_code()
        flooders = [Flooder(s.server_url, code, CANDIDATE_BYTES, False),
                    Flooder(s.server_url, code, LARGER_CANDIDATE_BYTES, True)]
        largest, larger = flooders
        for flooder in flooders:
            flooder.started.wait(e2e.generous(30))
        began = time.monotonic()
        # The flood is on once the server has refused the larger messages (it
        # counts the refusals and writes them once a second) and relayed some
        # of the largest (written or counted).
        refused = "^RELAY REFUSED %s: [0-9]+ messages, " % larger.me
        relayed = "^RELAY %s( %s: message 8, |: [0-9]+ messages, )" % (largest.me, code)
        flooding = session_checks.check_step(checks, "the party's relays past the bound are refused",
                                             lambda: s.server.wait_line(refused, 30))
        flooding &= session_checks.check_step(checks, "the party's largest relays reach the client's outbox",
                                              lambda: s.server.wait_line(relayed, 30))
        operator = session_checks.CppOperator(s, code, None, label="operator")
        opened = session_checks.check_step(checks, "the operator's request made during the flood opens the "
                                           "consent box", lambda: session_checks.consent(s, "consent_in_flood"))
        e2e.wait_until(lambda: any(f.failure for f in flooders) or time.monotonic() - began >= FLOOD_SECONDS,
                       FLOOD_SECONDS + 10, "the end of the flood")
        flooded = time.monotonic() - began
        for flooder in flooders:
            flooder.stop()
        for flooder in flooders:
            flooder.join()
            print("flooded with %d bytes for %.1f s: %d messages sent, errors %s"
                  % (flooder.size, flooded, flooder.sent, flooder.errors), flush=True)
            checks.check(flooder.failure is None, "the party's connection stayed open (%s)" % flooder.failure)
        checks.check(larger.errors.get(SEND_TO_RECEIVER_ERROR, 0) > 0,
                     "the party is told that its relays past the bound were refused (%s)" % larger.errors)
        checks.check(flooding and opened and flooded >= FLOOD_SECONDS,
                     "the consent box opened while the party flooded (%.1f s)" % flooded)
        lines = list(s.server.lines)
        checks.check(not [line for line in lines if re.match("^(CLOSE|OUTBOX [A-Z]+) %s\\b" % code, line)],
                     "the server kept the client's connection")
        checks.check(s.codes() == [code], "the client kept its code (%s)" % s.codes())
        checks.check("SIGNALING CONNECTION" not in s.client_log(), "the client's connection never failed")
        operator.process.stop()
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
