#pragma once

#include <istream>
#include <memory>
#include <string>
#include <utility>

namespace vuri {

// A file passed as a value: its name and a stream of its content. Readers of
// the content read from the stream's current position to its end.
class RpcFile {
 public:
  RpcFile() = default;

  const std::wstring& GetName() const noexcept { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }

  // The content stream; null when none was set.
  const std::shared_ptr<std::istream>& GetStream() const noexcept { return stream_; }
  void SetStream(std::shared_ptr<std::istream> stream) noexcept { stream_ = std::move(stream); }

 private:
  std::wstring name_;
  std::shared_ptr<std::istream> stream_;
};

}  // namespace vuri
