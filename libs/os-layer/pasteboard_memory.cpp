#include "libs/os-layer/pasteboard_memory.h"

#include <algorithm>

namespace vuri::os {
namespace {

bool Offers(const std::vector<std::string>& types, const std::string& type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

void MemoryClipboard::CopyFromOtherProgram(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> data) {
  auto offer = std::make_shared<Offer>();
  for (auto& [type, bytes] : data) {
    offer->types.push_back(type);
    offer->data[type] = std::move(bytes);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  offer_ = std::move(offer);
  ++changes_;
}

std::optional<std::vector<std::uint8_t>> MemoryClipboard::PasteInOtherProgram(const std::string& type) {
  std::shared_ptr<Offer> offer;
  PromiseKeeper keeper;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    offer = offer_;
    if (!offer || !Offers(offer->types, type)) return std::nullopt;
    auto it = offer->data.find(type);
    if (it != offer->data.end()) return it->second;
    keeper = offer->keeper;
  }
  if (!keeper || !keeper(type)) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = offer->data.find(type);
  if (it == offer->data.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemoryClipboard::Types() {
  std::lock_guard<std::mutex> lock(mutex_);
  return offer_ ? offer_->types : std::vector<std::string>{};
}

std::uint64_t MemoryClipboard::changes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return changes_;
}

PasteboardMemory::PasteboardMemory(std::shared_ptr<MemoryClipboard> clipboard)
    : clipboard_(std::move(clipboard)), start_(clipboard_->changes()) {}

std::uint64_t PasteboardMemory::ChangeCount() { return clipboard_->changes() - start_; }

std::optional<std::vector<std::string>> PasteboardMemory::Types() {
  std::lock_guard<std::mutex> lock(clipboard_->mutex_);
  if (!clipboard_->offer_) return std::nullopt;
  return clipboard_->offer_->types;
}

std::optional<std::vector<std::uint8_t>> PasteboardMemory::Data(const std::string& type) {
  return clipboard_->PasteInOtherProgram(type);
}

bool PasteboardMemory::Offer(const std::vector<std::string>& types, PromiseKeeper keeper) {
  auto offer = std::make_shared<MemoryClipboard::Offer>();
  offer->owner = this;
  offer->types = types;
  offer->keeper = std::move(keeper);
  std::lock_guard<std::mutex> lock(clipboard_->mutex_);
  clipboard_->offer_ = std::move(offer);
  ++clipboard_->changes_;
  return true;
}

bool PasteboardMemory::Put(const std::string& type, std::vector<std::uint8_t> data) {
  std::lock_guard<std::mutex> lock(clipboard_->mutex_);
  auto& offer = clipboard_->offer_;
  if (!offer || offer->owner != this || !Offers(offer->types, type)) return false;
  offer->data[type] = std::move(data);
  return true;
}

void PasteboardMemory::Clear() {
  std::lock_guard<std::mutex> lock(clipboard_->mutex_);
  if (clipboard_->offer_) {
    clipboard_->offer_.reset();
    ++clipboard_->changes_;
  }
}

}  // namespace vuri::os
