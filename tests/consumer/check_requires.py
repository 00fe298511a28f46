"""The installed package declares what its headers include: every header outside the prefix
that the installed headers read, save the compiler's and the C library's own, comes from a
Debian package that brings one of the modules the pkg-config file requires (directly or
through their own requirements), or from one that package depends on. A machine without that package then fails at pkg-config or
find_package with the module's name, not at a missing include deep in a header.

Usage: check_requires.py PREFIX CXX"""
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from FrameworkInterface import compile_includes  # noqa: E402  (the build's own header runner)

TOOLCHAIN = ("libstdc++", "libc6-dev", "linux-libc-dev", "libgcc-", "gcc-", "libc-dev", "libclang")


def owners(paths):
    """Path -> the Debian package that owns it (None when no package does)."""
    found = {}
    out = subprocess.run(["dpkg", "-S"] + sorted(paths), capture_output=True, text=True).stdout
    for line in out.splitlines():
        package, _, path = line.partition(": ")
        if path in paths:
            found[path] = package.split(":")[0].split(",")[0].strip()
    return found


def with_dependencies(packages):
    """The packages and everything they depend on, as installed here (the first alternative
    of each dependency): what installing them brings."""
    seen, todo = set(), list(packages)
    while todo:
        package = todo.pop()
        if package in seen:
            continue
        seen.add(package)
        out = subprocess.run(["dpkg-query", "-W", "-f=${Depends}, ${Pre-Depends}", package], capture_output=True,
                             text=True).stdout
        for dep in out.split(","):
            name = dep.split("|")[0].strip().split(" ")[0].split(":")[0]
            if name:
                todo.append(name)
    return seen


def main():
    prefix, cxx = os.path.abspath(sys.argv[1]), sys.argv[2]
    pcdir = os.path.dirname(glob.glob(os.path.join(prefix, "**", "WyxExtensionFw_NoAds.pc"), recursive=True)[0])
    env = dict(os.environ, PKG_CONFIG_PATH=pcdir)

    def pkgconfig(*args):
        return subprocess.run(["pkg-config"] + list(args), check=True, capture_output=True, text=True,
                              env=env).stdout.split()

    modules, todo = set(), pkgconfig("--print-requires", "WyxExtensionFw_NoAds")[::1]
    todo = [m for m in todo if m[0].isalpha()]
    while todo:
        m = todo.pop()
        if m not in modules:
            modules.add(m)
            todo += [r for r in pkgconfig("--print-requires", m) if r[0].isalpha()]
    pc_files = {p for m in modules for p in pkgconfig("--path", m)}
    allowed = with_dependencies(set(owners(pc_files).values()))

    root = os.path.join(prefix, "include", "WyxExtensionFw_NoAds")
    headers = sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "**", "*.h"), recursive=True))
    deps, unit = compile_includes(cxx, root, headers, "-M")
    files = {os.path.normpath(d) for d in deps.replace("\\\n", " ").split()[1:] if d.startswith("/")}
    outside = {p for p in files if not p.startswith(prefix + os.sep) and p != unit}
    owner = owners(outside)
    failures = []
    for path in sorted(outside):
        package = owner.get(path)
        if package is None:
            failures.append("%s: no Debian package owns it" % path)
        elif package not in allowed and not package.startswith(TOOLCHAIN):
            failures.append("%s: from %s, which no required module (%s) brings" %
                            (path, package, " ".join(sorted(modules)) or "none"))
    for f in failures:
        print("check_requires: " + f)
    print("check_requires: %d headers read %d files outside the prefix; required modules: %s" %
          (len(headers), len(outside), " ".join(sorted(modules))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
