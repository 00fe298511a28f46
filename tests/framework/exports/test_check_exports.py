"""The export check against doctored copies of the real library's symbol list: the list as
built passes; a required entry point taken out, the constructors of a type that an exported
signature takes taken out, an inner class put in, and a test-only switch put in each fail.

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

    def test_an_inner_class_or_test_switch_exported_fails(self):
        strong = [m for m, kind in self.archive if kind == "T"]
        names = dict(zip(strong, check_exports.demangle(strong)))
        inner = next(m for m in strong if names[m].startswith("netlib::Console::"))
        failures = self.run_check(self.exported + [inner])
        self.assertTrue(any("exported but not interface" in f for f in failures), failures)
        switch = next(m for m in strong if names[m].split("(")[0].endswith("ForTests"))
        failures = self.run_check(self.exported + [switch])
        self.assertTrue(any("test-only switch exported" in f for f in failures), failures)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
