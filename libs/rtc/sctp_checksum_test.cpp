#include "libs/rtc/sctp_checksum.h"

#include <gtest/gtest.h>
#include <usrsctp.h>

#include <cstring>
#include <random>
#include <vector>

namespace rtc::detail {
namespace {

// usrsctp's own table-driven CRC32c is the reference: both must agree on
// every length (the word loop and the byte tail) and every alignment.
TEST(SctpChecksumTest, AgreesWithUsrsctpOnEveryLengthAndAlignment) {
  std::mt19937 random(7);
  std::vector<uint8_t> buffer(1300 + 8);
  for (auto& b : buffer) b = static_cast<uint8_t>(random());
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t size : {0, 1, 7, 8, 9, 12, 15, 16, 17, 63, 64, 100, 1199, 1200, 1300}) {
      uint8_t* p = buffer.data() + offset;
      EXPECT_EQ(SctpChecksum(p, size), usrsctp_crc32c(p, size)) << "size " << size << " offset " << offset;
    }
  }
}

// RFC 3720 B.4: 32 bytes of zeros give the CRC32c 0x8a9136aa, which the SCTP
// header carries with its bytes in that order: aa 36 91 8a.
TEST(SctpChecksumTest, KnownVectorAndStamping) {
  std::vector<uint8_t> zeros(32, 0);
  EXPECT_EQ(SctpChecksum(zeros.data(), zeros.size()), 0x8a9136aau);

  std::vector<uint8_t> packet(48);
  for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i * 37 + 1);
  std::memset(packet.data() + 8, 0, 4);
  uint32_t expected = usrsctp_crc32c(packet.data(), packet.size());
  StampSctpChecksum(packet.data(), packet.size());
  uint32_t stamped;
  std::memcpy(&stamped, packet.data() + 8, 4);
  EXPECT_EQ(stamped, expected);

  std::vector<uint8_t> runt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::vector<uint8_t> before = runt;
  StampSctpChecksum(runt.data(), runt.size());
  EXPECT_EQ(runt, before);
}

}  // namespace
}  // namespace rtc::detail
