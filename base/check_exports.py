#!/usr/bin/env python3
"""Checks that libkovu-viz300 exports only its own names.

The library is built with hidden visibility; a symbol outside the vuri
namespace in its dynamic symbol table means a missing visibility setting or
a stray global. Instantiations of standard templates over our own or standard
types are exported by the compiler and are allowed.
"""
import subprocess
import sys

ALLOWED_PREFIXES = ("std::", "__gnu_cxx::", "_init", "_fini", "__bss_start", "_edata", "_end",
                    "typeinfo for std::", "typeinfo name for std::", "vtable for std::",
                    "guard variable for std::", "void std::", "bool std::", "char* std::",
                    "wchar_t* std::", "int std::", "unsigned long std::", "long std::")
# Boost marks its exception and error-category classes visible on purpose, so
# that they work across shared objects; their inline members, type records
# and tables come along with any use of Boost.Thread or Boost.System.
BOOST_PREFIXES = ("boost::", "typeinfo for boost::", "typeinfo name for boost::",
                  "vtable for boost::", "VTT for boost::", "guard variable for boost::")


def main(path):
    out = subprocess.run(["nm", "-D", "-C", "--defined-only", path],
                         check=True, capture_output=True, text=True).stdout
    stray = []
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) < 3:
            continue
        name = parts[2]
        if "vuri" in name or name.startswith(ALLOWED_PREFIXES + BOOST_PREFIXES):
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
