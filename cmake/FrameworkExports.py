"""Writes the version script of the framework's shared library: the symbols that form its
interface (cmake/FrameworkInterface.py: what the installed headers declare) are global,
everything else is local, so the library exports its interface only. Test-only switches
(INTERNAL_..._reset..., ...ForTests) are left out even where a header shows them, so that no
caller of the shipped library can reach them; an entry point of the interface that the
archives do not define stops the build.

Usage: FrameworkExports.py OUT.map SOURCE_DIR ARCHIVE..."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import FrameworkInterface as interface  # noqa: E402

TEST_ONLY = interface.TEST_ONLY


def exported(demangled, kind, source_dir):
    entity = interface.strip_kind(demangled)
    if not interface.covers(source_dir, entity):
        return False
    if TEST_ONLY.search(interface.split_scope(interface.name_of(entity))[-1]):
        return False
    if entity != demangled:
        return True  # type information and virtual tables of an interface class
    # A weak value (a local static of an inline function), an inline function or a template
    # copy belongs to whoever uses it; a class's weak members go with the class.
    if kind in "wWvV":
        return "(" in demangled and _member(source_dir, entity)
    return True


def _member(source_dir, entity):
    classes = interface.declared(source_dir)[0]
    parts = interface.split_scope(interface.name_of(entity))
    return any("::".join(parts[:k - 1] + [parts[k - 1].split("<")[0]]) in classes for k in range(1, len(parts)))


def main():
    out, source_dir, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
    broken = interface.private_includes(source_dir)
    if broken:
        sys.stderr.write("FrameworkExports.py: installed headers include implementation headers:\n  " +
                         "\n  ".join("%s includes %s" % pair for pair in broken) + "\n")
        return 1
    symbols = {}
    for archive in archives:
        listing = subprocess.run(["nm", "--defined-only", "--format=posix", archive], check=True,
                                 capture_output=True, text=True).stdout
        for line in listing.splitlines():
            fields = line.split()
            if len(fields) < 2 or fields[0].endswith((":", "]")) or fields[0].startswith("."):
                continue
            # Lower-case kinds are local to their object, except the weak ones.
            if fields[1].islower() and fields[1] not in "wv":
                continue
            symbols.setdefault(fields[0], fields[1])
    names = sorted(symbols)
    demangled = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True, capture_output=True,
                               text=True).stdout.splitlines()
    chosen = [m for m, d in zip(names, demangled) if exported(d, symbols[m], source_dir)]
    # An entry point of the interface that the sources no longer define is a build error,
    # not a library that quietly lacks it.
    have = {interface.name_of(d) for m, d in zip(names, demangled) if m in set(chosen)}
    missing = [r for r in interface.REQUIRED if r not in have]
    if missing:
        sys.stderr.write("FrameworkExports.py: interface entry points not defined or not exported:\n  " +
                         "\n  ".join(missing) + "\n")
        return 1
    text = "{\n  global:\n" + "".join("    %s;\n" % m for m in chosen) + "  local:\n    *;\n};\n"
    old = None
    if os.path.exists(out):
        with open(out) as f:
            old = f.read()
    if old != text:
        with open(out + ".tmp", "w") as f:
            f.write(text)
        os.replace(out + ".tmp", out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
