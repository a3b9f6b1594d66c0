"""Steps shared by the clipboard and file-transfer sessions: an operator
(tools/operator) joined and permitted, xclip as the other X program, the
paste shortcut, digests of trees."""
import hashlib
import os
import stat
import subprocess

import e2e_harness as e2e
import session_checks

# The client's key codes of the left command key and V: with files on offer
# the pair is the paste that fetches them.
KEY_LEFT_SUPER = 74
KEY_V = 69


def fake_folder_opener(tmp):
    """Puts an xdg-open first on PATH that only notes the folder it was given
    (the client shows a finished download's folder), so that nothing outside
    the test starts. Returns the file the folders are noted in."""
    bin_dir = os.path.join(tmp, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    noted = os.path.join(tmp, "opened-folders.txt")
    script = os.path.join(bin_dir, "xdg-open")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % noted)
    os.chmod(script, 0o755)
    os.environ["PATH"] = bin_dir + os.pathsep + os.environ.get("PATH", "")
    return noted


def permitted_operator(s, code, files_dir, label="operator", timeout_s=300):
    operator = s.start_operator(code, commands=["--files-dir", files_dir], timeout_s=timeout_s, label=label)
    permit, _ = session_checks.consent(s, "%s_consent" % label)
    s.click(*permit)
    operator.wait_line("^CONNECTED$", 30)
    s.wait_screen(lambda im: e2e.consent_buttons(im) is None, 10, "the consent box closing")
    return operator


def paste_shortcut(operator):
    for code, pressed in ((KEY_LEFT_SUPER, 1), (KEY_V, 1), (KEY_V, 0), (KEY_LEFT_SUPER, 0)):
        operator.send("key %d %d" % (code, pressed))


def xclip_owner(s, mime_type, path, label="xclip"):
    """xclip holding the CLIPBOARD selection with the file's bytes as
    `mime_type` until it is stopped or another program takes the selection."""
    process = e2e.Process(label, ["xclip", "-quiet", "-selection", "clipboard", "-t", mime_type, "-i", path],
                          env=s.x_env())
    s.others.append(process)
    return process


def xclip_read(s, mime_type, timeout=20):
    """The CLIPBOARD selection's bytes as `mime_type` (xclip -o)."""
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", mime_type], env=s.x_env(),
                            capture_output=True, timeout=timeout)
    return result.returncode, result.stdout


def tree_digests(root):
    """{relative path: (sha256, size, mode & 0o777)} of every file below root."""
    out = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            st = os.stat(path)
            out[os.path.relpath(path, root)] = (digest, st.st_size, stat.S_IMODE(st.st_mode))
    return out


def write_file(path, data, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)
