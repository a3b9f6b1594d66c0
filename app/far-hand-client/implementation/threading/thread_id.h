#pragma once

#include <cstdint>
#include <thread>

namespace vuri {
namespace farhand {
namespace threading {

// The numeric value of a thread id: the native thread handle as an unsigned
// 64-bit number; the null id gives 0.
std::uint64_t ThreadIdToNumber(std::thread::id id) noexcept;

}  // namespace threading
}  // namespace farhand
}  // namespace vuri
