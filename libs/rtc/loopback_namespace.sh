#!/bin/sh
# Runs a test program in a network namespace of its own whose only interface
# is loopback, so that no packet of the test can leave the machine; every
# process the test starts (peers, relays, browsers) lives and dies inside it.
# Where the machine does not allow such a namespace (no user namespaces, no
# mount of /proc, no ip tool), the program runs as it is: its connections use
# 127.0.0.1 only.
#
# With LOOPBACK_PRIVATE_TMP set, /tmp inside is a fresh one of its own. X
# servers started inside need it: they judge the lock files in /tmp by process
# ids, and the host's X servers are not visible in this process namespace, so
# a shared /tmp would let them take over the host's display numbers. The
# folders named in LOOPBACK_KEEP_TMP (one a line, each a folder directly in
# /tmp: a checkout or build folder placed there) stay visible at their own
# paths, bound from the host's /tmp, which the shell still reaches through its
# working folder after the new /tmp is mounted over it.
namespace="unshare --user --map-root-user --net --pid --fork --kill-child --mount --mount-proc"
inner='ip link set lo up'
if [ -n "${LOOPBACK_PRIVATE_TMP:-}" ]; then
  inner="$inner"' && here=$PWD && cd /tmp && mount -t tmpfs -o mode=1777 tmpfs /tmp && {
    ifs=$IFS; IFS="
"
    for keep in ${LOOPBACK_KEEP_TMP:-}; do
      name=${keep#/tmp/}
      case "$keep" in /tmp/*) ;; *) exit 1 ;; esac
      case "$name" in ""|*/*|.|..) exit 1 ;; esac
      mkdir "$keep" && mount --no-canonicalize --bind "./$name" "$keep" || exit 1
    done
    IFS=$ifs
  } && cd "$here"'
fi
if command -v ip >/dev/null 2>&1 && $namespace sh -c "$inner" >/dev/null 2>&1; then
  exec $namespace sh -c "$inner"' && exec "$0" "$@"' "$@"
fi
exec "$@"
