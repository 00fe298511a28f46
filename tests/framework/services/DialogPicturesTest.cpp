// The legal dialogs' pictures come from the framework bundle the kit writes: their answer
// buttons, the notice badge and the two faces of the check box all find a picture there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/PlatformUtils.h"
#include "framework/core/WyxUIKit.h"
#include "framework/services/LegalDialogs.h"
#include "platform/foundation/Paths.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

class DialogPicturesTest : public zvtest::FrameworkTest {
protected:
    // The bundle directory is shared by the whole test program, so the old value is read before
    // the kit's directory replaces it, and TearDown puts it back before the base fixture finishes.
    void SetUp() override {
        FrameworkTest::SetUp();
        saved_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(ZV_KIT_DIR);
    }
    void TearDown() override {
        zvp::Paths::SetBundleResourceDir(saved_);
        FrameworkTest::TearDown();
    }
    static bool IsKitPicture(const std::string& path, const std::string& name) {
        // Both halves are needed: the comparison rejects a picture found in some other directory,
        // and the file check rejects a well-formed path to a picture that the kit did not write.
        return path == std::string(ZV_KIT_DIR) + "/" + WyxExtension::kFrameworkBundleDir + "/" + name &&
               std::filesystem::is_regular_file(path);
    }
    std::string saved_;
};

TEST_F(DialogPicturesTest, ButtonsBadgeAndCheckBoxesShowTheKitsPictures) {
    for (const char* name : {"btn_ok_privacy.png", "btn_cancel_privacy.png"}) {
        auto button = WyxButton::create("OK", name, zvp::Rect(0, 0, 150, 40), 1.0, [] {});
        EXPECT_TRUE(IsKitPicture(button->BackgroundImagePath(), name)) << button->BackgroundImagePath();
    }
    auto badge = WyxImageView::create("icon_red_dot.png", zvp::Rect(0, 0, 200, 200), 0.1);
    EXPECT_TRUE(IsKitPicture(badge->ImagePath(), "icon_red_dot.png")) << badge->ImagePath();

    auto box = WyxCheckbox::initWithPoint({50, 60});
    EXPECT_TRUE(IsKitPicture(box->drawnPath(), "uicheckbox_unchecked.png")) << box->drawnPath();
    // An assertion, because the next expectation makes sense only after a touch the box has
    // accepted. The same box is asked again, so its drawn path has to follow the change of state
    // rather than stay as it was at creation.
    ASSERT_TRUE(box->beginTrackingWithTouch());
    EXPECT_TRUE(IsKitPicture(box->drawnPath(), "uicheckbox_checked.png")) << box->drawnPath();
}

} // namespace
