/*
 * Decides whether the running version falls under an update rule and shows the dialog that offers
 * or demands the update. Rules come as a JSON list of version ranges or, in the old mode, as
 * single keys; the mode flag picks the path, and accepted values go to both the globals and the
 * user data, from which INTERNAL_onInitValue restores them. The dialog belongs to one shared
 * Wyx_IOS_IAU object, which builds and changes it on the main thread. The game is paused when the
 * dialog is shown and resumed when it closes.
 */
#include "framework/services/InAppUpdate.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/Texts.h"
#include "framework/core/WyxUIKit.h"
#include "framework/core/UserData.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"

namespace WyxExtension {
namespace IAU {

bool __wyx_is_support_old_iau = false;
std::string __wyx_internal_version_update;
int __wyx_internal_flag_update = -1;
std::string __wyx_internal_version_valid_from;
std::string __wyx_internal_version_valid_to;
// -1 means no flag has been taken yet; in that state a JSON rule is stored even when overwrite is
// false.
int __wyx_internal_flag_valid_update = -1;
bool __wyx_internal_have_trigger_iau = false;
bool __wyx_internal_is_dialog_visible = false;
std::shared_ptr<Wyx_IOS_IAU> __wyx_ios_iau_obj;

namespace {

// The open ends of a range. INTERNAL_compare2version tests for both texts before it looks at any
// number.
constexpr const char* kDefaultFrom = "0.0.0";
constexpr const char* kDefaultTo = "inf";

// The leading decimal number of a text, read as atoi reads it (spaces, a sign, digits, the
// rest ignored; no digits give 0) but clamped to the int range: the rule comes from outside,
// and a version part of twenty digits must compare as a large number, not overflow.
int LeadingInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // At most one sign is consumed, so "--5" gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamped after each digit, so the next multiplication cannot overflow a long long. The
        // limit is one above INT_MAX so that "-2147483648" still reaches INT_MIN, while
        // "2147483648" ends as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace

void useOldIAU(bool old) { __wyx_is_support_old_iau = old; }
bool INTERNAL_WYX_isUseOldIAU() { return __wyx_is_support_old_iau; }

// Loads only the values of the current mode, so useOldIAU has to be called first. The defaults,
// empty text and -1, mean that nothing was saved.
void INTERNAL_onInitValue() {
    if (__wyx_is_support_old_iau) {
        __wyx_internal_version_update = getUserDataString(kKeyVersion, "");
        __wyx_internal_flag_update = getUserDataInt(kKeyForce, -1);
    } else {
        __wyx_internal_version_valid_from = getUserDataString(kKeyVersionFrom, "");
        __wyx_internal_version_valid_to = getUserDataString(kKeyVersionTo, "");
        __wyx_internal_flag_valid_update = getUserDataInt(kKeyValidFlag, -1);
    }
}

// Returns 0 when the versions are equal, 1 when a is higher and 2 when a is lower. Parts compare
// as numbers, so "1.10" is above "1.9". When all shared parts are equal the version with more
// parts is higher, so "1.2" is below "1.2.0".
int INTERNAL_compare2version(const std::string& a, const std::string& b) {
    // The bounds are recognised only in the second argument, so callers pass the running version
    // first. "0.0.0" against itself gives 1, not 0.
    if (b == kDefaultTo) return 2;
    if (b == kDefaultFrom) return 1;
    const std::vector<std::string> pa = splitString(a, ".");
    const std::vector<std::string> pb = splitString(b, ".");
    const size_t n = std::min(pa.size(), pb.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = LeadingInt(pa[i]);
        const int y = LeadingInt(pb[i]);
        if (x > y) return 1;
        if (x < y) return 2;
    }
    if (pa.size() == pb.size()) return 0;
    return pa.size() > pb.size() ? 1 : 2;
}

// Takes the first range that contains the running version. True means that a range matched, even
// if the stored rule was kept; false means bad input or no match, and the caller then falls back
// to the saved rule.
bool INTERNAL_onReceiveIAUJSONConfig(bool overwrite, const std::string& text) {
    if (text.empty()) return false;
    rapidjson::Document doc;
    // Iterative parsing: a rule nested thousands deep must fail, not exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        INTERNAL_WYX_logError("IAU : the update rule is not JSON (error %d at %zu)",
                              static_cast<int>(doc.GetParseError()), doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) return false;
    auto versions = doc.FindMember("versions");
    if (versions == doc.MemberEnd() || !versions->value.IsArray()) return false;

