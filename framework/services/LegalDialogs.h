#pragma once
// The platform half of the consent and legal rules: the six dialogs built from the view
// kit, the check box and switch they use, the IAB TCF consent values a consent-management
// platform leaves in the user defaults, and the age date helper. Every request becomes
// blocks on the main queue; every answer button closes its dialog and reports its event
// to the rules.
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/WyxUIKit.h"

// The platform's on/off switch; the UIKit stand-in has plain views only.
class WyxSwitch : public wyxui::Button {
public:
    static constexpr unsigned kControlEventValueChanged = 1u << 12;
    explicit WyxSwitch(const zvp::Rect& frame) : wyxui::Button(frame) {}
    bool isOn() const { return on_; }
    void setOn(bool on) { on_ = on; }
    void SizeToFit() override;
    // A player's flick: the value turns over and the value-changed actions run.
    void toggle();

private:
    bool on_ = false;
};

class WyxCheckbox : public wyxui::Button {
public:
    explicit WyxCheckbox(const zvp::Rect& frame) : wyxui::Button(frame) {}
    static std::shared_ptr<WyxCheckbox> initWithPoint(zvp::Point centre);
    void awakeFromNib();
    // No rasteriser backs the stand-in: drawing names the picture it shows.
    void drawRect();
    bool beginTrackingWithTouch();
    void setChecked(bool checked);
    void setDisabled(bool disabled);
    bool checked() const { return checked_; }
    bool disabled() const { return disabled_; }
    const std::string& drawnImage() const { return drawnImage_; }
    // Full path of that picture in the bundle, empty when the bundle lacks it.
    const std::string& drawnPath() const { return drawnPath_; }

private:
    bool checked_ = false;
    bool disabled_ = false;
    std::string drawnImage_;
    std::string drawnPath_;
};

class Wyx_IOS_Age_Legal : public zvp::Object {
public:
    Wyx_IOS_Age_Legal() { initValue(); }
    void initValue();

    void onShowLegalDialog(int dialog, int action);
    int onOpenDialog(int dialog);
    int onCloseCurrentDialog();
    void clearAll();

    bool canShowPersonalizedAds();
    void onConsentCheck();
    static bool hasConsentForPurposes(const std::vector<int>& purposes, const std::string& purposeConsent,
                                      bool hasVendorConsent);
    static bool hasConsentOrLegitimateInterestForPurposes(const std::vector<int>& purposes,
                                                          const std::string& purposeConsent,
                                                          const std::string& purposeLI, bool hasVendorConsent,
                                                          bool hasVendorLI);
    static bool hasAttribute(const std::string& text, size_t index);

    void switchIsChanged(WyxSwitch& sender);
    void tickboxIsChanged(WyxSwitch& sender);
    void checkBoxIsChanged(WyxCheckbox& sender);
    // The text views' link taps: false when the tap was handled here.
    bool textViewShouldInteractWithURL(const std::string& url);

    // The controller of a dialog on screen or built, by its number (flow 2 where it applies).
    std::shared_ptr<WyxViewController> controllerFor(int dialog, bool forClosing) const;

    std::shared_ptr<WyxViewController> m_handle_dialog;
    std::shared_ptr<WyxViewController> m_handle_dialog_1;
    std::shared_ptr<WyxViewController> m_improve_ads_dialog;
    std::shared_ptr<WyxViewController> m_improve_ads_confirm_dialog;
    std::shared_ptr<WyxViewController> m_improve_ads_confirm_dialog_1;
    std::shared_ptr<WyxViewController> m_ads_type_selection_dialog;
    std::shared_ptr<WyxViewController> m_customise_data_dialog;
    std::shared_ptr<WyxViewController> m_support_menu_support;
    std::shared_ptr<WyxSwitch> m_choose_ads_type_generic;
    std::shared_ptr<WyxSwitch> m_choose_ads_type_behavious;
    int m_current_dialog_layout = -1;
    bool m_select_behavious_ads = false;
    bool m_use_check_box = true;
    int m_flag_selected_data_collection = 0;
    bool m_isInitConsentFlow = true;

private:
    void onShowDialogHandle();
    void onShowDialogHandle1();
    void onShowDialogImproveAds(int action);
    void onShowDialogImproveAdsConfirm(int action);
    void onShowDialogImproveAdsConfirm1(int action);
    void onShowDialogAdsTypeSelection(int action);
    void onShowDialogCustomiseDataCollection(int action);
    void onShowDialogCustomiseDataCollection1(int kind, int action);
    void onShowSubMenuSupport(int action);

    void buildHandle();
    void buildHandle1();
    void buildImprove();
    void buildConfirm();
    void buildConfirm1();
    void buildChoose();
    void buildCustomise();
    void buildSubMenu();

    // Opens the dialog and reports the event when it opened.
    void openAndReport(int dialog, int event);
    void request(int dialog, int action, std::shared_ptr<WyxViewController>& controller,
                 void (Wyx_IOS_Age_Legal::*build)());
    std::shared_ptr<WyxButton> answerButton(const std::string& title, const std::string& image, double width,
                                            int event);
    std::shared_ptr<WyxButton> answerButtonDynamic(const std::string& title, const std::string& image,
                                                   std::function<int()> event);
    void restoreTicks();
    std::shared_ptr<WyxUITextView> text(const std::string& body, const std::string& link, const std::string& style,
                                        uint32_t traits, double size, double width, double height,
                                        const zvp::Color& color, int alignment);
};

namespace WyxExtension::Legal {

// The two private link markers of the terms and privacy texts; they never leave the device.
inline constexpr const char* kTermsLinkMarker = "https://legal-marker.invalid/terms-of-use";
inline constexpr const char* kPrivacyLinkMarker = "https://legal-marker.invalid/privacy-policy";

std::shared_ptr<Wyx_IOS_Age_Legal> IOS_getAgeLegal();
#ifdef WYX_FRAMEWORK_PRIVATE
// Forgets the instance (tests).
void INTERNAL_IOS_resetAgeLegal();
// Opens the terms (0) or privacy (1) page, when its link is a secure web link.
void INTERNAL_IOS_openLegalPage(int kind);
#endif

} // namespace WyxExtension::Legal

// NSDate(Estimate): the time n years before now in the Gregorian calendar.
time_t NSDate_yearsAgo(unsigned years);
