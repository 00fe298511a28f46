/*
 * Checks a process-wide store of settings: its built-in keys, its answers for missing keys, and
 * how property-list files are merged into it. The fixture recreates the store for each test and
 * writes the XML files into the bundle folder it inherits. A file takes effect only with a
 * metadata format of 1 and a data dictionary, and its entries fill only keys that hold no value
 * yet. The light limits are therefore checked both through their getters and as stored keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/netlib/Configuration.h"
#include "tests/framework/netlib/FileUtilsTestSupport.h"

using namespace netlib;

namespace {

class ConfigurationTest : public fileutilstest::FileUtilsFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, so the store is created with the file environment in
        // place; TearDown undoes the two in reverse order.
        FileUtilsFixture::SetUp();
        Configuration::destroyInstance();
        config = Configuration::getInstance();
        ASSERT_NE(config, nullptr);
    }
    void TearDown() override
    {
        Configuration::destroyInstance();
        FileUtilsFixture::TearDown();
    }

    // A configuration file with the given format and "data" entries.
    std::string configFile(const std::string& name, const std::string& format, const std::string& data)
    {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        // An empty format leaves out the whole metadata dictionary. Both format and data are
        // inserted as raw XML, so the caller chooses the element types.
        if (!format.empty()) {
            body += "<key>metadata</key><dict><key>format</key>" + format + "</dict>";
        }
        body += data + "</dict></plist>\n";
        return bundle.Write(name, body);
    }

    Configuration* config = nullptr;
};

} // namespace

TEST_F(ConfigurationTest, FreshStoreHoldsTheBuildKeysAndDefaults)
{
    EXPECT_EQ(Configuration::sharedConfiguration(), config);
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 1);
    EXPECT_EQ(config->getValue("netlib.version").asString(), "netlib 1.0.0a");
    EXPECT_EQ(config->getValue("netlib.build_type"), Value("RELEASE"));
    EXPECT_EQ(config->getValue("netlib.compiled_with_profiler"), Value(false));
    EXPECT_EQ(config->getValue("netlib.compiled_with_gl_state_cache"), Value(true));
    const Value fallback(17);
    // Comparing addresses shows that the caller's own fallback object comes back by reference, so
    // it must live as long as the result is used.
    EXPECT_EQ(&config->getValue("missing", fallback), &fallback);
    EXPECT_EQ(config->getValue("missing").getType(), Value::Type::NONE);
    // Exactly the four build keys, one line each between the braces.
    const std::string info = config->getInfo();
    EXPECT_EQ(info.substr(0, 3), "\n{\n");
    EXPECT_EQ(info.substr(info.size() - 2), "}\n");
    size_t lines = 0;
    for (char c : info) {
        // Each entry line begins with a tab, so counting tabs counts the entries.
        lines += c == '\t' ? 1 : 0;
    }
    EXPECT_EQ(lines, 4u);
    EXPECT_NE(info.find("\tnetlib.build_type: RELEASE\n"), std::string::npos);

    EXPECT_FALSE(config->checkForGLExtension("GL_OES_depth24"));
    // The empty name is worth a case of its own, because a plain substring search would find it in
    // any text.
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_TRUE(config->supportsMapBuffer());
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsETC());
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsOESPackedDepthStencil());
    config->gatherGPUInfo();
    EXPECT_STREQ(Configuration::CONFIG_FILE_LOADED, "config_file_loaded");

    config->setValue("mine", Value(3));
    EXPECT_EQ(config->getValue("mine").asInt(), 3);
    Configuration::purgeConfiguration();
    // The pointer is fetched again after the purge, and the missing value shows that nothing was
    // carried over from the earlier store.
    config = Configuration::getInstance();
    EXPECT_EQ(config->getValue("mine").getType(), Value::Type::NONE);
}

TEST_F(ConfigurationTest, FilesWithoutTheExpectedLayoutChangeNothing)
{
    const std::string point =
        "<key>data</key><dict><key>netlib.3d.max_point_light_in_shader</key>"
        "<integer>4</integer></dict>";
    // The first two files carry a limit of 4, which would show in the getter if the format were
    // not checked. The others have no usable data dictionary, do not exist or cannot be parsed.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"format 2", configFile("two.plist", "<integer>2</integer>", point)},
        {"no metadata", configFile("none.plist", "", point)},
        {"no data", configFile("nodata.plist", "<integer>1</integer>", "")},
        {"data that is no map", configFile("list.plist", "<integer>1</integer>", "<key>data</key><array/>")},
        {"a missing file", bundle / "missing.plist"},
        {"a file that is no property list", bundle.Write("junk.plist", "junk")},
    };
    // One store serves all the cases, so a change made by an earlier file would also show up in
    // the later comparisons.
    const std::string before = config->getInfo();
    for (const auto& c : cases) {
        config->loadConfigFile(c.file);
        EXPECT_EQ(config->getInfo(), before) << c.name;
        EXPECT_EQ(config->getMaxSupportPointLightInShader(), 1) << c.name;
    }
}

TEST_F(ConfigurationTest, FilesAddSettingsButNeverOverrideThem)
{
    // The format is a string here and an integer in the second file; both forms of 1 are accepted.
    config->loadConfigFile(configFile("first.plist", "<string>1</string>",
                                      "<key>data</key><dict>"
                                      "<key>netlib.3d.max_point_light_in_shader</key><integer>4</integer>"
                                      "<key>netlib.version</key><string>other</string>"
                                      "<key>game.speed</key><real>1.5</real></dict>"));
    // The file's 4 replaces the default of 1 because a fresh store holds no key for this limit.
    // The version key exists from the start and so keeps its value.
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 4);
    // Loading also stores the limits that the file leaves out, with their default of 1, so a later
    // file finds those keys taken.
    EXPECT_EQ(config->getValue("netlib.3d.max_dir_light_in_shader"), Value(1));
    EXPECT_EQ(config->getValue("netlib.3d.max_spot_light_in_shader"), Value(1));
    EXPECT_EQ(config->getValue("netlib.version").asString(), "netlib 1.0.0a");
    EXPECT_EQ(config->getValue("game.speed").asDouble(), 1.5);

    const std::string second = configFile("second.plist", "<integer>1</integer>",
                                          "<key>data</key><dict>"
                                          "<key>netlib.3d.max_point_light_in_shader</key><integer>8</integer>"
                                          "<key>netlib.3d.max_spot_light_in_shader</key><string>lots</string>"
                                          "</dict>");
    config->loadConfigFile(second);
    // The 8 meets the stored 4, and the text for the spot lights meets the 1 that the first load
    // stored, so neither is used.
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 4);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 1);

    // Unlike a file, setValue replaces the 4; the load that follows offers 8 again and must leave
    // the 6 alone.
    config->setValue("netlib.3d.max_point_light_in_shader", Value(6));
    config->loadConfigFile(second);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 6);

    // A limit stored as a text that is no number reads as 0.
    Configuration::destroyInstance();
    config = Configuration::getInstance();
    // The new store has no limit keys yet, so the file that was ignored twice above now takes
    // effect and gives 8.
    config->loadConfigFile(second);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 8);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 0);
}
