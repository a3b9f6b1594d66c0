#pragma once

// A local clipboard for tests: the test sets what it offers; Update reports
// a change (with a new identity) each time the test called Copy since the
// last look, through the real base class that decides what is announced.

#include <map>
#include <string>
#include <vector>

#include "libs/fh-lib/implementation/clipboard/clipboard_reader.h"

namespace vuri {
namespace farhand {
namespace clipboard {

class FakeClipboardReader : public ClipboardReaderDefault {
 public:
  using ClipboardReaderDefault::ClipboardReaderDefault;

  // A local program copies: the clipboard offers these types with this data.
  void Copy(std::map<std::string, std::vector<std::uint8_t>> data, std::vector<std::string> order = {}) {
    mData = std::move(data);
    mTypes = order;
    if (mTypes.empty()) {
      for (const auto& entry : mData) mTypes.push_back(entry.first);
    }
    ++mCopies;
    mChanged = true;
  }

  void Update() override {
    ++updates;
    if (!mChanged) return;
    mChanged = false;
    ProvideClipboard(mTypes, {static_cast<std::uint8_t>(mCopies)});
  }

  void RequestData(const std::string& type) override {
    requests.push_back(type);
    auto found = mData.find(type);
    if (found == mData.end()) return;
    ProvideData(std::vector<std::uint8_t>(found->second), type, true);
  }

  int updates = 0;
  std::vector<std::string> requests;

 private:
  std::map<std::string, std::vector<std::uint8_t>> mData;
  std::vector<std::string> mTypes;
  int mCopies = 0;
  bool mChanged = false;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
