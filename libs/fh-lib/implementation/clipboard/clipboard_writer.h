#pragma once

// The local clipboard's writing side: the interface that clipboard
// synchronisation calls, and the platform-neutral base that raises the
// writer's data requests.

#include <cstdint>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {

struct AppContext;

namespace clipboard {

class IClipboardWriter {
 public:
  virtual ~IClipboardWriter() = default;
  // Logic thread: the local clipboard offers `types`, their data promised
  // and fetched on request.
  virtual void SetClipboard(const std::vector<std::string>& types) = 0;
  // Logic thread: a piece of the data of `type`; `last` marks the final one.
  virtual void SetData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) = 0;
};

class ClipboardWriterDefault : public IClipboardWriter {
 public:
  explicit ClipboardWriterDefault(AppContext& context);

 protected:
  // Any thread: queues RequestData<WRITING>(type), the local clipboard's
  // request for promised data.
  void RequestData(const std::string& type);

  AppContext& mContext;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