    // The whole rule is checked before anything is taken from it.
    for (const auto& element : versions->value.GetArray()) {
        // Each field is optional but must have the right type when present. One bad element
        // rejects the whole list, even if an earlier range would have matched.
        bool ok = element.IsObject();
        if (ok) {
            auto from = element.FindMember("from");
            auto to = element.FindMember("to");
            auto force = element.FindMember("force");
            ok = (from == element.MemberEnd() || from->value.IsString()) &&
                 (to == element.MemberEnd() || to->value.IsString()) &&
                 (force == element.MemberEnd() || force->value.IsInt());
        }
        if (!ok) {
            INTERNAL_WYX_logError("IAU : the update rule has a range of the wrong type; rule rejected");
            return false;
        }
    }

    const std::string version = getVersionName();
    for (const auto& element : versions->value.GetArray()) {
        auto fromIt = element.FindMember("from");
        auto toIt = element.FindMember("to");
        auto forceIt = element.FindMember("force");
        // Built with the explicit length, so a zero character inside the JSON string does not cut
        // the text short. A missing bound becomes the open end.
        const std::string from = fromIt != element.MemberEnd()
                                     ? std::string(fromIt->value.GetString(), fromIt->value.GetStringLength())
                                     : kDefaultFrom;
        const std::string to = toIt != element.MemberEnd()
                                   ? std::string(toIt->value.GetString(), toIt->value.GetStringLength())
                                   : kDefaultTo;
        const int againstTo = INTERNAL_compare2version(version, to);
        const int againstFrom = INTERNAL_compare2version(version, from);
        // Both ends are inclusive. Version 1.4.2 lies in 1.4.0 to 1.5.0, as the comparisons give 1
        // and 2, but not in a range ending at "1.4", because the extra part makes 1.4.2 the higher
        // one.
        const bool matches = (againstTo == 0 || againstTo == 2) && (againstFrom == 0 || againstFrom == 1);
        if (!matches) continue;

        // Without overwrite, a flag that is already set protects the whole stored rule, range
        // included.
        if (overwrite || __wyx_internal_flag_valid_update == -1) {
            // A range without "force" keeps the flag held so far, and that value is saved with the
            // new range.
            if (forceIt != element.MemberEnd()) __wyx_internal_flag_valid_update = forceIt->value.GetInt();
            __wyx_internal_version_valid_from = from;
            __wyx_internal_version_valid_to = to;
            setUserDataString(kKeyVersionFrom, from);
            setUserDataString(kKeyVersionTo, to);
            setUserDataInt(kKeyValidFlag, __wyx_internal_flag_valid_update);
        }
        __wyx_internal_have_trigger_iau = false;
        return true;
    }
    return false;
}

// Handles JSON rules in the new mode only. If no range was taken, the saved rule is loaded again
// and written back with its defaults filled in. With nothing saved the flag becomes 0 and not -1,
// so a later rule sent without overwrite no longer replaces it.
void INTERNAL_WYX_onReceiveIAUJSONConfig(bool overwrite, const std::string& text) {
    if (__wyx_is_support_old_iau) return;
    if (INTERNAL_onReceiveIAUJSONConfig(overwrite, text)) return;
    __wyx_internal_version_valid_from = getUserDataString(kKeyVersionFrom, kDefaultFrom);
    __wyx_internal_version_valid_to = getUserDataString(kKeyVersionTo, kDefaultTo);
    __wyx_internal_flag_valid_update = getUserDataInt(kKeyValidFlag, 0);
    setUserDataString(kKeyVersionFrom, __wyx_internal_version_valid_from);
    setUserDataString(kKeyVersionTo, __wyx_internal_version_valid_to);
    setUserDataInt(kKeyValidFlag, __wyx_internal_flag_valid_update);
    __wyx_internal_have_trigger_iau = false;
}

// Handles single keys in the old mode only. Keys match by substring, and "version" is tested
// first, so a key containing both words counts as the version.
void INTERNAL_WYX_onReceiveIAUConfig(const std::string& key, const std::string& value) {
    if (__wyx_is_support_old_iau == false) return;
    if (key.find("version") != std::string::npos) {
        // "0.0.0" here, and "0.0" for the flag below, stand for no value: the saved setting is
        // kept. Any other flag text is cut to its leading integer, so "1.0" gives 1.
        __wyx_internal_version_update = value == "0.0.0" ? getUserDataString(kKeyVersion, "0.0.0") : value;
        setUserDataString(kKeyVersion, __wyx_internal_version_update);
        __wyx_internal_have_trigger_iau = false;
    } else if (key.find("force") != std::string::npos) {
        __wyx_internal_flag_update = value == "0.0" ? getUserDataInt(kKeyForce, 0) : LeadingInt(value);
        setUserDataInt(kKeyForce, __wyx_internal_flag_update);
        __wyx_internal_have_trigger_iau = false;
    }
}

// Mirrors the dialog's state into the global flag; any other state leaves it unchanged.
void INTERNAL_WYX_callbackStateIAU(STATE_IAU state) {
    if (state == STATE_IAU_SHOW)
        __wyx_internal_is_dialog_visible = true;
    else if (state == STATE_IAU_HIDE)
        __wyx_internal_is_dialog_visible = false;
}

void INTERNAL_WYX_onUpdateIAU(float) {}

// ---- The dialog -------------------------------------------------------------------------------

namespace {
constexpr double kDialogWidth = 480;
constexpr double kDialogMinHeight = 200;
constexpr double kButtonWidth = 170;
constexpr double kButtonHeight = 40;
constexpr double kTextWidth = 460;
constexpr double kTextHeight = 200;
constexpr double kFontSize = 20;
// The kit's system-font choices.
constexpr int kSystemFontRegular = 0;
constexpr int kSystemFontBold = 1;

std::string AppStoreId() { return String::WYX_GET_ID(static_cast<ADS_ID>(kAppStoreIdNumber)); }

// The body text with the game's name in place of its "%s". The name is put in as text, never
// run through a printf format, so a translation's stray '%' cannot read past the arguments.
std::string BodyText() {
    std::string text = GetString8(kTextBody);
    // Only the first "%s" is replaced; a text without one is returned as it is.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, IOS_getGameName());
    return text;
}

std::string PercentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: bytes above 127 would be negative in a signed char, which isalnum
    // does not accept and which would make the table index below negative.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first and then the low four: '/' is 0x2F and becomes "%2F".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
} // namespace

// Builds the link to the game's review page in the App Store app. The id is encoded so that a
// character such as '&' stays part of the id and cannot start another parameter.
std::string INTERNAL_iOS_reviewPageURL(const std::string& appId) {
    return std::string("itms-apps://") + zvp::kStoreHost + "/app/viewContentsUserReviews?id=" + PercentEncode(appId);
}

// -1 differs from every flag the dialog acts on, so the first request is not taken for a repeat.
Wyx_IOS_IAU::Wyx_IOS_IAU() : m_flag(-1) {}

// Asks IsViewLoaded before GetView, so that the test itself does not cause a view to load.
bool Wyx_IOS_IAU::isOnScreen() const {
    return m_iau_dialog && m_iau_dialog->IsViewLoaded() && m_iau_dialog->GetView()->Superview() != nullptr;
}

void Wyx_IOS_IAU::onOpenIAUDialog(int flag) {
    // A repeat of the last flag does nothing, and closeDialog leaves m_flag alone, so a closed
    // dialog does not return for the same flag. A flag below 1 is recorded but opens nothing.
    if (flag == m_flag) return;
    m_flag = flag;
    if (flag < 1) return;

    if (m_iau_dialog) {
        if (m_is_present_iau) {
            onForceTriggerIAUDialog(flag);
            return;
        }
        if (isOnScreen()) return;
        showBuiltDialog();
        return;
    }

    // The strong capture keeps the object alive until the queued block has run.
    auto self = std::static_pointer_cast<Wyx_IOS_IAU>(shared_from_this());
    WyxExtension::INTERNAL_WYX_runOnMain([self] {
        // A second open queued before the first build ran must not build a second dialog
        // over the first; the one build takes the form last asked for, and none when the
        // game has withdrawn the request meanwhile.
        if (self->m_iau_dialog) return;
        const int latest = static_cast<int>(self->m_flag);
        if (latest < 1) return;
        self->buildDialog();
        self->onAlignListBtn(latest);
        self->showBuiltDialog();
    });
}

// Lays the dialog out from top to bottom. The order matters: the title's fitted height places the
// body, the body places the buttons, and together they give the dialog's height.
void Wyx_IOS_IAU::buildDialog() {
    auto view = std::make_shared<WyxUIView>(zvp::Rect(0, 0, kDialogWidth, kDialogMinHeight));
    auto controller = std::make_shared<zvp::ViewController>();
    controller->SetView(view);
    m_iau_dialog = controller;
    auto blur = std::make_shared<zvp::VisualEffectView>(WyxViewController::kBlurStyleLight);
    blur->SetFrame(view->Bounds());
    blur->SetAutoresizingMask(zvp::kAutoresizingFlexibleWidth | zvp::kAutoresizingFlexibleHeight);
    view->AddSubview(blur);

    // The kit's text views come fitted to their text at the origin, read-only, with this
    // object as their delegate.
    const std::shared_ptr<zvp::Object> delegate = shared_from_this();
    m_txt_title = WyxUITextView::create(GetString8(kTextTitle), std::string(), kSystemFontBold, kFontSize,
                                        {kTextWidth, kTextHeight}, wyxui::kBlackColor, delegate);
    const double titleHeight = m_txt_title->Frame().size.height;
    m_txt_title->SetCenter({kDialogWidth / 2, 10 + titleHeight / 2});
    view->AddSubview(m_txt_title);

    const double bodyTop = m_txt_title->Frame().MaxY() + 5;
    m_txt_body = WyxUITextView::create(BodyText(), std::string(), kSystemFontRegular, kFontSize,
                                       {kTextWidth, kTextHeight}, wyxui::kBlackColor, delegate);
    m_txt_body->SetFrame(zvp::Rect(10, bodyTop, m_txt_body->Frame().size.width, m_txt_body->Frame().size.height));
    view->AddSubview(m_txt_body);

    // The object owns the buttons and the buttons own these handlers, so the handlers hold it
    // weakly to avoid a cycle.
    const std::weak_ptr<zvp::Object> weakSelf = weak_from_this();
    const zvp::Rect buttonFrame(0, 0, kButtonWidth, kButtonHeight);
    m_btn_update = WyxButton::create(GetString8(kTextUpdate), "btn_ok_privacy.png", buttonFrame, 1.0, [weakSelf] {
        if (auto self = std::static_pointer_cast<Wyx_IOS_IAU>(weakSelf.lock()))
            self->openAppStoreWithAppID(AppStoreId());
    });
    m_btn_continue =
        WyxButton::create(GetString8(kTextContinue), "btn_cancel_privacy.png", buttonFrame, 1.0, [weakSelf] {
            if (auto self = std::static_pointer_cast<Wyx_IOS_IAU>(weakSelf.lock())) self->closeDialog();
        });
    view->AddSubview(m_btn_update);
    view->AddSubview(m_btn_continue);
    onAlignListBtn(static_cast<int>(m_flag));

    const double bodyHeight = m_txt_body->Frame().size.height;
    const double updateHeight = m_btn_update->Frame().size.height;
    // Adds the heights and gaps from the title down to the buttons. A title of 40 and a body of
    // 120 give 50, then 175, then 225, and the height becomes 235; the buttons, centred 30 below
    // the body, then end at 225. Short texts get the minimum of 200 plus 10.
    const double b = std::trunc(updateHeight + 10 + std::trunc(bodyHeight + 5 + std::trunc(titleHeight + 10)));
    const double height = std::max(kDialogMinHeight, b) + 10;
    view->SetFrame(zvp::Rect(0, 0, kDialogWidth, height));

    const zvp::Rect screen = zvp::Screen::MainBounds();
    const double factor = isTablet() ? 0.75 : static_cast<double>(0.9f);
    // Makes the scaled width a fixed share of the screen's height: on a phone 390 high the scale
    // is 0.9 * 390 / 480, about 0.73, so the dialog is 351 wide. The layout above stays in
    // unscaled units.
    const double scale = factor * screen.size.height / kDialogWidth;
    view->SetTransform(view->Transform().Concat(zvp::AffineTransform::MakeScale(scale, scale)));
    view->SetCenter({screen.size.width / 2, screen.size.height / 2});
    view->SetBackgroundColor({200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 0.8f});
    view->layer.borderColor = wyxui::kDarkGrayColor;
    view->layer.borderWidth = 4;
    view->layer.cornerRadius = 20;
    view->layer.masksToBounds = true;
    view->SetUserInteractionEnabled(true);
}

void Wyx_IOS_IAU::showBuiltDialog() {
    std::shared_ptr<zvp::View> root = App::INTERNAL_IOS_getRootView();
    // Without the game's view the dialog cannot appear; pausing then would hold the game
    // with nothing on screen to release it.
    if (!root) {
        INTERNAL_WYX_logError("IAU : no game view to show the update dialog on");
        return;
    }
    // Set only once the root view is known, so that a failed show leaves the object marked as not
    // presented.
    m_is_present_iau = true;
    root->AddSubview(m_iau_dialog->GetView());
    App::activeGame(false, App::PAUSE_IN_APP_UPDATE);
    INTERNAL_WYX_callbackStateIAU(STATE_IAU_SHOW);
}

// Undoes showBuiltDialog and must resume with the same pause reason. The built dialog is kept, so
// a later open can show it again without building it.
void Wyx_IOS_IAU::closeDialog() {
    if (m_iau_dialog && m_iau_dialog->IsViewLoaded()) m_iau_dialog->GetView()->RemoveFromSuperview();
    m_is_present_iau = false;
    App::activeGame(true, App::PAUSE_IN_APP_UPDATE);
    INTERNAL_WYX_callbackStateIAU(STATE_IAU_HIDE);
}

void Wyx_IOS_IAU::onAlignListBtn(int flag) {
    if (!m_btn_update || !m_btn_continue || !m_txt_body) return;
    // Centres the buttons 30 below the body, which leaves a gap of 10 above a button 40 high.
    const double y = m_txt_body->Frame().MaxY() + 30;
    if (flag == kFlagOptional) {
        // The optional form puts the centres at a quarter and three quarters of the width of 480.
        // Any other flag gets the update button alone in the middle, with no way to continue.
        m_btn_update->SetCenter({120, y});
        m_btn_continue->SetCenter({360, y});
        m_btn_continue->SetHidden(false);
    } else {
        m_btn_update->SetCenter({240, y});
        m_btn_continue->SetHidden(true);
    }
}

// Changes a dialog that has already been built. Before the first build it returns without
// recording the flag, and a repeat of the current flag is ignored.
void Wyx_IOS_IAU::onForceTriggerIAUDialog(int flag) {
    if (!m_iau_dialog || flag == m_flag) return;
    m_flag = flag;
    auto self = std::static_pointer_cast<Wyx_IOS_IAU>(shared_from_this());
    WyxExtension::INTERNAL_WYX_runOnMain([self, flag] {
        // Read on the main thread when the block runs, because the dialog may have been closed
        // since the call.
        const bool onScreen = self->isOnScreen();
        if (flag == kFlagClose && onScreen) {
            self->closeDialog();
        } else if (flag == kFlagForced && onScreen) {
            if (!self->m_btn_continue->IsHidden()) self->onAlignListBtn(kFlagForced);
        } else if (flag == kFlagOptional && onScreen) {
            if (self->m_btn_continue->IsHidden()) self->onAlignListBtn(kFlagOptional);
        } else if ((flag == kFlagForced || flag == kFlagOptional) && !onScreen) {
            self->onOpenIAUDialog(flag);
        }
    });
}

void Wyx_IOS_IAU::openAppStoreWithAppID(const std::string& appId) {
    const std::string url = INTERNAL_iOS_reviewPageURL(appId);
    // The handler holds its own copy of the URL, since it may run after this method has returned.
    INTERNAL_WYX_openURL(url, [url](bool success) {
        if (!success) INTERNAL_WYX_logError("IAU : could not open %s", url.c_str());
    });
}

void Wyx_IOS_IAU::openStoreProductViewControllerWithITunesItemIdentifier(const std::string& itemId) {
    const std::weak_ptr<zvp::Object> weakSelf = weak_from_this();
    // The product controller is created once and reused by later calls; its handlers hold this
    // object weakly because the object owns it.
    if (!m_store_vc) {
        m_store_vc = std::make_shared<zvp::StoreProductViewController>();
        m_store_vc->SetFinishHandler([weakSelf](zvp::StoreProductViewController& controller) {
            if (auto self = std::static_pointer_cast<Wyx_IOS_IAU>(weakSelf.lock()))
                self->productViewControllerDidFinish(controller);
        });
    }
    m_store_vc->LoadProduct(itemId, [weakSelf](bool loaded, const std::string& error) {
        auto self = std::static_pointer_cast<Wyx_IOS_IAU>(weakSelf.lock());
        if (!self) return;
        // The page is presented only after the product has loaded. If loading fails, the game's
        // own store link is opened instead.
        if (loaded) {
            if (auto root = App::INTERNAL_IOS_getRootViewController())
                root->PresentViewController(self->m_store_vc, true, nullptr);
            return;
        }
        INTERNAL_WYX_log("SKStoreProductViewController: %s", error.c_str());
        self->openAppStoreWithAppID(AppStoreId());
    });
}

void Wyx_IOS_IAU::productViewControllerDidFinish(zvp::StoreProductViewController& controller) {
    controller.DismissViewController(true, nullptr);
}

// Creates the object on first use. The global keeps ownership, so the returned pointer is valid
// only until INTERNAL_resetIAU; the object must live in a shared_ptr because its methods call
// shared_from_this.
Wyx_IOS_IAU* INTERNAL_iOS_getIAU() {
    if (!__wyx_ios_iau_obj) __wyx_ios_iau_obj = std::make_shared<Wyx_IOS_IAU>();
    return __wyx_ios_iau_obj.get();
}

void IOS_onTriggerInAppUpdate(int flag) { INTERNAL_iOS_getIAU()->onOpenIAUDialog(flag); }
void IOS_onForceTriggerIAU(int flag) { INTERNAL_iOS_getIAU()->onForceTriggerIAUDialog(flag); }

// Returns the module to its start-up state in memory. The view is removed first, while the object
// that leads to it still exists; values saved in the user data stay and can be loaded again.
void INTERNAL_resetIAU() {
    if (__wyx_ios_iau_obj && __wyx_ios_iau_obj->m_iau_dialog && __wyx_ios_iau_obj->m_iau_dialog->IsViewLoaded())
        __wyx_ios_iau_obj->m_iau_dialog->GetView()->RemoveFromSuperview();
    __wyx_ios_iau_obj.reset();
    __wyx_is_support_old_iau = false;
    __wyx_internal_version_update.clear();
    __wyx_internal_flag_update = -1;
    __wyx_internal_version_valid_from.clear();
    __wyx_internal_version_valid_to.clear();
    __wyx_internal_flag_valid_update = -1;
    __wyx_internal_have_trigger_iau = false;
    __wyx_internal_is_dialog_visible = false;
}

} // namespace IAU
} // namespace WyxExtension
