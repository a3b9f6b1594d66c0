"""The binary records of the 18 peer messages of "main", written from the
record layout: a little-endian 32-bit type index, then the body (fixed-width
numbers as their little-endian bytes, bool one byte, strings and byte vectors
a 64-bit count followed by the bytes, vectors a 64-bit count followed by the
elements). Independent of the client's C++ codec: the codec check and the
aiortc operator both use it.

A message is (name, fields): `fields` maps each field name of MESSAGES to an
int, a bool, bytes (strings and byte vectors), a list of bytes or a list of
file records (dicts of FILE_INFO).
"""
import struct

FIXED = {"u8": "<B", "u16": "<H", "u32": "<I", "u64": "<Q", "i16": "<h", "i32": "<i"}

FILE_INFO = [("mNumber", "u64"), ("mPath", "str"), ("mFileSize", "u64"), ("mPermissions", "u16")]

# Index order is the order of the message set.
MESSAGES = [
    ("SelectActiveDisplay", [("mIndex", "u32")]),
    ("ClientDisplayConfigurationChanged", [("mDisplayCount", "u32"), ("mActiveIndex", "u32")]),
    ("StreamInfoUpdated", [("mIndex", "u32"), ("mName", "str"), ("mSpare1", "u32"), ("mSpare2", "u32"),
                           ("mX", "i32"), ("mY", "i32"), ("mWidth", "u32"), ("mHeight", "u32"),
                           ("mScale", "u32")]),
    ("PacketGenerated", [("mData", "bytes")]),
    ("ProvideClipboard", [("mMimeTypes", "strs")]),
    ("RequestData", [("mMimeType", "str")]),
    ("ChunksInfo", [("mMimeType", "str"), ("mChunkCount", "u64"), ("mIsLast", "bool")]),
    ("SendChunk", [("mData", "bytes")]),
    ("FilesList", [("mFiles", "files"), ("mTotalSize", "u64"), ("mSessionId", "u64")]),
    ("FileDataChunk", [("mFileNumber", "u64"), ("mData", "bytes"), ("mEof", "bool"), ("mLastInBlock", "bool")]),
    ("FileDataChunkAck", [("mFileNumber", "u64")]),
    ("FileCopyMessage", [("mCode", "u8")]),
    ("RtpKeyframeRequest", []),
    ("MouseState", [("x", "i32"), ("y", "i32"), ("pressed", "bool"), ("button", "i32"), ("wheelDelta", "i16")]),
    ("MouseCursor", [("hotspotX", "i32"), ("hotspotY", "i32"), ("width", "i32"), ("height", "i32"),
                     ("mTexture", "bytes")]),
    ("KeyboardState", [("key", "u8"), ("pressed", "bool")]),
    ("RequestDownloadLogs", [("mDays", "i32")]),
    ("FileSendingSession", [("mSessionId", "u64"), ("mTarget", "i32")]),
]
INDEX = {name: i for i, (name, _) in enumerate(MESSAGES)}


# --- writing ---------------------------------------------------------------

def pack(kind, value):
    if kind in FIXED:
        return struct.pack(FIXED[kind], value)
    if kind == "bool":
        return struct.pack("<?", value)
    if kind in ("str", "bytes"):
        return struct.pack("<Q", len(value)) + value
    if kind == "strs":
        return struct.pack("<Q", len(value)) + b"".join(pack("str", s) for s in value)
    if kind == "files":
        return struct.pack("<Q", len(value)) + b"".join(
            b"".join(pack(k, f[n]) for n, k in FILE_INFO) for f in value)
    raise ValueError(kind)


def record(name, **fields):
    index = INDEX[name]
    return struct.pack("<I", index) + b"".join(pack(k, fields[n]) for n, k in MESSAGES[index][1])


# --- reading ---------------------------------------------------------------

class Short(Exception):
    pass


class Cursor:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if n > len(self.data) - self.pos:
            raise Short()
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def read(self, kind):
        if kind in FIXED:
            return struct.unpack(FIXED[kind], self.take(struct.calcsize(FIXED[kind])))[0]
        if kind == "bool":
            return self.take(1)[0] != 0
        count = struct.unpack("<Q", self.take(8))[0]
        if kind in ("str", "bytes"):
            return self.take(count)
        # Each element takes at least 8 bytes (a string) or 26 (a file record).
        least = {"strs": 8, "files": 26}[kind]
        if count * least > len(self.data) - self.pos:
            raise Short()
        if kind == "strs":
            return [self.read("str") for _ in range(count)]
        return [{n: self.read(k) for n, k in FILE_INFO} for _ in range(count)]


def decode(data):
    """('error', type, index or None) or ('ok', index, fields, record bytes)."""
    cur = Cursor(data)
    try:
        index = cur.read("u32")
        if index >= len(MESSAGES):
            return ("error", 0, index)
        fields = {n: cur.read(k) for n, k in MESSAGES[index][1]}
    except Short:
        return ("error", 1, None)
    return ("ok", index, fields, record(MESSAGES[index][0], **fields))


# --- the probe's text form --------------------------------------------------

def show(kind, value):
    if kind in FIXED:
        return str(value)
    if kind == "bool":
        return "1" if value else "0"
    if kind in ("str", "bytes"):
        return value.hex() if value else "-"
    if kind == "strs":
        return "[" + ",".join(show("str", s) for s in value) + "]"
    if kind == "files":
        return "[" + ",".join("{" + ";".join("%s=%s" % (n, show(k, f[n])) for n, k in FILE_INFO) + "}"
                              for f in value) + "]"
    raise ValueError(kind)
