/*
 * Exercises the 16 MiB main memory block and the mapping from console addresses 0x0C30B000 up to
 * 0x0D30B000 onto host pointers. The fixture creates the block through the library's init and
 * releases it through shutdown, so its tests start with a live block and an empty graphics link.
 * The lifecycle tests at the end manage init and shutdown themselves, and the last one needs no
 * block to be left over. Library state is global, so a test that skipped its shutdown would affect
 * those after it.
 */
#include "game/emulation/memory/MainMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MainMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops callbacks a previous test may have installed, so init and the later shutdown run
        // without them.
        tlSetGraphicsLink({});
        ::testing::internal::CaptureStdout();
        tlInitLibraryHX();
        initLog_ = ::testing::internal::GetCapturedStdout();
        block_ = tlGetMainMemory();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use block_
        // without checking it; TearDown still runs.
        ASSERT_NE(block_, nullptr);
    }
    void TearDown() override { tlShutdownLibrary(); }

    std::string initLog_;
    uint8_t* block_ = nullptr;
};

TEST_F(MainMemoryTest, InitLogsTheBlockAddress) {
    char expected[128];
    std::snprintf(expected, sizeof(expected), "[ZV.IOS][Warning_1]tlInitLibraryHX %p\n", static_cast<void*>(block_));
    // The line's time of day ("[hh:mm:ss]") is the host clock's.
    ASSERT_GT(initLog_.size(), 10u);
    // The time prefix "[hh:mm:ss]" is exactly 10 characters, so substr(10) leaves the fixed text,
    // the address and the newline.
    EXPECT_EQ(initLog_.substr(10), expected);
}

// The window's end, 0x0D30B000, still translates, to one past the last byte, so that end pointers
// work; 0x0D30B001 comes back unchanged. The whole 64-bit value must be compared: truncated to 32
// bits, a host pointer such as 0x7F120C400000 would be wrongly moved into the block.
TEST_F(MainMemoryTest, TranslationTable) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(block_);
    // An address of the program's own data on a 64-bit host: its low half lies in the window.
    const uintptr_t hostLowInWindow = (uintptr_t{0x7F12} << 32) | 0x0C40'0000u;
    struct Case {
        const char* name;
        uintptr_t value;
        uintptr_t expected;
    } cases[] = {
        {"null", 0, 0},
        {"first console byte", 0x0C30B000u, base},
        {"one into the window", 0x0C30B001u, base + 1},
        {"last console byte", 0x0D30AFFFu, base + kTlMainMemorySize - 1},
        {"end of the window", 0x0D30B000u, base + kTlMainMemorySize},
        {"just below the window", 0x0C30AFFFu, 0x0C30AFFFu},
        {"just above the window", 0x0D30B001u, 0x0D30B001u},
        {"top bit set", 0x8C30B000u, 0x8C30B000u},
        {"sign-extended outside value", static_cast<uintptr_t>(int64_t{-1}), static_cast<uintptr_t>(int64_t{-1})},
        {"host pointer whose low half is in the window", hostLowInWindow, hostLowInWindow},
        {"host pointer whose low half is the window base", (uintptr_t{1} << 32) | 0x0C30B000u,
         (uintptr_t{1} << 32) | 0x0C30B000u},
        {"first byte of the block", base, base},
        {"last byte of the block", base + kTlMainMemorySize - 1, base + kTlMainMemorySize - 1},
        {"small integer", 42, 42},
    };
    for (const Case& c : cases) {
        // Both entry points must agree on every row; the name is printed to identify a failing
        // one.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(tlToHostAddress(c.value)), c.expected) << c.name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(tlMapConsoleAddress(c.value)), c.expected) << c.name;
    }
}

// Translating twice must equal translating once, so callers may pass a pointer that is already a
// host pointer. Here 0x0CB40000 lands at offset 0x835000, and the second call leaves it alone.
TEST_F(MainMemoryTest, TranslatedPointerTranslatesToItself) {
    void* p = tlToHostAddress(uintptr_t{0x0CB40000u});
    EXPECT_EQ(p, block_ + (0x0CB40000u - 0x0C30B000u));
    EXPECT_EQ(tlToHostAddress(p), p);
    static const int programConstant = 7;
    EXPECT_EQ(tlToHostAddress(&programConstant), &programConstant);
}

