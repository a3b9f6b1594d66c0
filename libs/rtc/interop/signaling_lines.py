"""The line form of signaling text shared by the test peers and the tests:
backslash, carriage return and line feed are escaped so that a description
travels on one line."""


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
