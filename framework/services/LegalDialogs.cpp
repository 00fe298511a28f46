/*
 * Builds the native privacy dialogs, puts them on the root view and turns button taps into event
 * bits for the rules. onShowLegalDialog selects a dialog, a build method creates its controller
 * once and keeps it in a member, openAndReport shows it and reports the opening, and an answer
 * button closes it and passes its bits to INTERNAL_WYX_dialogHandlerCallback. The methods share
 * m_current_dialog_layout, the dialog the next answer will close or -1 for none, and
 * m_flag_selected_data_collection, the ticks not yet submitted. A dialog has to be built before it
 * is opened, so both steps go to the main thread in that order. The rest reads the IAB consent
 * strings, opens the legal pages and computes a date some years back.
 */
#include "framework/services/LegalDialogs.h"

#include <algorithm>
#include <cmath>
#include <chrono>

#include "framework/core/App.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/Texts.h"
#include "framework/core/TextUtils.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Legal.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/WebLinks.h"
#include "platform/time/HostClock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"

using namespace WyxExtension;
using namespace WyxExtension::Legal;

namespace {

constexpr const char* kTitle3 = "UICTFontTextStyleTitle3";
constexpr const char* kBody = "UICTFontTextStyleBody";
constexpr const char* kCallout = "UICTFontTextStyleCallout";
constexpr const char* kHeadline = "UICTFontTextStyleHeadline";
constexpr const char* kSubheadline = "UICTFontTextStyleSubheadline";
constexpr const char* kFootnote = "UICTFontTextStyleFootnote";
constexpr const char* kOkImage = "btn_ok_privacy.png";
constexpr const char* kCancelImage = "btn_cancel_privacy.png";
constexpr zvp::Color kSystemBlue{0, 0.478f, 1, 1};
// Found again through FindTagged, so no other view in the submenu may carry this tag.
constexpr int kBadgeTag = 10;
// Text alignments as the platform numbers them.
constexpr int kAlignCentre = 1;
constexpr int kAlignJustified = 3;
constexpr int kAlignNatural = 4;

zvp::Color Grey(float g) { return {g, g, g, 1}; }
// A missing text becomes an empty string, because constructing a std::string from a null pointer
// is undefined behaviour.
std::string Text(int id) {
    const char* t = GetString8(id);
    return t ? t : "";
}
// The game name goes in by plain replacement and not by a format call, so any other percent sign
// in a translated text stays harmless.
std::string WithGameName(int id) {
    std::string body = Text(id);
    StringUtils::replace(body, "%s", IOS_getGameName());
    return body;
}

// Has to be owned by a shared_ptr, since the methods call shared_from_this. Queued tasks and
// button handlers hold weak pointers, so dropping this reference turns them into no-ops.
std::shared_ptr<Wyx_IOS_Age_Legal> __wyx_ios_age_legal;

// Moves a text to the left edge and width of another.
void AlignTo(zvp::View& view, const zvp::View& to) {
    zvp::Rect f = view.Frame();
    const zvp::Rect t = to.Frame();
    f.origin.x = t.origin.x;
    f.size.width = t.size.width;
    view.SetFrame(f);
}

template <class Control>
std::shared_ptr<Control> FindTagged(const zvp::View& root, int tag) {
    // Searches depth first and does not test the root itself. A view with the right tag but
    // another type is not returned, and the search goes on through its children and siblings.
    for (const auto& sub : root.Subviews()) {
        if (sub->Tag() == tag)
            if (auto c = std::dynamic_pointer_cast<Control>(sub)) return c;
        if (auto c = FindTagged<Control>(*sub, tag)) return c;
    }
    return nullptr;
}

} // namespace

// ---- Switch and check box ------------------------------------------------------------------

void WyxSwitch::SizeToFit() {
    // Sets the 51 by 31 points of the platform's switch and keeps the origin.
    zvp::Rect f = Frame();
    f.size = {51, 31};
    SetFrame(f);
}

// The state flips before the event goes out, because the listeners read isOn() to learn the new
// value.
void WyxSwitch::toggle() {
    on_ = !on_;
    SendActionsForControlEvents(kControlEventValueChanged);
}

// Draws once straight away, so the box has its picture name, alpha and touch state before anyone
// changes it.
std::shared_ptr<WyxCheckbox> WyxCheckbox::initWithPoint(zvp::Point centre) {
    auto box = std::make_shared<WyxCheckbox>(zvp::Rect(0, 0, 36, 36));
    box->SetBackgroundColor(wyxui::kClearColor);
    box->SetCenter(centre);
    box->drawRect();
    return box;
}

void WyxCheckbox::awakeFromNib() { SetBackgroundColor(wyxui::kClearColor); }

// Derives everything visible from checked_ and disabled_: an unticked box gets
// "uicheckbox_unchecked.png", a ticked one "uicheckbox_checked.png". Both setters call it to keep
// the view in step with the fields.
void WyxCheckbox::drawRect() {
    drawnImage_ = StringUtils::format("uicheckbox_%schecked.png", checked_ ? "" : "un");
    // A picture missing from the bundle draws nothing.
    drawnPath_ = IOS_getFullPathFileBundle(drawnImage_);
    SetUserInteractionEnabled(!disabled_);
    SetAlpha(disabled_ ? 0.7 : 1.0);
}

// The path of a player's touch. It changes the state first and then sends the event, so
// checkBoxIsChanged sees the new value.
bool WyxCheckbox::beginTrackingWithTouch() {
    setChecked(!checked_);
    SendActionsForControlEvents(WyxSwitch::kControlEventValueChanged);
    return true;
}

// Sends no event, unlike a touch. restoreTicks can therefore set the box from stored data without
// running the player's handler.
void WyxCheckbox::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    drawRect();
}

void WyxCheckbox::setDisabled(bool disabled) {
    disabled_ = disabled;
    drawRect();
}

// ---- The dialogs' owner ------------------------------------------------------------------

