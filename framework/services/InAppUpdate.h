#pragma once
// The in-app update service: the maker's update rule (key-value pairs in the old mode, a
// JSON list of version ranges in the new mode), dotted-version comparison, the rule kept in
// the user defaults, and the modal dialog that asks the player to update (forced: one
// button; optional: two), whose update button opens the app's review page in the store.
// The game is paused under PAUSE_IN_APP_UPDATE while the dialog is on screen.
#include <functional>
#include <memory>
#include <string>

#include "platform/storekit/StoreKit.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace WyxExtension {
namespace IAU {

enum STATE_IAU : int { STATE_IAU_SHOW = 0, STATE_IAU_HIDE = 1 };

inline constexpr const char* kKeyVersion = "SAVE_INTERNAL_CONFIG_VERSION";
inline constexpr const char* kKeyForce = "SAVE_INTERNAL_CONFIG_FORCE";
inline constexpr const char* kKeyVersionFrom = "SAVE_INTERNAL_CONFIG_VERSION_FROM";
inline constexpr const char* kKeyVersionTo = "SAVE_INTERNAL_CONFIG_VERSION_TO";
inline constexpr const char* kKeyValidFlag = "SAVE_INTERNAL_CONFIG_VALID_FLAG";

// Force flags of the dialog.
inline constexpr int kFlagClose = 0;
inline constexpr int kFlagForced = 1;
inline constexpr int kFlagOptional = 2;

// Text ids of the dialog.
inline constexpr int kTextTitle = 214;   // "NEW VERSION AVAILABLE"
inline constexpr int kTextBody = 215;    // "There is a new version of %s available, ..."
inline constexpr int kTextUpdate = 216;  // "UPDATE"
inline constexpr int kTextContinue = 46; // "CONTINUE"
// The game's id string holding the application's store identifier.
inline constexpr int kAppStoreIdNumber = 36;

extern bool __wyx_is_support_old_iau;
extern std::string __wyx_internal_version_update;
extern int __wyx_internal_flag_update;
extern std::string __wyx_internal_version_valid_from;
extern std::string __wyx_internal_version_valid_to;
extern int __wyx_internal_flag_valid_update;
extern bool __wyx_internal_have_trigger_iau;
extern bool __wyx_internal_is_dialog_visible;

void useOldIAU(bool old);
bool INTERNAL_WYX_isUseOldIAU();
void INTERNAL_onInitValue();
// 0 equal, 1 when a is the newer, 2 when b is the newer.
int INTERNAL_compare2version(const std::string& a, const std::string& b);
bool INTERNAL_onReceiveIAUJSONConfig(bool overwrite, const std::string& text);
void INTERNAL_WYX_onReceiveIAUJSONConfig(bool overwrite, const std::string& text);
void INTERNAL_WYX_onReceiveIAUConfig(const std::string& key, const std::string& value);
void INTERNAL_WYX_callbackStateIAU(STATE_IAU state);
void INTERNAL_WYX_onUpdateIAU(float timeStep);

// ---- The dialog's views ---------------------------------------------------------------------
//
// Plain views with what the dialog needs of the framework's own view kit: a text view that
// fits itself to its text, and a button with a background image and a block action.

class IAUTextView : public zvp::View {
public:
    IAUTextView(const zvp::Rect& frame, std::string text, double fontSize, bool bold);
    const std::string& Text() const { return text_; }
    double FontSize() const { return fontSize_; }
    bool IsBold() const { return bold_; }
    bool IsEditable() const { return false; }
    bool IsSelectable() const { return false; }
    // Fits the frame to the text: the width of its widest line (at most the current width)
    // and the height of its lines, plus the platform's text insets.
    void SizeToFit();

private:
    std::string text_;
    double fontSize_;
    bool bold_;
};

class IAUButton : public zvp::View {
public:
    IAUButton(const zvp::Rect& frame, std::string title, std::string imagePath, std::function<void()> action);
    const std::string& Title() const { return title_; }
    // Full path of the background image in the framework bundle; empty when it has none.
    const std::string& ImagePath() const { return imagePath_; }
    // Touch-up-inside.
    void SendTouchUpInside();

private:
    std::string title_;
    std::string imagePath_;
    std::function<void()> action_;
};

class IAUDialogView : public zvp::View {
public:
    explicit IAUDialogView(const zvp::Rect& frame) : zvp::View(frame) {}
    double borderWidth = 0;
    zvp::Color borderColor;
    double cornerRadius = 0;
    bool clipsToBounds = false;
};

// ---- The dialog object ------------------------------------------------------------------------

class Wyx_IOS_IAU : public zvp::Object {
public:
    Wyx_IOS_IAU();

    void onOpenIAUDialog(int flag);
    void onForceTriggerIAUDialog(int flag);
    void onAlignListBtn(int flag);
    void openAppStoreWithAppID(const std::string& appId);
    void openStoreProductViewControllerWithITunesItemIdentifier(const std::string& itemId);
    void productViewControllerDidFinish(zvp::StoreProductViewController& controller);

    std::shared_ptr<IAUButton> m_btn_update;
    std::shared_ptr<IAUButton> m_btn_continue;
    std::shared_ptr<IAUTextView> m_txt_body;
    std::shared_ptr<IAUTextView> m_txt_title;
    bool m_is_present_iau = false;
    std::shared_ptr<zvp::ViewController> m_iau_dialog;
    std::shared_ptr<zvp::StoreProductViewController> m_store_vc;
    long m_flag = -1;

    // Whether the dialog's view is in a view hierarchy.
    bool isOnScreen() const;

private:
    void buildDialog();
    void showBuiltDialog();
    void closeDialog();
};

extern std::shared_ptr<Wyx_IOS_IAU> __wyx_ios_iau_obj;

Wyx_IOS_IAU* INTERNAL_iOS_getIAU();
void IOS_onTriggerInAppUpdate(int flag);
void IOS_onForceTriggerIAU(int flag);

// The review page address of an app id.
std::string INTERNAL_iOS_reviewPageURL(const std::string& appId);

// Back to load time (tests).
void INTERNAL_resetIAU();

} // namespace IAU
} // namespace WyxExtension
