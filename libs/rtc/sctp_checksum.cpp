#include "libs/rtc/sctp_checksum.h"

#include <usrsctp.h>

#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace rtc::detail {
namespace {

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t Crc32cHardware(const uint8_t* p, size_t size) {
  uint64_t crc = 0xffffffffu;
  while (size >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    crc = _mm_crc32_u64(crc, word);
    p += 8;
    size -= 8;
  }
  uint32_t crc32 = static_cast<uint32_t>(crc);
  while (size--) crc32 = _mm_crc32_u8(crc32, *p++);
  return ~crc32;
}

bool HasCrcInstruction() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}
#endif

}  // namespace

uint32_t SctpChecksum(const void* data, size_t size) {
#if defined(__x86_64__)
  // The CRC register holds the reflected value; on a little-endian host its
  // bytes are already in the order the header carries them.
  if (HasCrcInstruction()) return Crc32cHardware(static_cast<const uint8_t*>(data), size);
#endif
  return usrsctp_crc32c(const_cast<void*>(data), size);
}

void StampSctpChecksum(void* packet, size_t size) {
  constexpr size_t kChecksumOffset = 8;
  if (size < 12) return;
  uint32_t checksum = SctpChecksum(packet, size);
  std::memcpy(static_cast<uint8_t*>(packet) + kChecksumOffset, &checksum, sizeof checksum);
}

}  // namespace rtc::detail
