// The CRC32c checksum of SCTP packets (RFC 4960 appendix B), computed by this
// library instead of usrsctp: with the SSE4.2 CRC instruction where the CPU
// has it, with usrsctp's table-driven code otherwise. Packets that arrive go
// unchecked: every one came out of an authenticated DTLS record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtc::detail {

// The checksum of `size` bytes as it goes into an SCTP common header (in host
// order: store it with memcpy). The packet's checksum field must be zero.
uint32_t SctpChecksum(const void* data, size_t size);

// Writes the checksum into a packet whose checksum field (bytes 8 to 11) is
// zero. Packets shorter than the 12-byte common header are left alone.
void StampSctpChecksum(void* packet, size_t size);

}  // namespace rtc::detail
