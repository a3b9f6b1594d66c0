// The system clipboard: formats named by MIME type, data promised by the
// owner and produced only when another program asks for it.
//
// Reading: ChangeCount tells whether the clipboard changed since the last
// look (it counts every change of owner, changes made through this object
// included); Types and Data ask the current owner. Writing: Offer makes this
// object the owner with a list of types and no data; when another program
// asks for an offered type that has no data yet, the promise keeper is
// called on the pasteboard's own thread, and whatever Put has stored for the
// type by the time it returns is delivered. Put stores data at any time (also
// late, after the asking program gave up); later requests get it directly.
//
// Types, Data, Offer, Put and Clear may be called from any thread; the
// keeper must not call Offer or Clear (it may call Put).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vuri::os {

// Called with the requested MIME type; returns true when it has put the data
// (or tried to), false when it cannot supply them. May block (the asking
// program waits for it).
using PromiseKeeper = std::function<bool(const std::string& type)>;

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  // The number of clipboard changes seen since this object was made.
  virtual std::uint64_t ChangeCount() = 0;
  // The offered MIME types in the owner's order; nullopt when the clipboard
  // has no owner or the owner does not answer in time.
  virtual std::optional<std::vector<std::string>> Types() = 0;
  // All data of `type`; nullopt when it is not offered or cannot be had.
  virtual std::optional<std::vector<std::uint8_t>> Data(const std::string& type) = 0;
  // Takes the clipboard over, offering `types` (in this order) as promises.
  virtual bool Offer(const std::vector<std::string>& types, PromiseKeeper keeper) = 0;
  // Stores the data of an offered type; false when the type is not offered
  // by this object or the clipboard has passed to another owner.
  virtual bool Put(const std::string& type, std::vector<std::uint8_t> data) = 0;
  // Empties the clipboard, whoever owns it.
  virtual void Clear() = 0;
};

// The CLIPBOARD selection of the X server `x_display` (empty: $DISPLAY); null
// when the server cannot be reached or lacks XFIXES.
std::unique_ptr<Pasteboard> CreatePasteboard(const std::string& x_display = {});

}  // namespace vuri::os
