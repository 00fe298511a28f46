"""Writes the version script of the framework's shared library: the symbols that form its
interface (cmake/FrameworkInterface.py) are global, everything else is local, so the library
exports its interface only. Test-only switches (INTERNAL_..._reset..., ...ForTests) are left
out, so that no caller of the shipped library can reach them; an entry point of the
interface that the archives do not define stops the build.

Usage: FrameworkExports.py OUT.map SOURCE_DIR ARCHIVE..."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import FrameworkInterface as interface  # noqa: E402

TEST_ONLY = interface.TEST_ONLY


def namespaces(source_dir):
    """The namespace names used inside WyxExtension in the framework's sources."""
    names = set()
    pattern = re.compile(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{")
    for folder, _, files in os.walk(os.path.join(source_dir, "framework")):
        for name in files:
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    for m in pattern.finditer(f.read()):
                        names.update(m.group(1).split("::"))
    names.discard("WyxExtension")
    return names


def qualified_name(demangled):
    """The qualified name of a function or variable; None for anything else (templates,
    local statics, compiler-made helpers)."""
    if demangled.startswith(("typeinfo", "vtable", "VTT", "guard variable", "construction vtable",
                             "non-virtual thunk", "virtual thunk", "transaction clone")):
        return None
    paren = demangled.find("(")
    name = demangled if paren < 0 else demangled[:paren]
    if paren >= 0:
        depth, end = 0, -1
        for i in range(paren, len(demangled)):
            if demangled[i] == "(":
                depth += 1
            elif demangled[i] == ")":
                depth -= 1
                if depth == 0:
                    end = i
                    break
        rest = demangled[end + 1:].strip()
        if rest not in ("", "const"):
            return None  # a local static of a function, a lambda ...
    if "<" in name or " " in name or "{" in name:
        return None
    return interface.split_scope(name)


def exported(demangled, kind, spaces):
    entity = interface.strip_kind(demangled)
    if interface.in_classes(entity):
        if TEST_ONLY.search(interface.name_of(entity).split("::")[-1]):
            return False
        # Members, their type information and virtual tables; a weak value (a local static
        # of an inline function) belongs to whoever uses it.
        return entity != demangled or kind not in "wWvV" or "(" in demangled
    if entity != demangled:
        return False
    if kind in "wWvV":
        return False  # inline and template copies belong to whoever uses them
    scope = qualified_name(demangled)
    if scope is None or TEST_ONLY.search(scope[-1]):
        return False
    if len(scope) == 1:
        return True  # a plain-function entry point or a global value
    return scope[0] == "WyxExtension" and all(p in spaces for p in scope[1:-1])


def main():
    out, source_dir, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
    spaces = namespaces(source_dir)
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
    chosen = [m for m, d in zip(names, demangled) if exported(d, symbols[m], spaces)]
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
