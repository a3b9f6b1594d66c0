#!/bin/sh
# Runs a test program in a network namespace of its own whose only interface
# is loopback, so that no packet of the test can leave the machine; every
# process the test starts (peers, relays, browsers) lives and dies inside it.
# Where the machine does not allow such a namespace (no user namespaces, no
# mount of /proc, no ip tool), the program runs as it is: its connections use
# 127.0.0.1 only.
namespace="unshare --user --map-root-user --net --pid --fork --kill-child --mount --mount-proc"
if command -v ip >/dev/null 2>&1 && $namespace sh -c 'ip link set lo up' >/dev/null 2>&1; then
  exec $namespace sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
fi
exec "$@"
