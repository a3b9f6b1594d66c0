#pragma once

// The local clipboard's reading side: the interface that clipboard
// synchronisation calls, and the platform-neutral base that decides whether a
// clipboard is new and raises the READING events.
//
// Threads: every call on the logic thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {

struct AppContext;

namespace clipboard {

class IClipboardReader {
 public:
  virtual ~IClipboardReader() = default;
  // Looks at the local clipboard and, when it changed, announces it.
  virtual void Update() = 0;
  // Reads all data of `type` from the local clipboard and provides it; does
  // nothing when the clipboard cannot give that type.
  virtual void RequestData(const std::string& type) = 0;
};

// The last announced local clipboard: its types and an identity that the
// platform reader passes to tell one clipboard from the next with the same
// types.
class ClipboardSnapshot {
 public:
  // Whether a clipboard with `types` and `identity` is to be announced; it
  // then becomes the snapshot. A list holding the private marker type is
  // never announced and leaves the snapshot as it was.
  bool Refresh(const std::vector<std::string>& types, const std::vector<std::uint8_t>& identity);

 private:
  std::vector<std::string> mTypes;
  std::vector<std::uint8_t> mIdentity;
};

class ClipboardReaderDefault : public IClipboardReader {
 public:
  explicit ClipboardReaderDefault(AppContext& context);
  ~ClipboardReaderDefault() override;

 protected:
  // Called by the platform reader whenever the local clipboard reports a
  // change; queues ProvideClipboard<READING> when the snapshot says so.
  void ProvideClipboard(const std::vector<std::string>& types, const std::vector<std::uint8_t>& identity);
  // Queues ProvideData<READING>(type, data, last).
  void ProvideData(std::vector<std::uint8_t>&& data, const std::string& type, bool last);

  AppContext& mContext;

 private:
  ClipboardSnapshot mSnapshot;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
