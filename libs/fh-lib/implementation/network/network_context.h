#pragma once

// The connection state that all stages of one pipeline share. Built empty by
// its owner, which hands every stage a reference; the stages emplace and
// reset the members as a connection attempt goes on. Logic thread only.
// (The peer and data-channel members join when those stages exist.)

#include <optional>

#include "libs/fh-lib/implementation/network/signaling/fh_server.h"

namespace vuri {
namespace farhand {

struct NetworkContext {
  NetworkContext() = default;
  NetworkContext(const NetworkContext&) = delete;
  NetworkContext& operator=(const NetworkContext&) = delete;

  std::optional<FhServer> mServer;
  ConnectionID mLocalId;
  EmptyRecord mReserved;
  std::optional<UserProfileData> mSelfProfile;
};

}  // namespace farhand
}  // namespace vuri
