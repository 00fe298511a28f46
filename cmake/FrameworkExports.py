"""Writes the version script of the framework's shared library: the symbols that form its
interface are global, everything else is local, so the library exports its interface only.

The interface: the functions and process-wide values of the WyxExtension namespaces (and of
the application service class WyxExtension::App), the notification controller the game may
replace, the runtime value type, the
plain-function entry points (global names), the view-controller base classes and the file
utilities class. Test-only switches (INTERNAL_..._reset..., ...ForTests) are left out, so
that no caller of the shipped library can reach them.

Usage: FrameworkExports.py OUT.map SOURCE_DIR ARCHIVE..."""
import os
import re
import subprocess
import sys

CLASSES = ("Wyx_iOS_Main_VC", "Wyx_iOS_Main_GLKVC", "netlib::FileUtils", "netlib::Value", "WyxExtension::App",
           "WyxExtension::Notification::notificationController")
TEST_ONLY = re.compile(r"^INTERNAL_\w*[Rr]eset|ForTests$")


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


def split_scope(text):
    """"A::B<C::D>::f" -> ["A", "B<C::D>", "f"]."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        elif depth == 0 and text.startswith("::", i):
            parts.append(text[start:i])
            start = i + 2
            i += 1
        i += 1
    parts.append(text[start:])
    return parts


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
    return split_scope(name)


def exported(demangled, kind, spaces):
    for cls in CLASSES:
        for prefix in ("typeinfo for ", "typeinfo name for ", "vtable for ", "non-virtual thunk to "):
            if demangled == prefix + cls:
                return True
        if demangled.startswith(cls + "::") and (kind not in "wWvV" or "(" in demangled):
            return True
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
    text = "{\n  global:\n" + "".join("    %s;\n" % m for m in chosen) + "  local:\n    *;\n};\n"
    old = None
    if os.path.exists(out):
        with open(out) as f:
            old = f.read()
    if old != text:
        with open(out + ".tmp", "w") as f:
            f.write(text)
        os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
