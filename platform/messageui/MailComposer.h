#pragma once
// The mail composer of the MessageUI stand-in. Nothing is ever sent: a composer records the
// message it was given (recipients, subject, body, attachments), and the answer the user
// would give (sent, saved, cancelled, failed) is chosen by the host or a test, either per
// composer through Finish or for every composer through an automatic answer given when the
// composer appears. Finished messages are kept in a process-wide record.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.h"

namespace zvp {

enum class MailComposeResult : int { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

struct MailAttachment {
    std::vector<uint8_t> data;
    std::string mimeType;
    std::string fileName;
};

struct MailMessage {
    std::vector<std::string> toRecipients;
    std::vector<std::string> ccRecipients;
    std::vector<std::string> bccRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MailAttachment> attachments;
};

class MailComposeViewController;

class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    // An empty error text means no error.
    virtual void MailComposeControllerDidFinish(MailComposeViewController& controller, MailComposeResult result,
                                                const std::string& error) = 0;
};

class MailComposeViewController : public ViewController {
public:
    MailComposeViewController() = default;

    // Whether a mail account is set up on the device (the host's choice; off by default,
    // as on a desktop with no account known to us).
    static bool CanSendMail();
    static void SetCanSendMail(bool can);

    // A result every composer gives by itself once it has appeared (queued on the main
    // queue), or none: then it waits for Finish.
    static void SetAutomaticResult(std::optional<MailComposeResult> result);

    void SetMailComposeDelegate(const std::shared_ptr<MailComposeViewControllerDelegate>& delegate) {
        delegate_ = delegate;
    }
    std::shared_ptr<MailComposeViewControllerDelegate> MailComposeDelegate() const { return delegate_.lock(); }

    void SetToRecipients(std::vector<std::string> r) { message_.toRecipients = std::move(r); }
    void SetCcRecipients(std::vector<std::string> r) { message_.ccRecipients = std::move(r); }
    void SetBccRecipients(std::vector<std::string> r) { message_.bccRecipients = std::move(r); }
    void SetSubject(std::string s) { message_.subject = std::move(s); }
    void SetMessageBody(std::string body, bool isHTML) {
        message_.body = std::move(body);
        message_.bodyIsHTML = isHTML;
    }
    void AddAttachmentData(std::vector<uint8_t> data, std::string mimeType, std::string fileName) {
        message_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    }
    const MailMessage& Message() const { return message_; }

    // The user ends the composer with this result: the message and result are recorded and
    // the delegate is told. A composer finishes once; later calls answer false.
    bool Finish(MailComposeResult result, const std::string& error = std::string());
    bool IsFinished() const { return finished_; }

    void ViewDidAppear(bool animated) override;

    struct Record {
        MailMessage message;
        MailComposeResult result;
        std::string error;
    };
    static std::vector<Record> FinishedMessages();
    // Back to load time (tests).
    static void Reset();

private:
    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    MailMessage message_;
    bool finished_ = false;
};

// Whether an application that handles "mailto:" links is installed (the host's choice; on
// by default). The link itself is opened through the application's URL opening.
class MailLinkHandler {
public:
    static bool IsInstalled();
    static void SetInstalled(bool installed);
};

} // namespace zvp
