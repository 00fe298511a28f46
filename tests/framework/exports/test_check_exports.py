"""The export check against doctored copies of the real library's symbol list: the list as
built passes; a required entry point taken out, the constructors of a type that an exported
signature takes taken out, a member or function that an installed header shows taken out, an
implementation class put in, and a test-only switch or private helper put in each fail.

Usage: test_check_exports.py LIBRARY PROGRAM ARCHIVE..."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402

ARGS = sys.argv[1:]


class CheckExportsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        library, program, archives = ARGS[0], ARGS[1], ARGS[2:]
        cls.exported = [n for n, _ in check_exports.nm(["-D", "--defined-only", library])]
        cls.present = [n for n, _ in check_exports.nm(["--defined-only", library])]
        cls.archive = []
        for a in archives:
            cls.archive += check_exports.nm(["--defined-only", a])
        cls.needs = [n for n, _ in check_exports.nm(["-D", "--undefined-only", program])]
        cls.plain = dict(zip(cls.exported, check_exports.demangle(cls.exported)))

    def run_check(self, exported):
        failures, _ = check_exports.check(exported, self.present, self.archive, self.needs)
        return failures

    def without(self, predicate):
        kept = [m for m in self.exported if not predicate(self.plain[m])]
        self.assertLess(len(kept), len(self.exported), "the doctored list must lose a symbol")
        return kept

    def test_the_library_as_built_passes(self):
        self.assertEqual(self.run_check(self.exported), [])

    def test_a_dropped_entry_point_fails(self):
        cases = [
            ("the back end's device", "WyxExtension::Backend::Device::getInstance()"),
            ("a command buffer's frame", "WyxExtension::Backend::CommandBufferMTL::beginFrame()"),
            ("the runtime's tick", "netlib::NetworkMgr::mainLoop(float)"),
            ("a plain entry point", "__wyx_c_ios_init"),
        ]
        for what, symbol in cases:
            with self.subTest(what):
                failures = self.run_check(self.without(lambda d, s=symbol: d == s))
                self.assertTrue(any("interface symbol missing" in f for f in failures), failures)

    def test_a_plain_entry_point_under_a_mangled_name_fails(self):
        for name in ("__c_ios_get_idfa", "__c_ios_is_ipad"):
            with self.subTest(name):
                self.assertIn(name, self.exported)
                doctored = [("_Z%d%sv" % (len(name), name)) if m == name else m for m in self.exported]
                failures = self.run_check(doctored)
                self.assertIn("not exported under its plain name: %s" % name, failures)

    def test_a_type_a_caller_cannot_make_fails(self):
        cases = [
            ("netlib::Data without its constructors", "netlib::Data",
             lambda d: d.startswith("netlib::Data::Data(")),
            ("netlib::Data without its destructor", "netlib::Data", lambda d: d.startswith("netlib::Data::~Data(")),
            ("the save data's value without its copy", "netlib::Value",
             lambda d: d == "netlib::Value::Value(netlib::Value const&)"),
            ("a back-end texture without its type information", "WyxExtension::Backend::TextureMTL",
             lambda d: d == "typeinfo for WyxExtension::Backend::TextureMTL"),
        ]
        for what, type_name, predicate in cases:
            with self.subTest(what):
                failures = self.run_check(self.without(predicate))
                self.assertTrue(any(f.startswith("type %s " % type_name) and "not usable" in f for f in failures),
                                failures)

    def test_what_an_installed_header_shows_and_the_library_lacks_fails(self):
        cases = [
            ("a runtime class's member", lambda d: d.startswith("netlib::network::Uri::parse(")),
            ("a scheduler timer's virtual table", lambda d: d == "vtable for netlib::TimerTargetCallback"),
            ("a plain function of the runtime", lambda d: d.startswith("netlib::log(")),
        ]
        for what, predicate in cases:
            with self.subTest(what):
                failures = self.run_check(self.without(predicate))
                self.assertTrue(any("an installed header declares what the library does not export" in f
                                    for f in failures), failures)

    def test_an_implementation_class_test_switch_or_private_helper_exported_fails(self):
        strong = [m for m, kind in self.archive if kind == "T"]
        names = dict(zip(strong, check_exports.demangle(strong)))
        cases = [
            ("a class of an implementation header", "exported but not interface",
             lambda d: d.startswith("netlib::network::HttpAsynConnection::")),
            ("a test-only switch", "test-only switch exported", lambda d: d.split("(")[0].endswith("ForTests")),
            ("a test seam in a private block", "exported but not interface",
             lambda d: d.startswith("WyxExtension::Play::MP::INTERNAL_setRandomSource(")),
            ("a helper the framework shares with its tests", "exported but not interface",
             lambda d: d.startswith("WyxExtension::INTERNAL_WYX_log(")),
            ("the UIKit stand-in's look at the last transition", "exported but not interface",
             lambda d: d.startswith("wyxui::LastSpringAnimation(")),
            ("the UIKit stand-in's reset of its transitions", "exported but not interface",
             lambda d: d.startswith("wyxui::ResetAnimations(")),
            ("the back end's count of broken preconditions", "exported but not interface",
             lambda d: d.startswith("WyxExtension::Backend::brokenPreconditionCount(")),
        ]
        for what, message, predicate in cases:
            with self.subTest(what):
                extra = next(m for m in strong if predicate(names[m]))
                failures = self.run_check(self.exported + [extra])
                self.assertTrue(any(message in f for f in failures), failures)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
