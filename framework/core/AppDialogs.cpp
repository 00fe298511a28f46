// System alerts with a registry that lets a new alert replace the one on screen and brings
// the replaced one back once the new one is answered; the toast; web links.
#include <algorithm>

#include "framework/core/App.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/core/WyxUIKit.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ProgressOverlay.h"

namespace WyxExtension {

std::list<App::wyx_dialog_system*> App::__wyx_internal_list_system_dialog_visible;
std::list<App::wyx_dialog_system*> App::__wyx_internal_list_trash_dialog;
std::list<App::wyx_dialog_system*> App::__wyx_ios_temp_ls_dialog_visible;

// ---- Records --------------------------------------------------------------------------

App::wyx_dialog_system* App::wyx_dialog_system::create(void* owner, const DialogCallback& callback, int kind) {
    auto* record = new wyx_dialog_system();
    record->owner = owner;
    record->resultCallback = callback;
    record->kind = kind;
    return record;
}

void App::wyx_dialog_system::setInfoDialog(const std::string& t, const std::string& m, const std::string& b1,
                                           const std::string& b2) {
    title = t;
    message = m;
    firstButton = b1;
    secondButton = b2;
}

App::wyx_dialog_system* App::wyx_dialog_system::clone() const {
    auto* copy = create(owner, resultCallback, kind);
    copy->setInfoDialog(title, message, firstButton, secondButton);
    return copy;
}

void App::wyx_dialog_system::callback(int button) {
    if (resultCallback) resultCallback(button);
    INTERNAL_WYX_onVisibleSystemDialog(this, false);
}

void App::wyx_dialog_system::onShowDialog() {
    showSystemDialog(title, message, firstButton, secondButton, resultCallback, kind, 0);
}

bool App::INTERNAL_WYX_onVisibleSystemDialog(wyx_dialog_system* record, bool visible) {
    auto& shown = __wyx_internal_list_system_dialog_visible;
    if (visible) {
        shown.push_back(record);
        return true;
    }
    auto it = std::find(shown.begin(), shown.end(), record);
    if (it != shown.end()) {
        __wyx_internal_list_trash_dialog.push_back(record);
        shown.erase(it);
    }
    return true;
}

App::wyx_dialog_system* App::INTERNAL_WYX_getDialogByObject(void* owner,
                                                            const std::function<bool(void*, void*)>& match) {
    for (wyx_dialog_system* record : __wyx_internal_list_system_dialog_visible) {
        if (match ? match(owner, record->owner) : record->owner == owner) return record;
    }
    return nullptr;
}

void App::INTERNAL_WYX_emptyDialogTrash() {
    std::list<wyx_dialog_system*> trash;
    trash.swap(__wyx_internal_list_trash_dialog);
    for (wyx_dialog_system* record : trash) delete record;
}

// ---- Alerts ---------------------------------------------------------------------------

namespace {
// The text of the button an alert gets when the caller gave none.
constexpr const char* kDismissButtonText = "OK";

void ShowNextPending() {
    auto& pending = App::__wyx_ios_temp_ls_dialog_visible;
    if (pending.empty()) return;
    App::wyx_dialog_system* next = pending.front();
    pending.pop_front();
    next->onShowDialog();
    delete next;
}

// A button of an alert was pressed: the caller hears the button, the record leaves the
// screen, and the alert this one replaced (if any) is asked for again.
void OnButton(const std::shared_ptr<zvp::AlertController>& controller, int button) {
    if (App::wyx_dialog_system* record = App::INTERNAL_WYX_getDialogByObject(controller.get(), nullptr))
        record->callback(button);
    ShowNextPending();
    // The update tick that would free answered records has no caller in this system.
    App::INTERNAL_WYX_emptyDialogTrash();
}

void AddButton(const std::shared_ptr<zvp::AlertController>& alert, const std::string& text,
               zvp::AlertAction::Style style, int button) {
    // The pressed action finds its alert through the alert-action category, which holds it
    // weakly: the alert holds its actions.
    auto action =
        std::make_shared<zvp::AlertAction>(text, style, [button](const std::shared_ptr<zvp::AlertAction>& pressed) {
            OnButton(pressed ? getAlertController(*pressed) : nullptr, button);
        });
    addAlertController(*action, alert);
    alert->AddAction(action);
}

std::shared_ptr<zvp::AlertController> BuildAlert(const std::string& title, const std::string& message,
                                                 const std::string& firstButton, const std::string& secondButton,
                                                 const App::DialogCallback& callback, int kind,
                                                 App::wyx_dialog_system** recordOut) {
    auto alert = std::make_shared<zvp::AlertController>(title, message, zvp::AlertController::Alert);
    App::wyx_dialog_system* record = recordOut ? App::wyx_dialog_system::create(alert.get(), callback, kind) : nullptr;
    if (!firstButton.empty()) AddButton(alert, firstButton, zvp::AlertAction::Default, 0);
    if (!secondButton.empty()) AddButton(alert, secondButton, zvp::AlertAction::Cancel, 1);
    // An alert without a button could never be closed and would hold the game for good.
    if (firstButton.empty() && secondButton.empty()) AddButton(alert, kDismissButtonText, zvp::AlertAction::Default, 0);
    if (record) record->setInfoDialog(title, message, firstButton, secondButton);
    if (recordOut) *recordOut = record;
    return alert;
}

void PresentRegistered(const std::shared_ptr<zvp::ViewController>& top,
                       const std::shared_ptr<zvp::AlertController>& alert, App::wyx_dialog_system* record) {
    App::INTERNAL_WYX_onVisibleSystemDialog(record, true);
    if (top && top->PresentViewController(alert, true, nullptr)) return;
    // Nothing to present on, or the top controller already presents something else: the
    // alert never appears, so its record must not wait in the visible list for a press
    // that cannot come.
    INTERNAL_WYX_logError("System dialog \"%s\" could not be presented", record->title.c_str());
    auto& shown = App::__wyx_internal_list_system_dialog_visible;
    shown.erase(std::find(shown.begin(), shown.end(), record));
    delete record;
}

struct DialogRequest {
    std::string title, message, firstButton, secondButton;
    App::DialogCallback callback;
    int kind;
};

void PerformRequest(const DialogRequest& req) {
    App::INTERNAL_WYX_emptyDialogTrash();
    std::shared_ptr<zvp::ViewController> top = App::INTERNAL_IOS_getTopViewController();
    std::shared_ptr<zvp::ViewController> presented = top ? top->PresentedViewController() : nullptr;

    if (auto shownAlert = std::dynamic_pointer_cast<zvp::AlertController>(presented)) {
        if (App::wyx_dialog_system* replaced = App::INTERNAL_WYX_getDialogByObject(shownAlert.get(), nullptr)) {
            App::INTERNAL_WYX_onVisibleSystemDialog(replaced, false);
            auto& pending = App::__wyx_ios_temp_ls_dialog_visible;
            if (replaced->kind != req.kind) {
                for (auto it = pending.begin(); it != pending.end();) {
                    if ((*it)->kind == req.kind) {
                        INTERNAL_WYX_log(
                            "System dialog \"%s\" of kind %d dropped from the waiting list: "
                            "its answer will not come",
                            (*it)->title.c_str(), (*it)->kind);
                        delete *it;
                        it = pending.erase(it);
                    } else {
                        ++it;
                    }
                }
                pending.push_back(replaced->clone());
            } else {
                // A new alert of the same kind takes the old one's place for good.
                INTERNAL_WYX_log("System dialog \"%s\" of kind %d replaced by \"%s\": its answer will not come",
                                 replaced->title.c_str(), replaced->kind, req.title.c_str());
            }
        }
        std::weak_ptr<zvp::ViewController> weakTop = top;
        shownAlert->DismissViewController(false, [req, weakTop] {
            App::wyx_dialog_system* record = nullptr;
            auto alert =
                BuildAlert(req.title, req.message, req.firstButton, req.secondButton, req.callback, req.kind, &record);
            PresentRegistered(weakTop.lock(), alert, record);
        });
        App::INTERNAL_WYX_emptyDialogTrash();
        return;
    }

    if (!req.firstButton.empty() || !req.secondButton.empty()) {
        App::wyx_dialog_system* record = nullptr;
        auto alert =
            BuildAlert(req.title, req.message, req.firstButton, req.secondButton, req.callback, req.kind, &record);
        PresentRegistered(top, alert, record);
        return;
    }

    // No alert on screen and no button text: a plain alert that nobody registers; its
    // callback is not called.
    auto alert = BuildAlert(req.title, req.message, "", "", nullptr, req.kind, nullptr);
    if (!top || !top->PresentViewController(alert, true, nullptr))
        INTERNAL_WYX_logError("System dialog \"%s\" could not be presented", req.title.c_str());
}
} // namespace

App::wyx_dialog_system* INTERNAL_IOS_createAlertView(const std::string& title, const std::string& message,
                                                     const std::string& firstButton, const std::string& secondButton,
                                                     const App::DialogCallback& callback, int kind) {
    App::wyx_dialog_system* record = nullptr;
    auto alert = BuildAlert(title, message, firstButton, secondButton, callback, kind, &record);
    // The record does not own its alert. The alert is handed back autoreleased, as the
    // platform does: it lives until the main queue's next turn, so the caller can present
    // record->owner (and the presenter then keeps it). Dropped at once, the record's owner
    // would point at freed memory.
    WyxExtension::INTERNAL_WYX_runOnMain([alert] {});
    return record;
}

void IOS_showDialogWithParam(const std::string& title, const std::string& message, const std::string& firstButton,
                             const std::string& secondButton, const App::DialogCallback& callback, int kind,
                             int /*extraOption: not read*/) {
    DialogRequest req{title, message, firstButton, secondButton, callback, kind};
    WyxExtension::INTERNAL_WYX_runOnMain([req = std::move(req)] { PerformRequest(req); });
}

// ---- Toast and links ------------------------------------------------------------------

void IOS_showToast(const std::string& text, float delaySeconds, float durationSeconds) {
    WyxExtension::INTERNAL_WYX_runOnMainAfter(delaySeconds > 0 ? delaySeconds : 0, [text, durationSeconds] {
        std::shared_ptr<zvp::View> root = App::INTERNAL_IOS_getRootView();
        if (!root) return;
        auto hud = zvp::ProgressOverlay::ShowAddedTo(root, true);
        hud->mode = zvp::ProgressOverlay::Mode::Text;
        hud->animationType = zvp::ProgressOverlay::Animation::Fade;
        hud->detailText = text;
        hud->SetUserInteractionEnabled(false);
        hud->offset = {0, 100};
        hud->removeFromSuperViewOnHide = true;
        hud->HideAfterDelay(true, durationSeconds);
    });
}

void IOS_showURL(const char* url) {
    const std::string text = url ? url : "";
    INTERNAL_WYX_openURL(text, [text](bool success) {
        if (!success) zvp::SystemLog(("Failed to open URL: " + text).c_str());
    });
}

} // namespace WyxExtension