void Wyx_IOS_Age_Legal::initValue() {
    // Only the references are dropped here. A view still on the screen is not removed from it,
    // which is the work of clearAll.
    m_handle_dialog.reset();
    m_handle_dialog_1.reset();
    m_improve_ads_dialog.reset();
    m_improve_ads_confirm_dialog.reset();
    m_improve_ads_confirm_dialog_1.reset();
    m_ads_type_selection_dialog.reset();
    m_customise_data_dialog.reset();
    m_support_menu_support.reset();
    m_choose_ads_type_generic.reset();
    m_choose_ads_type_behavious.reset();
    m_current_dialog_layout = -1;
    m_select_behavious_ads = false;
    m_use_check_box = true;
    m_flag_selected_data_collection = 0;
    m_isInitConsentFlow = true;
}

void Wyx_IOS_Age_Legal::onShowLegalDialog(int dialog, int action) {
    // Flow type 2 has its own HANDLE and CONFIRM dialogs. The other dialogs are common to both
    // flows.
    const bool flow2 = INTERNAL_WYX_isUseFlowType(2);
    switch (dialog) {
    case LEGAL_DIALOG_HANDLE:
        if (flow2) {
            m_isInitConsentFlow = true;
            onShowDialogHandle1();
        } else {
            onShowDialogHandle();
        }
        break;
    case LEGAL_DIALOG_IMPROVE: onShowDialogImproveAds(action); break;
    case LEGAL_DIALOG_CONFIRM:
        if (flow2)
            onShowDialogImproveAdsConfirm1(action);
        else
            onShowDialogImproveAdsConfirm(action);
        break;
    case LEGAL_DIALOG_CHOOSE: onShowDialogAdsTypeSelection(action); break;
    case LEGAL_DIALOG_CUSTOMISE_DATA:
        // In the CONSENT region the tick dialog is not used: that branch only clears
        // m_isInitConsentFlow, so no dialog opens and no event is reported from it.
        if (getCurrentTypeRegion() != TYPE_REGION_CONSENT)
            onShowDialogCustomiseDataCollection(action);
        else
            onShowDialogCustomiseDataCollection1(4, action);
        break;
    case LEGAL_DIALOG_SUBMENU: onShowSubMenuSupport(action); break;
    default: INTERNAL_WYX_logError("[IOS LEGAL AGE] ERROR , onShowLegalDialog : type is not handle"); break;
    }
}

// Finds the controller behind a dialog number. HANDLE and CONFIRM can each have two controllers,
// and forClosing tells which of them is meant; the result is null when nothing has been built or
// the number is unknown.
std::shared_ptr<WyxViewController> Wyx_IOS_Age_Legal::controllerFor(int dialog, bool forClosing) const {
    const bool flow2 = INTERNAL_WYX_isUseFlowType(2);
    auto pick = [&](const std::shared_ptr<WyxViewController>& current,
                    const std::shared_ptr<WyxViewController>& older) {
        if (flow2 && current) {
            const bool onScreen = current->GetView()->Superview() != nullptr;
            // Opening wants a controller that is off the screen, closing wants one that is on it.
            // If the older HANDLE is showing when the flow changes to 2 and the newer one is
            // built, closing finds the newer one off screen (false against true) and falls back to
            // the older, which is the one to remove.
            if (onScreen == forClosing) return current;
        }
        return older;
    };
    switch (dialog) {
    case LEGAL_DIALOG_HANDLE: return pick(m_handle_dialog_1, m_handle_dialog);
    case LEGAL_DIALOG_IMPROVE: return m_improve_ads_dialog;
    case LEGAL_DIALOG_CONFIRM: return pick(m_improve_ads_confirm_dialog_1, m_improve_ads_confirm_dialog);
    case LEGAL_DIALOG_CHOOSE: return m_ads_type_selection_dialog;
    case LEGAL_DIALOG_CUSTOMISE_DATA: return m_customise_data_dialog;
    case LEGAL_DIALOG_SUBMENU: return m_support_menu_support;
    default: return nullptr;
    }
}

// Returns the dialog number on success and -1 on failure, so callers test for a negative value; 0
// is a valid result, since it is HANDLE.
int Wyx_IOS_Age_Legal::onOpenDialog(int dialog) {
    if (dialog == m_current_dialog_layout) {
        INTERNAL_WYX_logError("[IOS LEGAL AGE] ERROR : cannot open dialog due _m_current_dialog_layout = dialog ");
        return -1;
    }
    m_current_dialog_layout = dialog;
    auto controller = controllerFor(dialog, false);
    auto root = App::INTERNAL_IOS_getRootView();
    // Fails when the dialog was never built, when its view already has a parent, or when there is
    // no root view to hold it. The number set above is then taken back to -1, so a later attempt
    // is not refused as already open.
    if (!controller || controller->GetView()->Superview() || !root) {
        INTERNAL_WYX_logError("[IOS LEGAL AGE] ERROR : onOpenDialog %d , succeed = false", dialog);
        m_current_dialog_layout = -1;
        return -1;
    }
    root->AddSubview(controller->GetView());
    // The built dialog is kept and reused, so the switches could still show an earlier visit's
    // choice. Each opening puts them and the flag back to personalised together.
    if (dialog == LEGAL_DIALOG_CHOOSE) {
        m_select_behavious_ads = true;
        if (m_choose_ads_type_behavious) m_choose_ads_type_behavious->setOn(true);
        if (m_choose_ads_type_generic) m_choose_ads_type_generic->setOn(false);
    }
    INTERNAL_WYX_log("[IOS LEGAL AGE] SUCCEED : onOpenDialog %d , succeed = false", dialog);
    return dialog;
}

