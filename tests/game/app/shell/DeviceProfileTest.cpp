/*
 * Checks how the device profile is picked from a model string and a device table. A test writes
 * devicedata.xml into temporary folders, ExpectProfile installs the links and builds the profile
 * anew for one model, and the query functions are compared with a row of expected values. The
 * profile, the screen class and the screen size are process-wide state, so rows run one after
 * another also show that nothing of the previous model is left behind. Two further tests go below
 * and beside that path: one loads the table straight into a UiData, the other sets the screen
 * values that building a profile must not touch.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/app/flow/GameLinksSetup.h"
#include "game/core/DeviceProfile.h"
#include "game/menus/UiData.h"
#include "game/hostlink/GameHostWords.h"
#include "tests/support/TempFolders.h"

namespace {

// Element form, as the UI tools write the table; the entry element names do not matter.
const char* const kTable = R"(<?xml version="1.0"?>
<DeviceAll>
  <Vector>
    <DeviceDatas><name>iPhone</name><fps>20</fps><shadow>0</shadow><vibrate>0</vibrate></DeviceDatas>
    <DeviceDatas><name>iPad13,1</name><fps>30</fps><shadow>0</shadow><vibrate>1</vibrate></DeviceDatas>
    <Device><name>iPod9,1</name><fps>20</fps><shadow>2</shadow><vibrate>7</vibrate></Device>
    <DeviceDatas><name>iPad13,1</name><fps>60</fps><shadow>1</shadow><vibrate>0</vibrate></DeviceDatas>
  </Vector>
</DeviceAll>
)";

// One model and the answers expected for it. The kind flags are not exclusive: iPod4,1 sets both
// ipod and ipod4, while iPod9,1 sets ipod alone.
struct ProfileCase {
    const char* what;
    const char* model;
    int fps;
    bool shadows;
    bool vibrate;
    bool ipad, iphone, ipod, ipod4;
};

void ExpectProfile(const ProfileCase& c) {
    SCOPED_TRACE(c.what);
    // The profile reads the menus' device table through the flow's links.
    InstallGameLinks();
    // Building must overwrite the whole earlier profile. In kFallbacks, iPhone10,3 leaves 60
    // frames, and the next row, Pixel 7, expects the default 30; a value carried over would fail
    // there.
    InitDeviceProfile(c.model);
    // The model is stored as given, even when it is empty or of an unknown kind.
    EXPECT_EQ(GetDeviceProfile().model, c.model);
    EXPECT_EQ(GetDeviceProfile().frameRateType, c.fps);
    // A rate of 60 makes both of these queries false, so neither may be read as the opposite of
    // the other.
    EXPECT_EQ(IsFrameRate30(), c.fps == 30);
    EXPECT_EQ(IsFrameRate20(), c.fps == 20);
    EXPECT_EQ(HasShadows(), c.shadows);
    EXPECT_EQ(CanVibrate(), c.vibrate);
    EXPECT_EQ(IsDeviceIPad(), c.ipad);
    EXPECT_EQ(IsDeviceIPhone(), c.iphone);
    EXPECT_EQ(IsDeviceIPod(), c.ipod);
    EXPECT_EQ(IsDeviceIPod4(), c.ipod4);
}

// Models that the table does not name (or names only by a shorter string) take the
// fallback of their kind of device; unknown kinds keep the defaults.
const ProfileCase kFallbacks[] = {
    {"iPad without an entry", "iPad7,5", 60, true, false, true, false, false, false},
    {"iPod touch 4", "iPod4,1", 30, true, false, false, false, true, true},
    {"iPhone without an entry", "iPhone10,3", 60, true, true, false, true, false, false},
    {"unknown kind keeps the defaults", "Pixel 7", 30, true, true, false, false, false, false},
    {"empty model keeps the defaults", "", 30, true, true, false, false, false, false},
    {"case matters", "ipad7,5", 30, true, true, false, false, false, false},
};

TEST(DeviceProfileTest, WithTheTableExactNamesWinAndOthersFallBack) {
    zvtest::TempFolders folders;
    zvtest::WriteFile(folders.Data("xml_ui/devicedata.xml"), kTable);
    const ProfileCase exact[] = {
        // The entry "iPhone" matches only the model "iPhone": no prefix or substring match.
        {"exact iPhone entry", "iPhone", 20, false, false, false, true, false, false},
        {"first of two equal names", "iPad13,1", 30, false, true, true, false, false, false},
        {"flags are any value not 0", "iPod9,1", 20, true, true, false, false, true, false},
    };
    // Both lists run against the same table. The row iPhone10,3 expects 60 although the table
    // gives "iPhone" 20, which proves the whole name is compared.
    for (const ProfileCase& c : exact) ExpectProfile(c);
    for (const ProfileCase& c : kFallbacks) ExpectProfile(c);
}

// A table that cannot be read in full must count for nothing. Two of the broken texts name iPad7,5
// with 20 frames, while kFallbacks expects 60 for that model, so an entry kept from a half-read
// file would show up as 20.
TEST(DeviceProfileTest, MissingOrMalformedTableGivesTheFallbacks) {
    const char* const kBroken[] = {
        nullptr, // no file at all
        "<DeviceAll><Vector><DeviceDatas><name>iPad7,5</name><fps>20</fps>",
        "not xml at all",
        "",
        "<DeviceAll><Vector><DeviceDatas><name>iPad7,5</name><fps>20</fps></DeviceDatas></Vector></Wrong>",
    };
    for (const char* text : kBroken) {
        SCOPED_TRACE(text ? text : "(no file)");
        // Fresh folders for each text keep the file of the previous round from being found, which
        // matters most for the round without a file.
        zvtest::TempFolders folders;
        if (text != nullptr) zvtest::WriteFile(folders.Data("xml_ui/devicedata.xml"), text);
        for (const ProfileCase& c : kFallbacks) ExpectProfile(c);
    }
}

// Here the fields are attributes instead of child elements. The entry "b" stands before "a" in the
// file, so a table sorted by name would fail the checks on records[0].
TEST(DeviceProfileTest, TableReadsAttributesAndKeepsFileOrder) {
    zvtest::TempFolders folders;
    zvtest::WriteFile(folders.Data("xml_ui/devicedata.xml"),
                      "<DeviceAll><Vector>"
                      "<D name=\"b\" fps=\"60\" shadow=\"1\" vibrate=\"0\"/>"
                      "<D name=\"a\" fps=\"20\" shadow=\"0\" vibrate=\"3\"/>"
                      "</Vector></DeviceAll>");
    UiData ui;
    // The folder name goes through the game's path rules (lower case, one separator).
    ASSERT_TRUE(LangFileDirData::LoadDeviceData(&ui, "XML_UI\\"));
    // Loading again replaces the table rather than appending to it.
    ASSERT_TRUE(LangFileDirData::LoadDeviceData(&ui, "XML_UI\\"));
    std::vector<DeviceRecord> records;
    // The return value is the number of records delivered. Two loads of two entries must still
    // give 2, not 4.
    ASSERT_EQ(ui.deviceTable.GetDevices(&records), 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "b");
    EXPECT_EQ(records[0].fps, 60);
    EXPECT_TRUE(records[0].shadow);
    EXPECT_FALSE(records[0].vibrate);
    EXPECT_EQ(records[1].name, "a");
    EXPECT_FALSE(records[1].shadow);
    EXPECT_TRUE(records[1].vibrate);

    // A failed load returns false and leaves the new table empty. GetDevices then reports 0 and
    // does not clear the caller's vector, so the two earlier records remain.
    UiData empty;
    EXPECT_FALSE(LangFileDirData::LoadDeviceData(&empty, "nowhere"));
    EXPECT_EQ(empty.deviceTable.GetDevices(&records), 0);
    EXPECT_EQ(records.size(), 2u); // nothing appended
}

TEST(DeviceProfileTest, ScreenClassAndSizeComeFromTheHostAndOutliveTheModel) {
    zvtest::TempFolders folders;
    const struct {
        int screenClass;
        bool c43, c32, c53, c169;
    } kClasses[] = {
        {SCREEN_CLASS_4TO3, true, false, false, false},
        {SCREEN_CLASS_3TO2, false, true, false, false},
        {SCREEN_CLASS_5TO3, false, false, true, false},
        {SCREEN_CLASS_16TO9, false, false, false, true},
        {7, false, false, false, false},
    };
    // The value 7 matches none of the four classes, and each query must then answer false instead
    // of falling back to one of them.
    for (const auto& c : kClasses) {
        SetScreenClass(c.screenClass);
        EXPECT_EQ(IsScreen4to3(), c.c43);
        EXPECT_EQ(IsScreen3to2(), c.c32);
        EXPECT_EQ(IsScreen5to3(), c.c53);
        EXPECT_EQ(IsScreen16to9(), c.c169);
    }
    SetScreenClass(SCREEN_CLASS_16TO9);
    SetScreenSize(1334, 750);
    EXPECT_EQ(ProfileScreenWidth, 1334);
    EXPECT_EQ(ProfileScreenHeight, 750);
    // The class and size are set before the profile is built; building it for an iPad must keep 16
    // to 9 and 1334 by 750, not derive a shape from the model.
    InitDeviceProfile("iPad7,5");
    EXPECT_TRUE(IsScreen16to9());
    EXPECT_EQ(GetDeviceProfile().screenWidth, 1334);
    EXPECT_EQ(GetDeviceProfile().screenHeight, 750);
    // These values outlive the test, so it leaves 4 to 3 and 0 by 0 for whatever runs later in the
    // process.
    SetScreenClass(SCREEN_CLASS_4TO3);
    SetScreenSize(0, 0);
}

} // namespace
