"""Holds the dynamic symbols of the shipped framework library against its interface: the
functions and values of the WyxExtension namespaces, the plain-function entry points, the
view-controller base classes and the file utilities class; never the test-only switches,
never the framework's inner classes; and every symbol the program imports is there.

Usage: check_exports.py LIBRARY PROGRAM"""
import re
import subprocess
import sys

ALLOWED_CLASSES = ("Wyx_iOS_Main_VC", "Wyx_iOS_Main_GLKVC", "netlib::FileUtils", "netlib::Value", "WyxExtension::App",
                   "WyxExtension::Notification::notificationController")
REQUIRED = [
    "__wyx_c_ios_init", "__c_wyx_ios_sync_gl_thread", "__c_wyx_ios_set_render_buffer_id",
    "UIHelper_IsTablet", "UIHelper_IsCountdown", "UIHelper_removeCountdownOverlay",
    "GetString8", "typeinfo for Wyx_iOS_Main_VC", "vtable for Wyx_iOS_Main_VC",
    "WyxExtension::setWyxSaveFile", "WyxExtension::saveShowShutdown", "WyxExtension::shouldShowShutdown",
    "WyxExtension::App::activeGame", "WyxExtension::Ads::showBanner", "WyxExtension::Ads::pauseBanner",
    "WyxExtension::Ads::__set_ios_callfunc_pauseBanner", "WyxExtension::Ads::__wyx_ios_pos_grid",
    "netlib::FileUtils::getInstance",
]
FORBIDDEN = re.compile(r"INTERNAL_WYX_setBannerRuleForTests|INTERNAL_WYX_reset|ForTests\b")
# What the linker itself defines in every shared library.
LINKER_MADE = {"_init", "_fini", "__bss_start", "_edata", "_end"}


def symbols(args):
    out = subprocess.run(["nm"] + args, check=True, capture_output=True, text=True).stdout
    names = []
    for line in out.splitlines():
        fields = line.split()
        if fields:
            names.append(fields[-1])
    return names


def demangle(names):
    if not names:
        return []
    return subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True, capture_output=True,
                          text=True).stdout.splitlines()


def name_of(demangled):
    for prefix in ("typeinfo name for ", "typeinfo for ", "vtable for "):
        if demangled.startswith(prefix):
            return demangled
    return demangled.split("(", 1)[0]


def in_interface(demangled):
    for cls in ALLOWED_CLASSES:
        if demangled in ("typeinfo for " + cls, "typeinfo name for " + cls, "vtable for " + cls):
            return True
        if demangled.startswith(cls + "::"):
            return True
    name = name_of(demangled)
    if name.startswith(("typeinfo", "vtable")):
        return False
    if "::" not in name:
        return True  # a plain entry point or global value
    parts = name.split("::")
    # Functions and values of the WyxExtension namespaces: the scopes are namespace names
    # (lower or upper case words), never a framework class (which starts with a capital and
    # is not one of the service namespaces).
    services = {"App", "Ads", "Notification", "String", "Legal", "Backend", "Play", "MP", "Tracking",
                "IAU", "CS", "Age", "AgeLegal", "Graphic", "Rating", "RateApp", "Local", "Social"}
    return parts[0] == "WyxExtension" and all(p in services for p in parts[1:-1])


def main():
    library, program = sys.argv[1], sys.argv[2]
    failures = []
    dynamic = [n for n in symbols(["-D", "--defined-only", library]) if n not in LINKER_MADE]
    plain = demangle(dynamic)
    for mangled, d in zip(dynamic, plain):
        if not in_interface(d):
            failures.append("exported but not interface: %s (%s)" % (d, mangled))
        if FORBIDDEN.search(d):
            failures.append("test-only switch exported: %s" % d)
    names = {name_of(d) for d in plain}
    for r in REQUIRED:
        if r not in names:
            failures.append("interface symbol missing: %s" % r)
    gles = [d for d in plain if d.startswith("__wyx_c_gles_func_")]
    if len(gles) != 194:
        failures.append("%d OpenGL ES forwarders exported, 194 expected" % len(gles))
    # Not even as a local symbol: the test-only switches are not in the shipped library.
    everything = demangle(symbols(["--defined-only", library]))
    for d in everything:
        if re.search(r"INTERNAL_WYX_setBannerRuleForTests|INTERNAL_WYX_reset", d):
            failures.append("test-only switch present: %s" % d)
    # Every symbol the program takes from the library is exported.
    exported = set(dynamic)
    for needed in symbols(["-D", "--undefined-only", program]):
        if needed.startswith(("_ZN12WyxExtension", "__wyx", "__c_wyx", "_ZN15Wyx_iOS_Main_VC")) and needed not in exported:
            failures.append("the program needs an unexported symbol: %s" % needed)
    print("%d symbols exported" % len(dynamic))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