// Returns the number of the dialog it removed, or -1 when none was open or the view was not on the
// screen. answerButtonDynamic relies on this to decide whether an answer counts.
int Wyx_IOS_Age_Legal::onCloseCurrentDialog() {
    if (m_current_dialog_layout == -1) {
        INTERNAL_WYX_logError("[IOS LEGAL AGE] ERROR : cannot close dialog due _m_current_dialog_layout = NOT_SET ");
        return -1;
    }
    auto controller = controllerFor(m_current_dialog_layout, true);
    if (controller && controller->GetView()->Superview()) {
        controller->GetView()->RemoveFromSuperview();
        // Copied before the field is reset, because the caller needs to know which dialog it was.
        const int closed = m_current_dialog_layout;
        INTERNAL_WYX_log("[IOS LEGAL AGE] SUCCEED : onCloseCurrentDialog %d , succeed = false", closed);
        m_current_dialog_layout = -1;
        return closed;
    }
    INTERNAL_WYX_logError("[IOS LEGAL AGE] ERROR : onCloseCurrentDialog , succeed = false");
    return -1;
}

// Takes down and releases the dialogs that are on the screen. Those built but not showing keep
// their controllers and can be opened later without building again.
void Wyx_IOS_Age_Legal::clearAll() {
    for (auto* c : {&m_handle_dialog, &m_handle_dialog_1, &m_improve_ads_dialog, &m_improve_ads_confirm_dialog,
                    &m_improve_ads_confirm_dialog_1, &m_ads_type_selection_dialog, &m_customise_data_dialog,
                    &m_support_menu_support}) {
        if (*c && (*c)->GetView()->Superview()) {
            (*c)->GetView()->RemoveFromSuperview();
            c->reset();
        }
    }
    // The two switches belong to the CHOOSE dialog. If that dialog is kept, they have to be kept
    // too, since switchIsChanged recognises the sender by comparing it with these pointers.
    if (!m_ads_type_selection_dialog) {
        m_choose_ads_type_generic.reset();
        m_choose_ads_type_behavious.reset();
    }
    m_current_dialog_layout = -1;
    m_flag_selected_data_collection = 0;
    m_select_behavious_ads = false;
}

void Wyx_IOS_Age_Legal::openAndReport(int dialog, int event) {
    const int opened = onOpenDialog(dialog);
    // A failed opening reports nothing, so the rules never hear SHOWN for a dialog that is not
    // there.
    if (opened < 0) return;
    // A fresh opening starts from the stored ticks. A REOPENED one skips this and keeps the ticks
    // the player has set but not submitted.
    if (dialog == LEGAL_DIALOG_CUSTOMISE_DATA && event == LEGAL_EVENT_SHOWN) restoreTicks();
    INTERNAL_WYX_dialogHandlerCallback(static_cast<TYPE_LEGAL_DIALOG>(opened), event);
}

// The stored ticks go to the flags and to the controls alike, check boxes or switches, so
// what the OK button submits is what the player sees.
void Wyx_IOS_Age_Legal::restoreTicks() {
    // Covers all three bits although buildCustomise makes rows for two. For 0x2000 no control is
    // found, so only the flag follows the stored value and the OK button passes it on unchanged.
    for (int bit : kTickBits) {
        const bool ticked = INTERNAL_WYX_containTickBox(bit);
        if (ticked)
            m_flag_selected_data_collection |= bit;
        else
            m_flag_selected_data_collection &= ~bit;
        // The flags are set even when no dialog exists, because the flow 2 CONFIRM dialog submits
        // them as well.
        if (!m_customise_data_dialog) continue;
        const zvp::View& root = *m_customise_data_dialog->GetView();
        if (auto box = FindTagged<WyxCheckbox>(root, bit)) box->setChecked(ticked);
        if (auto sw = FindTagged<WyxSwitch>(root, bit)) sw->setOn(ticked);
    }
}

// Shared path of the dialogs that take an action. The controller is built if missing, and opened
// only for SHOWN or REOPENED; any other action, such as 0, just prepares the dialog.
void Wyx_IOS_Age_Legal::request(int dialog, int action, std::shared_ptr<WyxViewController>& controller,
                                void (Wyx_IOS_Age_Legal::*build)()) {
    std::weak_ptr<Wyx_IOS_Age_Legal> weak = std::static_pointer_cast<Wyx_IOS_Age_Legal>(shared_from_this());
    // The check runs now, while the build may run later, so two quick requests can both ask for
    // one. That is harmless because each build method returns at once when its controller exists.
    if (!controller)
        WyxExtension::INTERNAL_WYX_runOnMain([weak, build] {
            if (auto self = weak.lock()) ((*self).*build)();
        });
    // Handed over after the build, since onOpenDialog fails when there is no controller yet.
    if (action == LEGAL_EVENT_SHOWN || action == LEGAL_EVENT_REOPENED)
        WyxExtension::INTERNAL_WYX_runOnMain([weak, dialog, action] {
            if (auto self = weak.lock()) self->openAndReport(dialog, action);
        });
}

void Wyx_IOS_Age_Legal::onShowDialogHandle() {
    std::weak_ptr<Wyx_IOS_Age_Legal> weak = std::static_pointer_cast<Wyx_IOS_Age_Legal>(shared_from_this());
    // Takes up to two rounds. Without a controller the first round builds it and calls this method
    // again; the second then finds it built and opens it.
    WyxExtension::INTERNAL_WYX_runOnMain([weak, built = m_handle_dialog != nullptr] {
        auto self = weak.lock();
        if (!self) return;
        if (built) {
            self->openAndReport(LEGAL_DIALOG_HANDLE, LEGAL_EVENT_SHOWN);
        } else {
            self->buildHandle();
            self->onShowDialogHandle();
        }
    });
}

void Wyx_IOS_Age_Legal::onShowDialogHandle1() {
    std::weak_ptr<Wyx_IOS_Age_Legal> weak = std::static_pointer_cast<Wyx_IOS_Age_Legal>(shared_from_this());
    // Works in the same two rounds as onShowDialogHandle, but on the flow 2 controller. Both
    // report the same dialog number, so the rules need not know which layout was shown.
    WyxExtension::INTERNAL_WYX_runOnMain([weak, built = m_handle_dialog_1 != nullptr] {
        auto self = weak.lock();
        if (!self) return;
        if (built) {
            self->openAndReport(LEGAL_DIALOG_HANDLE, LEGAL_EVENT_SHOWN);
        } else {
            self->buildHandle1();
            self->onShowDialogHandle1();
        }
    });
}

