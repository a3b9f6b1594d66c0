#pragma once

// Files kept outside the local disk are addressed by a URI "protocol:path"
// and reached through a file driver chosen by protocol. Driver factories
// (holders) are registered by protocol in the process-wide registry.

#include <memory>
#include <string>
#include <utility>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

class VURI_EXPORT FileDriver {
 public:
  virtual ~FileDriver();

  // Receives the parameter text of the driver's name (what follows the
  // first "/" of the name given to FileDriverRegistry::Get).
  virtual void Configure(const StringView& parameters) = 0;

  // The text before the first ":" and the text after it; a text without ":"
  // raises vuri::Exception.
  static std::pair<std::wstring, std::wstring> ParseURI(const StringView& uri);
  // protocol + ":" + path, nothing escaped.
  static std::wstring FormatURI(const StringView& protocol, const StringView& path);
};

// Protocol to driver factory. Lookups may run on any number of threads,
// alongside registration.
class VURI_EXPORT FileDriverRegistry {
 public:
  class IHolder {
   public:
    virtual ~IHolder() = default;
    // A new driver for each call; may be called from several threads.
    virtual std::unique_ptr<FileDriver> Create() const = 0;
  };

  static FileDriverRegistry& Instance();

  FileDriverRegistry();
  ~FileDriverRegistry();
  FileDriverRegistry(const FileDriverRegistry&) = delete;
  FileDriverRegistry& operator=(const FileDriverRegistry&) = delete;

  // The first holder registered for a protocol stays.
  void PushHolder(std::wstring protocol, std::shared_ptr<IHolder> holder);
  // An unknown protocol is ignored.
  void UnRegister(std::wstring protocol);
  // `name` is "protocol" or "protocol/parameters"; with a "/" the new driver
  // is configured with the parameters (possibly empty). An unknown protocol
  // raises vuri::Exception; so does whatever Configure raises.
  std::unique_ptr<FileDriver> Get(std::wstring name) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vuri
