"""The line form of signaling text shared by the test peers and the tests:
backslash, carriage return and line feed are escaped so that a description
travels on one line; and the peers' own line output and input."""
import asyncio
import sys


def escape(text):
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"r": "\r", "n": "\n"}.get(n, n))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def emit(line):
    """Writes one line to stdout at once (the test reads it as it comes)."""
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


async def stdin_descriptions():
    """Yields the unescaped description of each "D <type> <escaped sdp>" line
    that arrives on stdin, until stdin closes; other lines are passed over."""
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            return
        line = line.decode().rstrip("\n")
        if line.startswith("D "):
            _, _type, sdp = line.split(" ", 2)
            yield unescape(sdp)