void Wyx_IOS_Age_Legal::onShowDialogImproveAds(int action) {
    request(LEGAL_DIALOG_IMPROVE, action, m_improve_ads_dialog, &Wyx_IOS_Age_Legal::buildImprove);
}

void Wyx_IOS_Age_Legal::onShowDialogImproveAdsConfirm(int action) {
    request(LEGAL_DIALOG_CONFIRM, action, m_improve_ads_confirm_dialog, &Wyx_IOS_Age_Legal::buildConfirm);
}

// The rules reopen CONFIRM (action 4) after "Yes" in IMPROVE when the region asks for a
// confirmation, so this dialog answers that action as well as a plain opening.
void Wyx_IOS_Age_Legal::onShowDialogImproveAdsConfirm1(int action) {
    request(LEGAL_DIALOG_CONFIRM, action, m_improve_ads_confirm_dialog_1, &Wyx_IOS_Age_Legal::buildConfirm1);
}

void Wyx_IOS_Age_Legal::onShowDialogAdsTypeSelection(int action) {
    request(LEGAL_DIALOG_CHOOSE, action, m_ads_type_selection_dialog, &Wyx_IOS_Age_Legal::buildChoose);
}

void Wyx_IOS_Age_Legal::onShowDialogCustomiseDataCollection(int action) {
    request(LEGAL_DIALOG_CUSTOMISE_DATA, action, m_customise_data_dialog, &Wyx_IOS_Age_Legal::buildCustomise);
}

void Wyx_IOS_Age_Legal::onShowDialogCustomiseDataCollection1(int, int) { m_isInitConsentFlow = false; }

void Wyx_IOS_Age_Legal::onShowSubMenuSupport(int action) {
    // Badge requests only touch the red dot and never open the menu, so they are handled before
    // the ordinary path.
    if (action == LEGAL_ACTION_BADGE_ON || action == LEGAL_ACTION_BADGE_OFF) {
        std::weak_ptr<Wyx_IOS_Age_Legal> weak = std::static_pointer_cast<Wyx_IOS_Age_Legal>(shared_from_this());
        WyxExtension::INTERNAL_WYX_runOnMain([weak, show = action == LEGAL_ACTION_BADGE_ON] {
            auto self = weak.lock();
            // Read when the task runs, not when it was queued, because the menu may have closed in
            // between. The dot changes only while the submenu is the current dialog.
            if (!self || self->m_current_dialog_layout != LEGAL_DIALOG_SUBMENU || !self->m_support_menu_support) return;
            if (auto badge = FindTagged<WyxImageView>(*self->m_support_menu_support->GetView(), kBadgeTag))
                badge->SetHidden(!show);
        });
        if (!m_support_menu_support)
            request(LEGAL_DIALOG_SUBMENU, 0, m_support_menu_support, &Wyx_IOS_Age_Legal::buildSubMenu);
        return;
    }
    // Only SHOWN opens the submenu. Any other action is turned into 0, which request treats as
    // build only.
    request(LEGAL_DIALOG_SUBMENU, action == LEGAL_EVENT_SHOWN ? action : 0, m_support_menu_support,
            &Wyx_IOS_Age_Legal::buildSubMenu);
}

// ---- Layouts ---------------------------------------------------------------------------------

std::shared_ptr<WyxUITextView> Wyx_IOS_Age_Legal::text(const std::string& body, const std::string& link,
                                                       const std::string& style, uint32_t traits, double size,
                                                       double width, double height, const zvp::Color& color,
                                                       int alignment) {
    // shared_from_this needs an owner already held by a shared_ptr, so no text can be made from
    // the constructor.
    auto view = WyxUITextView::create(body, link, style, traits, size, {width, height}, color, shared_from_this());
    view->textAlignment = alignment;
    return view;
}

// Makes a button whose answer is computed at the moment of the tap, for dialogs where the player
// can change controls first. The handler holds the owner weakly, because the owner holds the
// dialog and the dialog holds the button; a strong pointer would keep all of them alive for good.
std::shared_ptr<WyxButton> Wyx_IOS_Age_Legal::answerButtonDynamic(const std::string& title, const std::string& image,
                                                                  std::function<int()> event) {
    std::weak_ptr<Wyx_IOS_Age_Legal> weak = std::static_pointer_cast<Wyx_IOS_Age_Legal>(shared_from_this());
    return WyxButton::create(title, image, zvp::Rect(0, 0, 150, 40), 1, [weak, event] {
        auto self = weak.lock();
        if (!self) return;
        // Read before closing, while the dialog's choices are still as the player left them.
        const int value = event();
        // Closing comes before reporting, so the rules can open the next dialog inside the
        // callback. A second tap after the dialog has gone gets -1 here and is not reported.
        const int closed = self->onCloseCurrentDialog();
        if (closed >= 0) INTERNAL_WYX_dialogHandlerCallback(static_cast<TYPE_LEGAL_DIALOG>(closed), value);
    });
}

// For answers known in advance. It wraps the fixed bits in a function and reuses the dynamic
// button, then replaces the default width of 150.
std::shared_ptr<WyxButton> Wyx_IOS_Age_Legal::answerButton(const std::string& title, const std::string& image,
                                                           double width, int event) {
    auto button = answerButtonDynamic(title, image, [event] { return event; });
    button->SetFrame(zvp::Rect(0, 0, width, 40));
    return button;
}