// Unlike the plain translation, the checked one returns null unless the whole range fits the
// block. A 4-byte read at 0x0D30AFFC starts at offset 0xFFFFFC and ends exactly at the limit; at
// 0x0D30AFFE it would end two bytes past it. Size 0 is accepted at the very end, but not beyond.
// With SIZE_MAX, computing pointer plus size would wrap round to just below the start, so an end
// comparison alone would not catch it.
TEST_F(MainMemoryTest, CheckedTranslationRefusesAnythingOutsideTheBlock) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(block_);
    struct Case {
        const char* name;
        uintptr_t value;
        size_t size;
        uint8_t* expected;
    } cases[] = {
        {"null", 0, 1, nullptr},
        {"first byte", 0x0C30B000u, 1, block_},
        {"whole block", 0x0C30B000u, kTlMainMemorySize, block_},
        {"one more than the block", 0x0C30B000u, kTlMainMemorySize + 1, nullptr},
        {"last word", 0x0D30AFFCu, 4, block_ + kTlMainMemorySize - 4},
        {"word across the end", 0x0D30AFFEu, 4, nullptr},
        {"end with nothing to read", 0x0D30B000u, 0, block_ + kTlMainMemorySize},
        {"end of the block with nothing to read", base + kTlMainMemorySize, 0, block_ + kTlMainMemorySize},
        {"end of the block with one byte", base + kTlMainMemorySize, 1, nullptr},
        {"end with one byte", 0x0D30B000u, 1, nullptr},
        {"below the window", 0x0C30AFFFu, 1, nullptr},
        {"above the window", 0x0D30B001u, 0, nullptr},
        {"host pointer whose low half is in the window", (uintptr_t{0x7F12} << 32) | 0x0C40'0000u, 1, nullptr},
        {"pointer into the block", base + 100, 8, block_ + 100},
        {"huge size", 0x0C30B000u, SIZE_MAX, nullptr},
    };
    for (const Case& c : cases) { EXPECT_EQ(tlToHostAddressChecked(c.value, c.size), c.expected) << c.name; }
    EXPECT_EQ(tlHostBytesAvailable(block_), kTlMainMemorySize);
    EXPECT_EQ(tlHostBytesAvailable(block_ + kTlMainMemorySize - 1), 1u);
    EXPECT_EQ(tlHostBytesAvailable(block_ + kTlMainMemorySize), 0u);
    int local = 0;
    // A pointer outside the block reports 0 bytes, the same as the block's end.
    EXPECT_EQ(tlHostBytesAvailable(&local), 0u);
}

TEST_F(MainMemoryTest, DataWrittenAtAConsoleAddressIsReadBackThere) {
    // The window's last byte, at offset 0xFFFFFF, so the write also shows that the block's full
    // size is usable.
    auto* p = static_cast<uint8_t*>(tlToHostAddress(uintptr_t{0x0D30AFFFu}));
    *p = 0xA5;
    EXPECT_EQ(block_[kTlMainMemorySize - 1], 0xA5);

    // A second init keeps the block and what was placed in it.
    ::testing::internal::CaptureStdout();
    tlInitLibraryHX();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(tlGetMainMemory(), block_);
    EXPECT_EQ(block_[kTlMainMemorySize - 1], 0xA5);
}

// The link's callbacks capture nothing, so they record their calls here; the test clears it first.
std::vector<std::string> g_calls;

TEST(MainMemoryLifecycle, ShutdownTearsDownInOrderAndOnlyOnce) {
    g_calls.clear();
    TlGraphicsLink link;
    // Each teardown callback records whether the block still exists when it runs, which pins the
    // order: manager, then palette, then release of the block.
    link.deleteManager = [] { g_calls.push_back(tlGetMainMemory() ? "manager(block)" : "manager(no block)"); };
    link.freePalette = [] { g_calls.push_back(tlGetMainMemory() ? "palette(block)" : "palette(no block)"); };
    link.drawModel = [](uintptr_t model, int translate) {
        g_calls.push_back("draw " + std::to_string(model) + " " + std::to_string(translate));
    };
    tlSetGraphicsLink(link);

    ::testing::internal::CaptureStdout();
    tlInitLibraryHX();
    ::testing::internal::GetCapturedStdout();
    // The draw callback must receive the console address untranslated, with 1 as its second
    // argument.
    tlDrawModelAt(0x0C400000u);
    tlShutdownLibrary();
    EXPECT_EQ(tlGetMainMemory(), nullptr);
    // Emptying the link means the second shutdown runs with neither callbacks nor a block, so the
    // recorded calls come from the first.
    tlSetGraphicsLink({});
    tlShutdownLibrary(); // nothing left: must not touch anything
    EXPECT_EQ(tlGetMainMemory(), nullptr);

    const std::vector<std::string> expected = {"draw " + std::to_string(0x0C400000u) + " 1", "manager(block)",
                                               "palette(block)"};
    EXPECT_EQ(g_calls, expected);
}

// Inside the window there is nothing to point at, so both translations give null; a value outside
// it, such as 0x1234, still passes through the plain one unchanged.
TEST(MainMemoryLifecycle, WithoutABlockConsoleAddressesGiveNull) {
    ASSERT_EQ(tlGetMainMemory(), nullptr);
    EXPECT_EQ(tlToHostAddress(uintptr_t{0x0C30B000u}), nullptr);
    EXPECT_EQ(tlToHostAddressChecked(uintptr_t{0x0C30B000u}), nullptr);
    EXPECT_EQ(tlToHostAddress(uintptr_t{0x1234u}), reinterpret_cast<void*>(0x1234));
}

} // namespace
