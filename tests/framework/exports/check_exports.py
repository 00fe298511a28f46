"""Holds the dynamic symbols of the shipped framework library against its interface
(cmake/FrameworkInterface.py: what the installed headers declare): every required entry point
is exported; nothing outside the interface is; every function or value an installed header
declares is exported, and every out-of-line member of a class one defines, so that whatever a
program sees links; no test-only switch is even present; every type that an exported
signature takes is usable from outside (its out-of-line constructors, destructor, type
information and virtual table are exported too); and every symbol the program imports is
there.

Usage: check_exports.py LIBRARY PROGRAM ARCHIVE..."""
import os
import re
import subprocess
import sys

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "cmake"))
import FrameworkInterface as interface  # noqa: E402

FORBIDDEN = re.compile(r"INTERNAL_WYX_setBannerRuleForTests|INTERNAL_WYX_reset|ForTests\b")
# What the linker itself defines in every shared library.
LINKER_MADE = {"_init", "_fini", "__bss_start", "_edata", "_end"}
IDENTIFIER = re.compile(r"~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*")


def nm(args):
    """(name, kind) of every symbol nm lists."""
    out = subprocess.run(["nm", "--format=posix"] + args, check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2 or fields[0].endswith((":", "]")):
            continue
        found.append((fields[0], fields[1]))
    return found


_DEMANGLED = {}


def demangle(names):
    """The demangled names, one c++filt run for the names not seen before."""
    new = sorted({n for n in names if n not in _DEMANGLED})
    if new:
        out = subprocess.run(["c++filt"], input="\n".join(new) + "\n", check=True, capture_output=True,
                             text=True).stdout.splitlines()
        _DEMANGLED.update(zip(new, out))
    return [_DEMANGLED[n] for n in names]


def in_interface(demangled):
    return interface.covers(SOURCE_DIR, interface.strip_kind(demangled))


def unlinked(exported_set, archive_symbols):
    """What a program that includes the installed headers could name and not link: a
    function or value declared at namespace scope with no exported definition, and an
    out-of-line member, type information or virtual table of an interface class that the
    archives define and the library does not export."""
    _, names, _ = interface.declared(SOURCE_DIR)
    strong = [(m, kind) for m, kind in archive_symbols if kind in "TDBR" or (kind == "V" and m.startswith(("_ZTV", "_ZTI")))]
    exported_names = {interface.name_of(d) for d in demangle(sorted(exported_set))}
    missing = []
    for (m, _), d in zip(strong, demangle([m for m, _ in strong])):
        entity = interface.strip_kind(d)
        if m not in exported_set and in_interface(d) and not interface.TEST_ONLY.search(
                interface.split_scope(interface.name_of(entity))[-1]):
            missing.append(d)
    for name in sorted(names):
        if name not in exported_names and not interface.TEST_ONLY.search(name.split("::")[-1]):
            missing.append(name + " (declared, not defined)")
    return sorted(set(missing))


def special_members(archive_symbols):
    """Class name -> the mangled names of its out-of-line constructors, destructors, type
    information and virtual table that the archives define (strong definitions only for the
    members: an inline member is compiled into its caller from the header)."""
    table = {}
    # The interface's own classes count with their weak type information and virtual tables
    # too (a class whose virtual functions are all inline has them so, and a caller's
    # dynamic_cast still needs the library's copy); other libraries' copies are theirs.
    strong = {m for m, kind in archive_symbols if kind in "TDBR"}
    mangled = [m for m, kind in archive_symbols if m in strong or (kind == "V" and m.startswith(("_ZTI", "_ZTV")))]
    for m, d in zip(mangled, demangle(mangled)):
        entity = interface.strip_kind(d)
        if entity != d:
            if d.startswith(("typeinfo for ", "vtable for ")) and (m in strong or in_interface(d)):
                table.setdefault(entity, set()).add(m)
            continue
        name = interface.name_of(d)
        parts = interface.split_scope(name)
        if len(parts) >= 2 and parts[-1].lstrip("~") == parts[-2].split("<")[0]:
            table.setdefault("::".join(parts[:-1]), set()).add(m)
    return table


def signature_types(demangled):
    """The names a symbol's signature mentions: its scopes and every name in its parameters."""
    name = interface.name_of(interface.strip_kind(demangled))
    parts = interface.split_scope(name)
    found = {"::".join(parts[:i]) for i in range(1, len(parts))}
    paren = interface.params_start(demangled)
    text = name[name.find("<"):] if "<" in name else ""
    if paren >= 0:
        text += demangled[paren:]
    found.update(IDENTIFIER.findall(text))
    return found


def check(exported, present, archive_symbols, program_needs):
    """exported: the library's dynamic symbols (mangled); present: every symbol it defines,
    local ones included (mangled); archive_symbols: (mangled, kind) of the archives it is
    made from; program_needs: the program's undefined dynamic symbols. The failures, as text."""
    failures = []
    exported = [n for n in exported if n not in LINKER_MADE]
    plain = demangle(exported)
    for mangled, d in zip(exported, plain):
        if not in_interface(d):
            failures.append("exported but not interface: %s (%s)" % (d, mangled))
        if FORBIDDEN.search(d):
            failures.append("test-only switch exported: %s" % d)
    for name in unlinked(set(exported), archive_symbols):
        failures.append("an installed header declares what the library does not export: %s" % name)
    names = {interface.name_of(d) for d in plain}
    for r in interface.REQUIRED:
        if r not in names:
            failures.append("interface symbol missing: %s" % r)
    for c in interface.C_LINKAGE:
        if c not in exported:
            failures.append("not exported under its plain name: %s" % c)
    gles = [d for d in plain if d.startswith("__wyx_c_gles_func_")]
    if len(gles) != 194:
        failures.append("%d OpenGL ES forwarders exported, 194 expected" % len(gles))
    # Not even as a local symbol: the test-only switches are not in the shipped library.
    for d in demangle(present):
        if re.search(r"INTERNAL_WYX_setBannerRuleForTests|INTERNAL_WYX_reset", d):
            failures.append("test-only switch present: %s" % d)
    # A type that an exported signature takes is usable only when a caller can make, copy
    # and destroy one: its out-of-line special members are exported with it.
    members = special_members(archive_symbols)
    exported_set = set(exported)
    unusable = {}
    for d in plain:
        for t in signature_types(d):
            missing = members.get(t, set()) - exported_set
            if missing:
                unusable.setdefault(t, (d, missing))
    for t, (d, missing) in sorted(unusable.items()):
        failures.append("type %s in the exported %s is not usable: %s not exported" %
                        (t, d, ", ".join(sorted(demangle(sorted(missing)))[:3])))
    # Every symbol the program takes from the library is exported.
    for needed in program_needs:
        if needed.startswith(("_ZN12WyxExtension", "__wyx", "__c_wyx", "_ZN15Wyx_iOS_Main_VC",
                              "_ZN6netlib")) and needed not in exported_set:
            failures.append("the program needs an unexported symbol: %s" % needed)
    return failures, len(exported)


def main():
    library, program, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
    exported = [n for n, _ in nm(["-D", "--defined-only", library])]
    present = [n for n, _ in nm(["--defined-only", library])]
    archive_symbols = []
    for archive in archives:
        archive_symbols += nm(["--defined-only", archive])
    needs = [n for n, _ in nm(["-D", "--undefined-only", program])]
    failures, count = check(exported, present, archive_symbols, needs)
    print("%d symbols exported" % count)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