void Wyx_IOS_Age_Legal::buildHandle() {
    if (m_handle_dialog) return;
    auto vc = WyxViewController::create({400, 320});
    // The dialog is 400 wide, so 200 is its middle; 100 and 300 below are the middles of its left
    // and right halves.
    vc->addView(text(Text(101004), "", kTitle3, 2, 25, 380, 320, wyxui::kBlackColor, kAlignCentre), 200, 0, 0);
    vc->addView(text(WithGameName(101005), "", kBody, 0xF0000000, 12, 380, 320, Grey(0.2f), kAlignCentre), 200, 0, 0);
    vc->addView(text(Text(101008), "", kBody, 0x30000000, 12, 380, 320, Grey(0.2f), kAlignCentre), 200, 0, 0);
    vc->addView(text(Text(100020), kTermsLinkMarker, kCallout, 0x22, 15, 190, 320, kSystemBlue, kAlignCentre), 100, 5,
                1);
    vc->addView(text(Text(100019), kPrivacyLinkMarker, kCallout, 0x22, 15, 190, 320, kSystemBlue, kAlignCentre), 300, 5,
                2);
    // 0x12 is ACCEPT (0x10) with COMPLETED (0x2). This dialog has no refusing button.
    vc->addView(answerButton(Text(101009), kOkImage, 150, 0x12), 200, 5, 3);
    m_handle_dialog = vc;
}

void Wyx_IOS_Age_Legal::buildHandle1() {
    if (m_handle_dialog_1) return;
    auto vc = WyxViewController::create({440, 320});
    vc->addView(text(Text(101004), "", kTitle3, 2, 25, 420, 320, wyxui::kBlackColor, kAlignCentre), 220, 0, 0);
    auto terms = text(Text(101024), "", kBody, 0xF0000000, 12, 420, 320, Grey(0.2f), kAlignJustified);
    vc->addView(terms, 220, 0, 0);
    // Asked for once, while building. A text supplied later does not appear until the dialog is
    // released and built again.
    const std::string specific = INTERNAL_WYX_legalGetSpecificString();
    // An empty string adds no paragraph, so no blank block is left between the terms and the
    // privacy text.
    if (!specific.empty()) {
        auto paragraph = text(specific, "", kBody, 0xF0000000, 12, 420, 320, Grey(0.2f), kAlignJustified);
        vc->addView(paragraph, 220, 0, 0);
        // Done after addView has placed the paragraph, so that its left edge and width match the
        // terms above it even when the texts differ in length.
        AlignTo(*paragraph, *terms);
    }
    auto privacy = text(Text(101026), "", kBody, 0xF0000000, 12, 420, 320, Grey(0.2f), kAlignJustified);
    vc->addView(privacy, 220, 0, 0);
    AlignTo(*privacy, *terms);
    vc->addView(text(Text(100020), kTermsLinkMarker, kCallout, 0x22, 15, 210, 320, kSystemBlue, kAlignCentre), 110, 5,
                1);
    vc->addView(text(Text(100019), kPrivacyLinkMarker, kCallout, 0x22, 15, 210, 320, kSystemBlue, kAlignCentre), 330, 5,
                2);
    vc->addView(answerButton(Text(101028), kOkImage, 150, 0x12), 220, 5, 3);
    m_handle_dialog_1 = vc;
}

void Wyx_IOS_Age_Legal::buildImprove() {
    if (m_improve_ads_dialog) return;
    auto vc = WyxViewController::create({400, 320});
    vc->addView(text(Text(101010), "", kTitle3, 2, 25, 380, 320, wyxui::kBlackColor, kAlignCentre), 200, 0, 0);
    vc->addView(text(WithGameName(101011), "", kBody, 0xF0000000, 12, 380, 320, Grey(0.2f), kAlignJustified), 200, 0,
                0);
    // 0x18 is ACCEPT (0x10) with MOVE_ON (0x8), and 0x28 on the next button is REFUSE (0x20) with
    // MOVE_ON. Neither carries COMPLETED, unlike the button of HANDLE.
    vc->addView(answerButton(Text(101012), kOkImage, 150, 0x18), 300, 5, 1);
    vc->addView(answerButton(Text(101013), kCancelImage, 150, 0x28), 100, 5, 3);
    m_improve_ads_dialog = vc;
}

void Wyx_IOS_Age_Legal::buildConfirm() {
    if (m_improve_ads_confirm_dialog) return;
    auto vc = WyxViewController::create({400, 320});
    vc->addView(text(Text(101010), "", kTitle3, 2, 25, 380, 320, wyxui::kBlackColor, kAlignCentre), 200, 0, 0);
    vc->addView(text(Text(101010), "", kHeadline, 2, 25, 380, 320, wyxui::kBlackColor, kAlignNatural), 200, 0, 0);
    vc->addView(text(Text(101015), "", kBody, 0xF0000000, 12, 380, 320, Grey(0.2f), kAlignJustified), 200, 0, 0);
    // 0x412 is PERSONALISED_ADS, ACCEPT and COMPLETED in one value, so accepting here also makes
    // the advertising choice. The other button sends 0x48, which is BACK (0x40) with MOVE_ON
    // (0x8).
    vc->addView(answerButton(Text(101016), kOkImage, 150, 0x412), 300, 5, 1);
    vc->addView(answerButton(Text(101013), kCancelImage, 150, 0x48), 100, 5, 3);
    m_improve_ads_confirm_dialog = vc;
}

void Wyx_IOS_Age_Legal::buildConfirm1() {
    if (m_improve_ads_confirm_dialog_1) return;
    auto vc = WyxViewController::create({440, 320});
    vc->addView(text(Text(101035), "", kTitle3, 2, 25, 420, 320, wyxui::kBlackColor, kAlignCentre), 220, 0, 0);
    vc->addView(text(Text(101036), "", kBody, 0xF0000000, 12, 420, 320, Grey(0.2f), kAlignJustified), 220, 0, 0);
    std::weak_ptr<Wyx_IOS_Age_Legal> weak = std::static_pointer_cast<Wyx_IOS_Age_Legal>(shared_from_this());
    vc->addView(answerButtonDynamic(Text(101037), kOkImage,
                                    [weak] {
                                        // Adds the current ticks to ACCEPT and COMPLETED. With
                                        // 0x800 and 0x1000 ticked the result is 0x1812; with
                                        // nothing ticked it is 0x12.
                                        auto self = weak.lock();
                                        return (self ? self->m_flag_selected_data_collection : 0) | 0x12;
                                    }),
                330, 5, 1);
    // 0x42 is BACK (0x40) with COMPLETED (0x2), where the older CONFIRM sends BACK with MOVE_ON.
    vc->addView(answerButton(Text(149), kCancelImage, 150, 0x42), 110, 5, 3);
    m_improve_ads_confirm_dialog_1 = vc;
}

