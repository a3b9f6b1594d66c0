#include "libs/rtc/datagram_sender.h"

#include <netinet/in.h>
#include <netinet/udp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rtc::detail {

DatagramSender::DatagramSender(int fd, const sockaddr* to, socklen_t toLength, bool segment)
    : fd_(fd), toLength_(std::min<socklen_t>(toLength, sizeof to_)), segment_(segment) {
  std::memcpy(&to_, to, toLength_);
}

DatagramSender::~DatagramSender() {
  if (fd_ >= 0) close(fd_);
}

void DatagramSender::Send(const iovec* datagrams, size_t count) {
  count = std::min(count, kMaxBatch);
  struct Control {
    alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(uint16_t))];
  };
  mmsghdr messages[kMaxBatch];
  Control controls[kMaxBatch];
  size_t firstOf[kMaxBatch + 1];  // the datagram each message starts with
  size_t next = 0;
  while (next < count) {
    // Cut what is left into messages: runs of one size where segmenting.
    size_t used = 0;
    size_t i = next;
    while (i < count) {
      const size_t size = datagrams[i].iov_len;
      size_t end = i + 1;
      size_t bytes = size;
      if (segment_ && size > 0) {
        while (end < count && end - i < kMaxRun && datagrams[end].iov_len > 0 &&
               datagrams[end].iov_len <= size && bytes + datagrams[end].iov_len <= kMaxRunBytes) {
          bytes += datagrams[end].iov_len;
          // Only the last datagram of a run may be shorter.
          if (datagrams[end++].iov_len < size) break;
        }
      }
      mmsghdr& message = messages[used];
      message = mmsghdr{};
      message.msg_hdr.msg_name = &to_;
      message.msg_hdr.msg_namelen = toLength_;
      message.msg_hdr.msg_iov = const_cast<iovec*>(&datagrams[i]);
      message.msg_hdr.msg_iovlen = end - i;
      if (end - i > 1) {
        std::memset(controls[used].bytes, 0, sizeof controls[used].bytes);
        message.msg_hdr.msg_control = controls[used].bytes;
        message.msg_hdr.msg_controllen = sizeof controls[used].bytes;
        cmsghdr* header = CMSG_FIRSTHDR(&message.msg_hdr);
        header->cmsg_level = SOL_UDP;
        header->cmsg_type = UDP_SEGMENT;
        header->cmsg_len = CMSG_LEN(sizeof(uint16_t));
        const uint16_t segmentSize = static_cast<uint16_t>(size);
        std::memcpy(CMSG_DATA(header), &segmentSize, sizeof segmentSize);
      }
      firstOf[used++] = i;
      i = end;
    }
    firstOf[used] = count;

    int sent = sendmmsg(fd_, messages, static_cast<unsigned>(used), MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent > 0) {
      next = firstOf[sent];
      continue;
    }
    // The first message was refused.
    const int error = errno;
    if (messages[0].msg_hdr.msg_iovlen > 1 &&
        (error == EIO || error == EINVAL || error == EOPNOTSUPP || error == ENOPROTOOPT)) {
      segment_ = false;  // the kernel or the device cannot segment: send the run again, one by one
      continue;
    }
    next = firstOf[1];  // skip what the socket refused
  }
}

bool JoinReceivedRuns(int fd) {
  int on = 1;
  return setsockopt(fd, SOL_UDP, UDP_GRO, &on, sizeof on) == 0;
}

}  // namespace rtc::detail
