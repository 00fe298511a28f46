/*
 * Ends mail composers against one process-wide state that a mutex guards. Finish records the
 * message and then tells the delegate; ViewDidAppear queues that same Finish on the main queue
 * when an automatic result is set. The result is read as the composer appears, so it has to be set
 * before then.
 */
#include "platform/messageui/MailComposer.h"

#include <mutex>

#include "platform/dispatch/MainQueue.h"

namespace zvp {

namespace {
struct MailState {
    std::mutex lock;
    bool canSend = false;
    bool linkHandler = true;
    std::optional<MailComposeResult> automatic;
    std::vector<MailComposeViewController::Record> finished;
};
MailState& MailStore() {
    static MailState s;
    return s;
}
} // namespace

bool MailComposeViewController::CanSendMail() {
    std::lock_guard<std::mutex> g(MailStore().lock);
    return MailStore().canSend;
}
void MailComposeViewController::SetCanSendMail(bool can) {
    std::lock_guard<std::mutex> g(MailStore().lock);
    MailStore().canSend = can;
}
void MailComposeViewController::SetAutomaticResult(std::optional<MailComposeResult> result) {
    std::lock_guard<std::mutex> g(MailStore().lock);
    MailStore().automatic = result;
}

bool MailComposeViewController::Finish(MailComposeResult result, const std::string& error) {
    if (finished_) return false;
    // Set before the delegate runs, so a Finish made from inside the delegate returns false and
    // records nothing more.
    finished_ = true;
    {
        std::lock_guard<std::mutex> g(MailStore().lock);
        MailStore().finished.push_back({message_, result, error});
    }
    // The delegate may dismiss and drop this controller; keep it alive for the call.
    auto self = SharedAs<MailComposeViewController>();
    // The store's lock is released by now, so the delegate may call FinishedMessages or the
    // setters, which take the same non-recursive mutex.
    if (auto d = delegate_.lock()) d->MailComposeControllerDidFinish(*this, result, error);
    return true;
}

void MailComposeViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    std::optional<MailComposeResult> automatic;
    {
        std::lock_guard<std::mutex> g(MailStore().lock);
        automatic = MailStore().automatic;
    }
    if (!automatic) return;
    // A weak pointer keeps the queued task from prolonging the composer's life; if it has gone by
    // then, nothing is recorded.
    std::weak_ptr<MailComposeViewController> weak = SharedAs<MailComposeViewController>();
    const MailComposeResult result = *automatic;
    MainQueue::Async([weak, result] {
        if (auto vc = weak.lock()) vc->Finish(result);
    });
}

std::vector<MailComposeViewController::Record> MailComposeViewController::FinishedMessages() {
    std::lock_guard<std::mutex> g(MailStore().lock);
    return MailStore().finished;
}

void MailComposeViewController::Reset() {
    std::lock_guard<std::mutex> g(MailStore().lock);
    MailStore().canSend = false;
    MailStore().linkHandler = true;
    MailStore().automatic.reset();
    MailStore().finished.clear();
}

bool MailLinkHandler::IsInstalled() {
    std::lock_guard<std::mutex> g(MailStore().lock);
    return MailStore().linkHandler;
}
void MailLinkHandler::SetInstalled(bool installed) {
    std::lock_guard<std::mutex> g(MailStore().lock);
    MailStore().linkHandler = installed;
}

} // namespace zvp
