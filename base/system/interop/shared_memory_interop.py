#!/usr/bin/python3
"""Python maps a data segment we created and reads its length prefix and bytes."""
import mmap
import os
import stat
import struct
import subprocess
import sys

helper = sys.argv[1]
name = "kovu.interop/%d" % os.getpid()
path = "/tmp/boost_interprocess/vuri_shm_" + name.replace(".", "_dot_").replace("/", "_")
text = "bytes for python"

proc = subprocess.Popen([helper, "segment", name, text], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
try:
    assert proc.stdout.readline() == b"ready\n", "helper did not start"
    st = os.lstat(path)
    assert stat.S_ISREG(st.st_mode), "no segment file at " + path
    assert stat.S_IMODE(st.st_mode) == 0o666, "segment mode %o" % stat.S_IMODE(st.st_mode)
    assert st.st_size == 8 + len(text), "segment size %d" % st.st_size
    with open(path, "rb") as f:
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
            (length,) = struct.unpack("<Q", m[:8])
            assert length == len(text), "length prefix %d, expected %d" % (length, len(text))
            assert m[8:8 + length] == text.encode(), "data %r" % m[8:8 + length]
    proc.stdin.close()
    assert proc.wait(timeout=30) == 0, "helper failed"
    assert not os.path.exists(path), "the last user left the segment file"
finally:
    if proc.poll() is None:
        proc.kill()
        proc.wait()
print("ok")
