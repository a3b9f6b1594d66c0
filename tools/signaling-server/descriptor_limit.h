// The number of descriptors the local signaling server may hold open: each
// connection holds one, so that the limit bounds how many it serves at once.
#pragma once

namespace signaling_server {

// Raises the process's soft limit on open descriptors to its hard limit;
// leaves it as it is when that is not allowed.
void RaiseDescriptorLimit();

}  // namespace signaling_server