void Wyx_IOS_Age_Legal::buildChoose() {
    if (m_ads_type_selection_dialog) return;
    auto vc = WyxViewController::create({400, 320});
    vc->addView(text(Text(101017), "", kTitle3, 2, 25, 380, 320, wyxui::kBlackColor, kAlignCentre), 200, 0, 0);
    vc->addView(text(Text(101018), "", kBody, 0xF0000000, 12, 380, 320, Grey(0.2f), kAlignJustified), 200, 0, 0);
    std::weak_ptr<Wyx_IOS_Age_Legal> weak = std::static_pointer_cast<Wyx_IOS_Age_Legal>(shared_from_this());
    // Both switches share one handler, which tells them apart by address. The cast inside holds
    // because the handler is attached only to switches made here.
    auto makeSwitch = [&] {
        auto sw = std::make_shared<WyxSwitch>(zvp::Rect(0, 0, 180, 320));
        sw->SizeToFit();
        sw->AddTarget(WyxSwitch::kControlEventValueChanged, [weak](wyxui::Button& sender) {
            if (auto self = weak.lock()) self->switchIsChanged(static_cast<WyxSwitch&>(sender));
        });
        return sw;
    };
    auto generic = makeSwitch();
    auto personalised = makeSwitch();
    vc->addView(generic, 100, 5, 1);
    vc->addView(personalised, 300, 5, 2);
    vc->addView(text(Text(101020), "", kSubheadline, 0x22, 12, 180, 320, Grey(0.1f), kAlignNatural), 100, -3, 1);
    vc->addView(text(Text(101021), "", kSubheadline, 0x22, 12, 180, 320, Grey(0.1f), kAlignNatural), 300, -3, 2);
    // The switches and m_select_behavious_ads are set together, so an OK tap without touching
    // anything submits what is shown.
    personalised->setOn(true);
    generic->setOn(false);
    m_select_behavious_ads = true;
    m_choose_ads_type_generic = generic;
    m_choose_ads_type_behavious = personalised;
    vc->addView(answerButtonDynamic(Text(101019), kOkImage,
                                    [weak] {
                                        auto self = weak.lock();
                                        // 0x412 carries PERSONALISED_ADS and 0x212 carries
                                        // GENERIC_ADS (0x200); both add ACCEPT and COMPLETED.
                                        return (self && self->m_select_behavious_ads) ? 0x412 : 0x212;
                                    }),
                300, 5, 1);
    vc->addView(answerButton(Text(149), kCancelImage, 150, 0x48), 100, 5, 3);
    m_ads_type_selection_dialog = vc;
}

void Wyx_IOS_Age_Legal::buildCustomise() {
    if (m_customise_data_dialog) return;
    auto vc = WyxViewController::create({440, 300});
    vc->addView(text(Text(101029), "", kTitle3, 2, 25, 420, 300, wyxui::kBlackColor, kAlignCentre), 220, 0, 0);
    auto intro = text(WithGameName(101030), "", kBody, 0xF0000000, 12, 420, 300, Grey(0.2f), kAlignJustified);
    vc->addView(intro, 220, 0, 0);
    std::weak_ptr<Wyx_IOS_Age_Legal> weak = std::static_pointer_cast<Wyx_IOS_Age_Legal>(shared_from_this());
    // Each tag is the tick bit itself, one of kTickBits. The change handlers and restoreTicks
    // depend on that to get from a control to its flag.
    const struct {
        int id;
        int tag;
    } rows[] = {{101031, 0x800}, {101032, 0x1000}};
    for (const auto& row : rows) {
        auto label = text(Text(row.id), "", kFootnote, 2, 12, 370, 300, Grey(0.05f), kAlignNatural);
        // Half the width plus 10 puts the left edge at 10: a label 370 wide is centred on 195. The
        // frame is then moved to the left edge of the intro so the texts line up.
        vc->addView(label, label->Frame().size.width / 2 + 10, 0, 1);
        zvp::Rect f = label->Frame();
        f.origin.x = intro->Frame().origin.x;
        label->SetFrame(f);
        std::shared_ptr<wyxui::Button> control;
        // Both kinds of control send the same event and get the same tag, so the rest of the
        // dialog does not depend on which one was made.
        if (m_use_check_box) {
            auto box = WyxCheckbox::initWithPoint({0, 0});
            box->AddTarget(WyxSwitch::kControlEventValueChanged, [weak](wyxui::Button& sender) {
                if (auto self = weak.lock()) self->checkBoxIsChanged(static_cast<WyxCheckbox&>(sender));
            });
            control = box;
        } else {
            auto sw = std::make_shared<WyxSwitch>(zvp::Rect(0, 0, 0, 0));
            sw->SizeToFit();
            sw->AddTarget(WyxSwitch::kControlEventValueChanged, [weak](wyxui::Button& sender) {
                if (auto self = weak.lock()) self->tickboxIsChanged(static_cast<WyxSwitch&>(sender));
            });
            control = sw;
        }
        control->SetTag(row.tag);
        // Keeps the control's right edge at 420 whatever its width: a 36 wide check box is centred
        // on 402, a 51 wide switch on 394.5.
        vc->addView(control, 420 - control->Frame().size.width / 2, 3, 2);
    }
    // Has to be set before restoreTicks, which reaches the new controls through this member.
    m_customise_data_dialog = vc;
    restoreTicks();
    vc->addView(answerButtonDynamic(Text(101034), kOkImage,
                                    [weak] {
                                        auto self = weak.lock();
                                        // The ticks are read at the tap, so changes made since the
                                        // opening are included. Ticking just the first row gives
                                        // 0x800 | 0x12 = 0x812, provided 0x2000 was not stored.
                                        return (self ? self->m_flag_selected_data_collection : 0) | 0x12;
                                    }),
                220, 5, 3);
}

