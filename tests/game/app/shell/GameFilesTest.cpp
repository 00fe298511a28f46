/*
 * Checks the loading of game files into the emulated main memory at console addresses. The fixture
 * starts the library, fills the whole memory with one marker value and clears the count of read
 * errors; a test then writes an image with a known byte pattern, loads it, and looks at the
 * result, the memory and the count. Memory and count are shared by all loads in a test, so the
 * expected count grows from call to call unless it is reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/GameFiles.h"
#include "game/emulation/memory/MainMemory.h"
#include "tests/support/TempFolders.h"

namespace {

// The marker for bytes that no load has written.
constexpr uint8_t kStale = 0xA5;

class GameFilesTest : public testing::Test {
protected:
    void SetUp() override {
        tlInitLibraryHX();
        ASSERT_NE(tlGetMainMemory(), nullptr);
        std::memset(tlGetMainMemory(), kStale, kTlMainMemorySize);
        // The count outlives a single test, so the checks on exact numbers need it to start from
        // 0.
        ResetGameFileReadErrors();
    }
    void TearDown() override { tlShutdownLibrary(); }

    void PutImage(const std::string& name, size_t size) {
        std::string bytes(size, '\0');
        // The values run 1, 8, 15 and so on, wrapping at 256, so neighbouring bytes differ and an
        // image stored one byte off is noticed.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
        zvtest::WriteFile(folders_.Data("data_little/" + name), bytes);
    }
    // Turns a console address into an offset from the start of the window; the address must lie
    // inside it.
    static uint8_t At(TlConsoleAddress address) { return tlGetMainMemory()[address - kTlConsoleMemoryBase]; }
    static bool Untouched() {
        const uint8_t* m = tlGetMainMemory();
        for (size_t i = 0; i < kTlMainMemorySize; ++i)
            if (m[i] != kStale) return false;
        return true;
    }
    // The image's bytes landed at the address and the byte after them kept its old value.
    static void ExpectImageAt(TlConsoleAddress address, size_t count) {
        // Stops at the first wrong byte, so a misplaced image gives one message and not thousands.
        for (size_t i = 0; i < count; ++i) { ASSERT_EQ(At(address + i), static_cast<uint8_t>(i * 7 + 1)) << i; }
        // An image that ends at the top of the window has no byte after it to look at.
        if (address + count < kTlConsoleMemoryEnd) { EXPECT_EQ(At(address + count), kStale); }
    }

    zvtest::TempFolders folders_;
};

TEST_F(GameFilesTest, ReadsTheImageAtItsAddress) {
    PutImage("stage.bin", 1000);
    const TlConsoleAddress at = kTlConsoleMemoryBase + 0x1234;
    // Byte count 0: the whole file.
    EXPECT_EQ(LoadGameFile(at, "stage.bin", 0), 0);
    ExpectImageAt(at, 1000);
    EXPECT_EQ(At(at - 1), kStale);

    // A count below the file's size reads only that much.
    const TlConsoleAddress at2 = kTlConsoleMemoryBase + 0x8000;
    EXPECT_EQ(LoadGameFile(at2, "stage.bin", 10), 0);
    ExpectImageAt(at2, 10);

    // The name follows the game's path rules: lower case, backslashes.
    EXPECT_EQ(LoadGameFile(kTlConsoleMemoryBase + 0x10000, "STAGE.BIN", 0), 0);
    ExpectImageAt(kTlConsoleMemoryBase + 0x10000, 1000);
    EXPECT_EQ(GetGameFileReadErrors(), 0);
}

// A load that does not fit is refused as a whole, never cut to size. At 100 bytes below the top, a
// count of 100 is stored, while 101 gives result 1, no bytes written and one error. The largest
// count also guards the arithmetic: base plus 0xFFFFFFFF in 32 bits wraps to base - 1, which would
// look like a small end address.
TEST_F(GameFilesTest, TheRoomOfTheAddressIsNeverExceeded) {
    PutImage("big.bin", 4096);
    struct Case {
        const char* what;
        TlConsoleAddress address;
        uint32_t count;
        int result;
        bool written;
    } const kCases[] = {
        {"ends exactly at the top", kTlConsoleMemoryEnd - 4096, 0, 0, true},
        {"one byte past the top", kTlConsoleMemoryEnd - 4095, 0, 1, false},
        {"count past the top", kTlConsoleMemoryEnd - 100, 101, 1, false},
        {"count that fits at the top", kTlConsoleMemoryEnd - 100, 100, 0, true},
        {"at the top itself", kTlConsoleMemoryEnd, 0, 1, false},
        {"below the window", kTlConsoleMemoryBase - 1, 0, 1, false},
        {"far above the window", 0x80000000u, 0, 1, false},
        {"address 0", 0, 0, 1, false},
        {"count larger than the block", kTlConsoleMemoryBase, 0x1000001u, 1, false},
        {"largest count", kTlConsoleMemoryBase, 0xFFFFFFFFu, 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case needs fresh markers, because Untouched scans the whole memory and would find
        // the image of an earlier case.
        std::memset(tlGetMainMemory(), kStale, kTlMainMemorySize);
        ResetGameFileReadErrors();
        EXPECT_EQ(LoadGameFile(c.address, "big.bin", c.count), c.result);
        if (c.written) {
            ExpectImageAt(c.address, c.count ? c.count : 4096);
            EXPECT_EQ(GetGameFileReadErrors(), 0);
        } else {
            EXPECT_TRUE(Untouched());
            EXPECT_EQ(GetGameFileReadErrors(), 1);
        }
    }
}

TEST_F(GameFilesTest, MissingAndShortFilesAreCountedAsReadErrors) {
    // Missing: 1, nothing written.
    EXPECT_EQ(LoadGameFile(kTlConsoleMemoryBase, "none.bin", 0), 1);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(GetGameFileReadErrors(), 1);
    // A null name is treated like a missing file: result 1 and one more error.
    EXPECT_EQ(LoadGameFile(kTlConsoleMemoryBase, nullptr, 0), 1);
    EXPECT_EQ(GetGameFileReadErrors(), 2);

    // Short: the file opened (0), its bytes are in, and the missing tail is reported.
    PutImage("short.bin", 300);
    const TlConsoleAddress at = kTlConsoleMemoryBase + 0x400;
    // Of the 512 bytes asked for, 300 exist. The result is still 0 and byte 300 keeps its marker,
    // so only the error count, now 3, tells a short read from a full one.
    EXPECT_EQ(LoadGameFile(at, "short.bin", 512), 0);
    ExpectImageAt(at, 300);
    EXPECT_EQ(GetGameFileReadErrors(), 3);

    // An empty file with count 0 reads nothing and is not an error.
    PutImage("empty.bin", 0);
    EXPECT_EQ(LoadGameFile(at, "empty.bin", 0), 0);
    EXPECT_EQ(GetGameFileReadErrors(), 3);
}

TEST(GameFilesNoMemoryTest, WithoutEmulatedMemoryNothingIsRead) {
    zvtest::TempFolders folders;
    zvtest::WriteFile(folders.Data("data_little/a.bin"), "abc");
    // This test stands outside the fixture, so it makes sure itself that the library is down. The
    // file does exist, which leaves the absent memory as the reason for the refusal.
    tlShutdownLibrary();
    ResetGameFileReadErrors();
    EXPECT_EQ(LoadGameFile(kTlConsoleMemoryBase, "a.bin", 0), 1);
    EXPECT_EQ(GetGameFileReadErrors(), 1);
}

} // namespace
