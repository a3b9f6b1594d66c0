#!/usr/bin/env python3
"""Checks that libkovu-viz300 exports only its own names.

The library is built with hidden visibility; a symbol outside the vuri
namespace in its dynamic symbol table means a missing visibility setting or
a stray global. Instantiations of standard templates, and Boost's exception
types (marked visible by Boost so they can be caught across libraries), are
exported by the compiler and are allowed.
"""
import re
import subprocess
import sys

ALLOWED_PREFIXES = ("_init", "_fini", "__bss_start", "_edata", "_end",
                    "typeinfo for std::", "typeinfo name for std::", "vtable for std::",
                    "guard variable for std::")
# A standard template's instantiation, after the return type that the
# demangler puts in front of a function template's name: a plain one
# ("char*& std::...") or a decltype expression ("decltype (__miter_base(...))
# std::__miter_base<char*>(...)"). Which of them the compiler emits out of
# line depends on the optimisation.
STANDARD_TEMPLATE = re.compile(r"^(?:decltype \(.*\)\s+|[\w*&]+\s+)*(?:std|__gnu_cxx)::")
# Plain C names the library exports on purpose: QuickExit is called by the
# client's entry point under this unmangled name.
ALLOWED_NAMES = {"QuickExit"}


def main(path):
    out = subprocess.run(["nm", "-D", "-C", "--defined-only", path],
                         check=True, capture_output=True, text=True).stdout
    stray = []
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) < 3:
            continue
        name = parts[2]
        if ("vuri" in name or "boost::" in name or name.startswith(ALLOWED_PREFIXES)
                or STANDARD_TEMPLATE.match(name) or name in ALLOWED_NAMES):
            continue
        stray.append(line)
    if stray:
        print("symbols exported outside the vuri namespace:")
        print("\n".join(stray[:50]))
        return 1
    print("exports ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