void Wyx_IOS_Age_Legal::buildSubMenu() {
    if (m_support_menu_support) return;
    auto vc = WyxViewController::create({480, 340});
    vc->addView(text(Text(664), "", kTitle3, 2, 25, 460, 340, wyxui::kBlackColor, kAlignCentre), 240, 0, 0);
    vc->addView(text(Text(100029), "", kHeadline, 0x8000, 14, 460, 340, Grey(0.2f), kAlignNatural), 240, 0, 0);
    // These buttons open a page and leave the submenu on the screen, whereas the answer buttons
    // below close it and report.
    auto pageButton = [](int id, int kind) {
        return WyxButton::create(Text(id), kOkImage, zvp::Rect(0, 0, 200, 40), 1,
                                 [kind] { INTERNAL_IOS_openLegalPage(kind); });
    };
    vc->addView(pageButton(100019, KAVO_WEBSITES_PRIVACY), 120, 0, 1);
    vc->addView(pageButton(100020, KAVO_WEBSITES_TERM), 360, 0, 2);
    auto ticket = WyxButton::create(Text(100028), kOkImage, zvp::Rect(0, 0, 200, 40), 1, nullptr);
    auto badge = WyxImageView::create("icon_red_dot.png", zvp::Rect(0, 0, 200, 200), 0.1);
    badge->SetCenter({180, 10});
    badge->SetTag(kBadgeTag);
    badge->SetHidden(true);
    // The badge sits inside the ticket button and not directly in the dialog; FindTagged still
    // reaches it because it descends into subviews.
    ticket->AddSubview(badge);
    vc->addView(ticket, 120, 0, 1);
    vc->addView(WyxButton::create(Text(100027), kOkImage, zvp::Rect(0, 0, 200, 40), 1, nullptr), 360, 0, 2);
    // Decided while building. The menu is kept afterwards, so a change in the answer shows up only
    // once the menu has been released and built again.
    if (canChangeAdsBehaviral()) {
        // 0x4012 is REARM (0x4000) with ACCEPT and COMPLETED. REARM is what tells this button's
        // answer apart from the 0x12 of its neighbour.
        vc->addView(answerButton(Text(101029), kOkImage, 200, 0x4012), 120, 0, 1);
        vc->addView(answerButton("License", kOkImage, 200, 0x12), 360, 0, 2);
    } else {
        vc->addView(answerButton("License", kOkImage, 200, 0x12), 240, 0, 0);
    }
    const zvp::Color versionColour{0.1f, 0.1f, 0.5f, 1};
    vc->addView(text(getVersionName(), "", kFootnote, 0x20, 14, 160, 340, versionColour, kAlignNatural), 80, 0, 1);
    vc->addView(text(getVersionCode(), "", kFootnote, 0x20, 14, 160, 340, versionColour, kAlignNatural), 400, 0, 3);
    m_support_menu_support = vc;
}

// ---- Controls ------------------------------------------------------------------------------

void Wyx_IOS_Age_Legal::switchIsChanged(WyxSwitch& sender) {
    // Reduces both switches to one answer and writes it back to both, so exactly one is on.
    // Turning generic on reads true, is inverted to false, and leaves personalised off; turning
    // generic off selects personalised again.
    bool personalised = sender.isOn();
    if (&sender == m_choose_ads_type_generic.get()) personalised = !personalised;
    m_select_behavious_ads = personalised;
    if (m_choose_ads_type_behavious) m_choose_ads_type_behavious->setOn(personalised);
    if (m_choose_ads_type_generic) m_choose_ads_type_generic->setOn(!personalised);
}

void Wyx_IOS_Age_Legal::tickboxIsChanged(WyxSwitch& sender) {
    // The tag names the bit to set or clear, and the other bits stay as they were. A tag outside
    // kTickBits changes nothing.
    for (int bit : kTickBits)
        if (sender.Tag() == bit) {
            if (sender.isOn())
                m_flag_selected_data_collection |= bit;
            else
                m_flag_selected_data_collection &= ~bit;
        }
}

void Wyx_IOS_Age_Legal::checkBoxIsChanged(WyxCheckbox& sender) {
    // The check box counterpart of tickboxIsChanged, with the same rule that the tag is the bit.
    for (int bit : kTickBits)
        if (sender.Tag() == bit) {
            if (sender.checked())
                m_flag_selected_data_collection |= bit;
            else
                m_flag_selected_data_collection &= ~bit;
        }
}

// The two markers stand for pages whose address is looked up at the tap. Returning false says the
// link has been dealt with; for any other link true leaves it to the text view.
bool Wyx_IOS_Age_Legal::textViewShouldInteractWithURL(const std::string& url) {
    if (url == kPrivacyLinkMarker) {
        INTERNAL_IOS_openLegalPage(KAVO_WEBSITES_PRIVACY);
        return false;
    }
    if (url == kTermsLinkMarker) {
        INTERNAL_IOS_openLegalPage(KAVO_WEBSITES_TERM);
        return false;
    }
    return true;
}

// ---- IAB TCF -------------------------------------------------------------------------------

bool Wyx_IOS_Age_Legal::hasAttribute(const std::string& text, size_t index) {
    // Purposes are numbered from 1, so purpose 3 is the character at index 2: in "1101" purpose 2
    // is granted and purpose 3 is not. A number beyond the end of the string counts as not
    // granted.
    return index >= 1 && text.size() >= index && text[index - 1] == '1';
}

bool Wyx_IOS_Age_Legal::hasConsentForPurposes(const std::vector<int>& purposes, const std::string& purposeConsent,
                                              bool hasVendorConsent) {
    // One missing purpose is enough to fail. Vendor consent is needed on top, and it alone decides
    // when the list is empty.
    for (int p : purposes)
        if (!hasAttribute(purposeConsent, static_cast<size_t>(p))) return false;
    return hasVendorConsent;
}

