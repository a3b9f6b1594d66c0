"""Checks the library's codecs against Python's codecs, base64, hashlib and
zlib, and MurmurHash3 against a reference written here from the published
algorithm. Usage: codecs_interop.py <codec_tool>"""

import base64
import hashlib
import random
import struct
import subprocess
import sys
import zlib

SEED = 20261213
rng = random.Random(SEED)

# Encoding value -> Python codec.
ENCODINGS = {
    0: "utf-8",
    1: "cp1251",
    2: "cp866",
    3: "utf-8",
    4: "utf-16-le",
    5: "utf-16-be",
    6: "ascii",
    7: "koi8-r",
}
SINGLE_BYTE = {1, 2, 6, 7}


def hexof(data):
    return data.hex() if data else "-"


def wide(text):
    return text.encode("utf-32-le")


class Tool:
    def __init__(self, path):
        self.path = path
        self.requests = []
        self.checks = []

    def ask(self, op, a, b, data, check):
        self.requests.append(f"{op} {a} {b} {hexof(data)}")
        self.checks.append(check)

    def run(self):
        result = subprocess.run([self.path], input="\n".join(self.requests) + "\n",
                                capture_output=True, text=True, timeout=100, check=True)
        answers = result.stdout.split("\n")[:-1]
        if len(answers) != len(self.requests):
            print(f"expected {len(self.requests)} answers, got {len(answers)}")
            return 1
        failures = 0
        for request, answer, check in zip(self.requests, answers, self.checks):
            problem = check(answer)
            if problem:
                failures += 1
                if failures <= 20:
                    print(f"FAIL {request[:200]}\n  {problem}")
        return failures


def expect(expected):
    expected = "" if expected == "-" else expected

    def check(answer):
        return None if answer == expected else f"expected {expected[:300]}, got {answer[:300]}"
    return check


def repertoire(codec):
    if codec == "ascii":
        return [chr(i) for i in range(128)]
    if codec in ("cp1251", "cp866", "koi8-r"):
        return [c for c in bytes(range(256)).decode(codec, errors="ignore")]
    return None


def random_code_point():
    while True:
        choice = rng.random()
        if choice < 0.3:
            cp = rng.randrange(0x20, 0x80)
        elif choice < 0.6:
            cp = rng.randrange(0x400, 0x460)
        elif choice < 0.8:
            cp = rng.randrange(0x80, 0x10000)
        else:
            cp = rng.randrange(0x10000, 0x110000)
        if not 0xD800 <= cp <= 0xDFFF and cp != 0xFEFF:
            return chr(cp)


def random_text(codec, length):
    chars = repertoire(codec)
    if chars:
        return "".join(rng.choice(chars) for _ in range(length))
    return "".join(random_code_point() for _ in range(length))


def is_unfinished(rest):
    """Whether `rest` is the start of a well-formed sequence that the input
    ends before completing."""
    if not rest or len(rest) > 3:
        return False
    for tail in (b"\x80\x80\x80", b"\x90\x80\x80", b"\xa0\x80\x80"):
        for n in range(1, 4):
            try:
                if len((rest + tail[:n]).decode("utf-8")) == 1:
                    return True
            except UnicodeDecodeError:
                pass
    return False


def own_utf8_replacing(data):
    """The replacing rule of the library's UTF-8 decoder, built on Python's
    strict decoder: a well-formed sequence becomes its character; a sequence
    that cannot continue becomes one U+FFFD and decoding restarts one byte
    after its start; an unfinished sequence at the end becomes one U+FFFD."""
    out = []
    i = 0
    while i < len(data):
        for k in range(1, 5):
            try:
                text = data[i:i + k].decode("utf-8")
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                out.append(text)
                i += k
                break
        else:
            if is_unfinished(data[i:]):
                out.append("\ufffd")
                break
            out.append("\ufffd")
            i += 1
    return "".join(out)


def check_encodings(tool):
    for value, codec in ENCODINGS.items():
        for _ in range(60):
            text = random_text(codec, rng.randrange(0, 200))
            data = text.encode(codec)
            tool.ask("encode", value, "t", wide(text), expect(hexof(data)))
            tool.ask("decode", value, "t", data, expect(hexof(wide(text))))
        if value in SINGLE_BYTE:
            # Random bytes and random characters: one replacement per byte
            # or character that the code page does not map.
            for _ in range(40):
                data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 100)))
                text = data.decode(codec, errors="replace")
                tool.ask("decode", value, "r", data, expect(hexof(wide(text))))
                text = "".join(random_code_point() for _ in range(rng.randrange(1, 50)))
                tool.ask("encode", value, "r", wide(text),
                         expect(hexof(text.encode(codec, errors="replace"))))
    for _ in range(300):
        pieces = []
        for _ in range(rng.randrange(1, 12)):
            if rng.random() < 0.5:
                pieces.append(random_text("utf-8", rng.randrange(0, 4)).encode("utf-8"))
            else:
                pieces.append(bytes(rng.choice([0x80, 0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xEF,
                                                0xF0, 0xF4, 0xF5, 0xFF, 0x41, 0x9F, 0xA0])
                                    for _ in range(rng.randrange(1, 4))))
        data = b"".join(pieces)
        tool.ask("decode", 3, "r", data, expect(hexof(wide(own_utf8_replacing(data)))))


