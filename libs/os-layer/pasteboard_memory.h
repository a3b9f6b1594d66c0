// A simulated system clipboard for tests. One MemoryClipboard plays the
// system's clipboard; every PasteboardMemory attached to it is one client
// (the client's reader and writer each have one), and the test plays "another
// program" through CopyFromOtherProgram and PasteInOtherProgram.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "libs/os-layer/pasteboard.h"

namespace vuri::os {

class MemoryClipboard {
 public:
  // Another program copies: it owns the clipboard from now on, with `data`
  // for every type it offers, in the given order.
  void CopyFromOtherProgram(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> data);
  // Another program pastes `type`: stored data, or the owner's keeper is
  // asked (on the calling thread) and then whatever was put is returned.
  std::optional<std::vector<std::uint8_t>> PasteInOtherProgram(const std::string& type);
  // The types offered now, in order; empty when nobody owns the clipboard.
  std::vector<std::string> Types();
  // Number of owner changes so far.
  std::uint64_t changes();

 private:
  friend class PasteboardMemory;
  struct Offer {
    const void* owner = nullptr;  // the attached pasteboard, or nullptr for another program
    std::vector<std::string> types;
    PromiseKeeper keeper;
    std::map<std::string, std::vector<std::uint8_t>> data;
  };

  std::mutex mutex_;
  std::shared_ptr<Offer> offer_;
  std::uint64_t changes_ = 0;
};

class PasteboardMemory : public Pasteboard {
 public:
  explicit PasteboardMemory(std::shared_ptr<MemoryClipboard> clipboard);

  std::uint64_t ChangeCount() override;
  std::optional<std::vector<std::string>> Types() override;
  std::optional<std::vector<std::uint8_t>> Data(const std::string& type) override;
  bool Offer(const std::vector<std::string>& types, PromiseKeeper keeper) override;
  bool Put(const std::string& type, std::vector<std::uint8_t> data) override;
  void Clear() override;

 private:
  std::shared_ptr<MemoryClipboard> clipboard_;
  std::uint64_t start_;
};

}  // namespace vuri::os
