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
#include "platform/uikit/ViewController.h"

class WyxButton;
class WyxUITextView;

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

    std::shared_ptr<WyxButton> m_btn_update;
    std::shared_ptr<WyxButton> m_btn_continue;
    std::shared_ptr<WyxUITextView> m_txt_body;
    std::shared_ptr<WyxUITextView> m_txt_title;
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

#ifdef WYX_FRAMEWORK_PRIVATE
// The review page address of an app id.
std::string INTERNAL_iOS_reviewPageURL(const std::string& appId);
#endif

#ifdef WYX_FRAMEWORK_PRIVATE
// Back to load time (tests).
void INTERNAL_resetIAU();
#endif

} // namespace IAU
} // namespace WyxExtension
