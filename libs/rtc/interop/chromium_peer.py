#!/usr/bin/python3
"""An answering headless-browser peer for the data-channel interop test.

Usage: chromium_peer.py <browser binary> <page file>

Serves the page on 127.0.0.1 and relays signaling by long polling: the page
asks for the offer (GET /offer waits until there is one), posts its answer
(POST /answer) and its reports (POST /report). Reads "D <type> <escaped sdp>"
(the offer, with its candidates) on stdin, writes "D 2 <escaped sdp>" (the
answer) on stdout, and each report of the page as one line:
"O <label> <ordered> <max retransmits>" for a channel,
"M <label> <b|s> <size> <sha256>" for a message (echoed back by the page),
"S <state>" for the connection and "E <error>". Starts the browser headless
in a fresh profile with a scratch HOME and TMPDIR, gathering on loopback only
and with no STUN server. Ends, and ends the browser, when stdin closes or after
a time limit.
"""
import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

from signaling_lines import escape, unescape

TIME_LIMIT_S = 100
OFFER_WAIT_S = 60

lock = threading.Condition()
offer = None
out_lock = threading.Lock()


def emit(line):
    with out_lock:
        sys.stdout.write(line.replace("\n", " ") + "\n")
        sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    page = b""

    def log_message(self, *args):
        pass

    def reply(self, code, body=b"", kind="text/plain; charset=utf-8"):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/":
            self.reply(200, self.page, "text/html; charset=utf-8")
        elif self.path == "/offer":
            with lock:
                lock.wait_for(lambda: offer is not None, OFFER_WAIT_S)
                text = offer
            if text is None:
                self.reply(504)
            else:
                self.reply(200, text.encode())
        else:
            self.reply(404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        if self.path == "/answer":
            emit("D 2 " + escape(body))
            self.reply(204)
        elif self.path == "/report":
            emit(body)
            self.reply(204)
        else:
            self.reply(404)


def main():
    global offer
    browser, page = sys.argv[1], sys.argv[2]
    with open(page, "rb") as f:
        Handler.page = f.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]

    scratch = tempfile.mkdtemp(prefix="rtc-browser-peer-")
    profile = os.path.join(scratch, "profile")
    os.mkdir(profile)
    env = dict(os.environ, HOME=scratch, TMPDIR=scratch)
    args = [
        browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-crash-reporter", "--disable-extensions", "--disable-default-apps",
        "--no-default-browser-check", "--user-data-dir=" + profile,
        # ICE on loopback, with host candidates as addresses rather than
        # mDNS names; a fake capture device, granted without asking, lets the
        # page see host candidates at all.
        "--allow-loopback-in-peer-connection",
        "--disable-features=WebRtcHideLocalIpsWithMdns",
        "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
        url,
    ]
    log = open(os.path.join(scratch, "browser.log"), "wb")
    process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True)

    def stop():
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()

    timer = threading.Timer(TIME_LIMIT_S, lambda: (emit("E time limit reached"), stop()))
    timer.daemon = True
    timer.start()
    try:
        for line in sys.stdin:
            line = line.rstrip("\n")
            if line.startswith("D "):
                _, _type, sdp = line.split(" ", 2)
                with lock:
                    offer = unescape(sdp)
                    lock.notify_all()
    finally:
        timer.cancel()
        stop()
        server.shutdown()
        log.close()
        if os.environ.get("RTC_BROWSER_LOG"):
            with open(os.path.join(scratch, "browser.log"), "rb") as f:
                sys.stderr.buffer.write(f.read())
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