def check_base64(tool):
    for size in list(range(0, 60)) + [rng.randrange(60, 2000) for _ in range(60)]:
        data = bytes(rng.randrange(256) for _ in range(size))
        plain = base64.b64encode(data)
        tool.ask("b64enc", 0, 0, data, expect(hexof(plain)))
        lines = b"\n".join(plain[i:i + 72] for i in range(0, len(plain), 72))
        tool.ask("b64enc", 1, 0, data, expect(hexof(lines)))
        if data:
            noisy = base64.encodebytes(data).replace(b"\n", b"\r\n ")
            tool.ask("b64dec", 0, 0, noisy, expect(hexof(data)))


def check_md5(tool):
    for size in [0, 1, 55, 56, 63, 64, 65, 119, 120, 128] + [rng.randrange(5000) for _ in range(40)]:
        data = bytes(rng.randrange(256) for _ in range(size))
        tool.ask("md5", 0, 0, data, expect(hashlib.md5(data).hexdigest().encode().hex()))


def check_adler(tool):
    for size in [0, 1, 5552, 5553, 20000] + [rng.randrange(3000) for _ in range(30)]:
        data = bytes(rng.randrange(256) for _ in range(size))
        start = rng.choice([1, 0, 0xFFFFFFFF, rng.randrange(1 << 32)])
        tool.ask("adler", start, 0, data, expect(str(zlib.adler32(data, start))))


MASK64 = (1 << 64) - 1


def rotl64(x, r):
    return ((x << r) | (x >> (64 - r))) & MASK64


def fmix64(k):
    k ^= k >> 33
    k = (k * 0xFF51AFD7ED558CCD) & MASK64
    k ^= k >> 33
    k = (k * 0xC4CEB9FE1A85EC53) & MASK64
    k ^= k >> 33
    return k


def murmur3_x64_128(data, seed):
    c1, c2 = 0x87C37B91114253D5, 0x4CF5AD432745937F
    h1 = h2 = seed
    n = len(data) // 16
    for i in range(n):
        k1, k2 = struct.unpack_from("<QQ", data, i * 16)
        k1 = (rotl64((k1 * c1) & MASK64, 31) * c2) & MASK64
        h1 ^= k1
        h1 = (((rotl64(h1, 27) + h2) & MASK64) * 5 + 0x52DCE729) & MASK64
        k2 = (rotl64((k2 * c2) & MASK64, 33) * c1) & MASK64
        h2 ^= k2
        h2 = (((rotl64(h2, 31) + h1) & MASK64) * 5 + 0x38495AB5) & MASK64
    tail = data[n * 16:]
    k1 = k2 = 0
    if len(tail) > 8:
        k2 = int.from_bytes(tail[8:], "little")
        h2 ^= (rotl64((k2 * c2) & MASK64, 33) * c1) & MASK64
    if tail:
        k1 = int.from_bytes(tail[:8], "little")
        h1 ^= (rotl64((k1 * c1) & MASK64, 31) * c2) & MASK64
    h1 ^= len(data)
    h2 ^= len(data)
    h1 = (h1 + h2) & MASK64
    h2 = (h2 + h1) & MASK64
    h1, h2 = fmix64(h1), fmix64(h2)
    h1 = (h1 + h2) & MASK64
    h2 = (h2 + h1) & MASK64
    return h1, h2


def murmur3_x86_32(data, seed):
    mask = 0xFFFFFFFF
    c1, c2 = 0xCC9E2D51, 0x1B873593

    def rotl(x, r):
        return ((x << r) | (x >> (32 - r))) & mask

    h = seed
    n = len(data) // 4
    for i in range(n):
        (k,) = struct.unpack_from("<I", data, i * 4)
        k = (rotl((k * c1) & mask, 15) * c2) & mask
        h ^= k
        h = (rotl(h, 13) * 5 + 0xE6546B64) & mask
    tail = data[n * 4:]
    if tail:
        k = int.from_bytes(tail, "little")
        h ^= (rotl((k * c1) & mask, 15) * c2) & mask
    h ^= len(data)
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & mask
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & mask
    h ^= h >> 16
    return h


def check_murmur(tool):
    for size in list(range(0, 40)) + [rng.randrange(40, 3000) for _ in range(30)]:
        data = bytes(rng.randrange(256) for _ in range(size))
        if data:
            h1, h2 = murmur3_x64_128(data, 2748)
            text = f"{h2:016x}{h1:016x}"
        else:
            text = "0" * 32
        tool.ask("murmur128", 0, 0, data, expect(text))
        tool.ask("murmur32", 0, 0, data, expect(str(murmur3_x86_32(data, 2748))))
    # A wide text is hashed as its UTF-32LE code units.
    text = wide("Привет, мир")
    h1, h2 = murmur3_x64_128(text, 2748)
    tool.ask("murmur128", 0, 0, text, expect(f"{h2:016x}{h1:016x}"))


def check_punycode(tool):
    alphabets = ["abcdefghijklmnopqrstuvwxyzABCXYZ0123456789-",
                 "абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
                 "äöüßéèçñ", "中文字例", "\U0001F600\U0001F680"]
    labels = ["bücher", "пример", "рф", "ü", "abc", "Bücher"]
    for _ in range(150):
        mix = rng.sample(alphabets, rng.randrange(1, 4))
        chars = "".join(mix)
        labels.append("".join(rng.choice(chars) for _ in range(rng.randrange(1, 40))))
    for label in labels:
        tool.ask("punycode", 0, 0, wide(label), expect(hexof(label.encode("punycode"))))


def main():
    tool = Tool(sys.argv[1])
    check_encodings(tool)
    check_base64(tool)
    check_md5(tool)
    check_adler(tool)
    check_murmur(tool)
    check_punycode(tool)
    failures = tool.run()
    print(f"seed {SEED}: {len(tool.requests)} requests, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
