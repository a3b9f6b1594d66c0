#!/bin/sh
# Runs a test program in a network namespace of its own whose only interface
# is loopback, so that no packet of the test can leave the machine; every
# process the test starts (peers, relays, browsers) lives and dies inside it.
# Where the machine does not allow namespaces, the program runs as it is (its
# connections use 127.0.0.1 only).
if unshare --user --map-root-user --net true 2>/dev/null &&
   command -v ip >/dev/null 2>&1; then
  exec unshare --user --map-root-user --net --pid --fork --kill-child --mount --mount-proc \
    sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
fi
exec "$@"
