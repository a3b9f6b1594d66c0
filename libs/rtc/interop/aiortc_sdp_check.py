"""Reads an offer and this library's answer to it with aiortc's SDP parser
(python3-aiortc, written apart from this code base) and checks the answer
as aiortc would before it takes one: a section for each offered one, in its
order, of its kind and with its media id; the data section taken and every
other refused (port 0); every section with ICE credentials and a DTLS role,
RTP sections with RTCP multiplexing and a codec. Prints "OK <sections>
<answer bytes>" or the first fault, exit status 1.

    aiortc_sdp_check.py OFFER_FILE ANSWER_FILE MAX_BYTES
"""
import sys

from aiortc import sdp


def main():
    offer_text = open(sys.argv[1], encoding="utf-8", newline="").read()
    answer_text = open(sys.argv[2], encoding="utf-8", newline="").read()
    max_bytes = int(sys.argv[3])
    size = len(answer_text.encode("utf-8"))
    if size > max_bytes:
        return f"the answer is {size} bytes, more than {max_bytes}"
    offer = sdp.SessionDescription.parse(offer_text)
    answer = sdp.SessionDescription.parse(answer_text)
    if len(answer.media) != len(offer.media):
        return f"{len(answer.media)} sections answer {len(offer.media)}"
    data = None
    for i, (o, a) in enumerate(zip(offer.media, answer.media)):
        if (a.kind, a.rtp.muxId) != (o.kind, o.rtp.muxId):
            return f"section {i}: {a.kind} {a.rtp.muxId!r} answers {o.kind} {o.rtp.muxId!r}"
        is_data = data is None and o.kind == "application" and o.port != 0
        if is_data:
            data = i
        if (a.port != 0) != is_data:
            return f"section {i}: port {a.port}"
        if not a.ice.usernameFragment or not a.ice.password:
            return f"section {i}: no ICE credentials"
        if a.dtls is None or a.dtls.role not in ("client", "server") or not a.dtls.fingerprints:
            return f"section {i}: no DTLS role or fingerprint"
        if a.kind in ("audio", "video") and (not a.rtcp_mux or not a.rtp.codecs):
            return f"section {i}: RTP without RTCP multiplexing or a codec"
    if data is None:
        return "no data section"
    print(f"OK {len(answer.media)} {size}")
    return None


if __name__ == "__main__":
    fault = main()
    if fault:
        print(fault)
        sys.exit(1)
