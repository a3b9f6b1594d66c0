#pragma once

// Releasing values that nest inside values of their own kind (dynamic
// values in arrays and tables, records in record fields) without one stack
// frame per level: a destructor hands its nested owner here instead of
// releasing it in place, and the outermost such release on the thread ends
// them one after another. So a chain nested any number of levels deep ends
// in bounded stack; the objects end before the outermost call returns.
// Not exported.

#include <memory>

namespace vuri {
namespace detail {

// Releases `owner` now, or, while a release on this thread is running,
// right after the object being destroyed. noexcept: without memory for the
// queue it releases in place.
void ReleaseNested(std::shared_ptr<void>&& owner) noexcept;

}  // namespace detail
}  // namespace vuri
