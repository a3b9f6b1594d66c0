#!/usr/bin/env python3
"""A loopback HTTP server for the downloader's tests. Listens on 127.0.0.1
at a free port, prints "<port> <pid>" and serves until it is terminated (or
for at most two minutes):
  /avatar.bin    256 bytes 0..255                   200
  /empty         no body                           200
  /created       "made"                            201
  /missing       "not here"                        404
  /big?n=N       N bytes of 'x'                    200
  /slow          headers, then nothing for 30 s     200
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/avatar.bin":
            self.answer(200, bytes(range(256)))
        elif url.path == "/empty":
            self.answer(200, b"")
        elif url.path == "/created":
            self.answer(201, b"made")
        elif url.path == "/big":
            n = int(urllib.parse.parse_qs(url.query)["n"][0])
            # No length header: the cap must hold for a streamed body too.
            self.send_response(200)
            self.end_headers()
            chunk = b"x" * 65536
            while n > 0:
                self.wfile.write(chunk[:n])
                n -= len(chunk)
        elif url.path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.flush()
            time.sleep(30)
        else:
            self.answer(404, b"not here")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], os.getpid(), flush=True)
    time.sleep(120)
    return 0


if __name__ == "__main__":
    sys.exit(main())