bool Wyx_IOS_Age_Legal::hasConsentOrLegitimateInterestForPurposes(const std::vector<int>& purposes,
                                                                  const std::string& purposeConsent,
                                                                  const std::string& purposeLI, bool hasVendorConsent,
                                                                  bool hasVendorLI) {
    // Each purpose is judged by itself, so one may rest on consent and the next on legitimate
    // interest. Either basis counts only together with the vendor's own flag for it.
    for (int p : purposes) {
        const size_t i = static_cast<size_t>(p);
        const bool li = hasVendorLI && hasAttribute(purposeLI, i);
        const bool consent = hasVendorConsent && hasAttribute(purposeConsent, i);
        if (!li && !consent) return false;
    }
    return true;
}

bool Wyx_IOS_Age_Legal::canShowPersonalizedAds() {
    const std::string purposeConsent = zvp::UserDefaults::StringForKey("IABTCF_PurposeConsents").value_or("");
    const std::string purposeLI = zvp::UserDefaults::StringForKey("IABTCF_PurposeLegitimateInterests").value_or("");
    const auto additional = zvp::UserDefaults::StringForKey("IABTCF_AddtlConsent");
    // Absent or empty strings are taken as no permission, so the answer is false until a consent
    // tool has written all three.
    if (!additional || purposeConsent.empty() || purposeLI.empty()) return false;
    const std::vector<std::string> parts = splitString(*additional, "~");
    // The additional-consent string starts with its version, then "~", then the vendor ids. From
    // "2~41.2878" the parts are "2" and "41.2878"; an unknown version or a missing list gives
    // false.
    if (parts.size() < 2 || (parts[0] != "2" && parts[0] != "1")) return false;
    // Vendor ids are whole numbers in a dotted list: a substring test would take 12878 or
    // 28781 for our vendor.
    bool vendorConsent = false;
    for (const std::string& id : splitString(parts[1], "."))
        if (id == "2878") vendorConsent = true;
    // Purposes 1, 3 and 4 accept nothing but consent, and the vendor has to be in the list too.
    if (!hasConsentForPurposes({1, 3, 4}, purposeConsent, vendorConsent)) return false;
    // The last argument is always true, so for 2, 7, 9 and 10 the purpose's legitimate-interest
    // bit is enough by itself.
    return hasConsentOrLegitimateInterestForPurposes({2, 7, 9, 10}, purposeConsent, purposeLI, vendorConsent, true);
}

// All or nothing: 0x3800 is the sum of the three tick bits 0x800, 0x1000 and 0x2000. It overwrites
// whatever ticks were set before.
void Wyx_IOS_Age_Legal::onConsentCheck() { m_flag_selected_data_collection = canShowPersonalizedAds() ? 0x3800 : 0; }

// ---- Entry points of the rules ---------------------------------------------------------------

namespace WyxExtension::Legal {

// Creates the owner on first use, including when the first call only wants to clear it.
std::shared_ptr<Wyx_IOS_Age_Legal> IOS_getAgeLegal() {
    if (!__wyx_ios_age_legal) __wyx_ios_age_legal = std::make_shared<Wyx_IOS_Age_Legal>();
    return __wyx_ios_age_legal;
}

void INTERNAL_IOS_resetAgeLegal() {
    // Views on the screen have to come down first, because after the reset no one holds the
    // references needed to remove them.
    if (__wyx_ios_age_legal) __wyx_ios_age_legal->clearAll();
    __wyx_ios_age_legal.reset();
}

void INTERNAL_IOS_openLegalPage(int kind) {
    const std::string url = getKavoWebsite(static_cast<KAVO_WEBSITES>(kind));
    // Checked before the opener sees it, so a link that fails the test is logged and dropped, and
    // the player stays in the dialog.
    if (!INTERNAL_isSecureWebLink(url)) {
        INTERNAL_WYX_logError("[IOS LEGAL AGE] refused to open a link that is not https with a host");
        return;
    }
    showURL(url.c_str());
}

void IOS_AgeLegal_showDialog(int dialog, int action) { IOS_getAgeLegal()->onShowLegalDialog(dialog, action); }

void IOS_AgeLegal_clearValue() {
    IOS_getAgeLegal()->clearAll();
    Ads::IOS_clearAdsValue();
}

void IOS_AgeLegal_setBehaviousAds(bool personalised) { Ads::__iOS_callfunc_setConsent(personalised); }
void IOS_AgeLegal_markAsRegionAds(int region) { Ads::__iOS_callfunc_setRegionAds(region); }
int IOS_AgeLegal_getTestURLType() { return 0; }
void INTERNAL_IOS_AgeLegal_callBackState(TYPE_STATE_LEGAL, TYPE_STATE_RESULT_LEGAL) {}

} // namespace WyxExtension::Legal

namespace WyxExtension::Age {
void IOS_AgeLegal_modifyUserAge(int) {}
} // namespace WyxExtension::Age

// Returns the moment that many calendar years ago in UTC, with the time of day kept. Subtracting a
// fixed number of seconds instead would drift by the leap days in between.
time_t NSDate_yearsAgo(unsigned years) {
    const time_t now = static_cast<time_t>(std::floor(zvp::HostClock::UnixTime()));
    std::tm parts{};
    gmtime_r(&now, &parts);
    parts.tm_year -= static_cast<int>(years);
    // The calendar keeps the month: 29 February in a year without one is the 28th, not the
    // 1st of March that normalising the date would give.
    const int year = parts.tm_year + 1900;
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // One year before 29 February 2024 becomes 28 February 2023, while four years before stays on
    // the 29th, since 2020 has that day.
    if (parts.tm_mon == 1 && parts.tm_mday == 29 && !leap) { parts.tm_mday = 28; }
    // timegm reads the parts as UTC, matching gmtime_r above. mktime would take them as local time
    // and shift the result by the zone offset.
    return timegm(&parts);
}
