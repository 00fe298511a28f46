// The MessageUI and CoreLocation stand-ins: the composer records its message and answers as
// chosen; the location manager's status, request answer and delegate notices.
#include <gtest/gtest.h>

#include "platform/corelocation/LocationManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/messageui/MailComposer.h"

namespace {

class Recorder : public zvp::MailComposeViewControllerDelegate, public zvp::LocationManagerDelegate {
public:
    void MailComposeControllerDidFinish(zvp::MailComposeViewController&, zvp::MailComposeResult result,
                                        const std::string& error) override {
        results.push_back(result);
        errors.push_back(error);
    }
    void LocationManagerDidChangeAuthorizationStatus(zvp::LocationManager&, zvp::AuthorizationStatus s) override {
        statuses.push_back(s);
    }
    std::vector<zvp::MailComposeResult> results;
    std::vector<std::string> errors;
    std::vector<zvp::AuthorizationStatus> statuses;
};

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvp::MainQueue::Reset();
        zvp::MainQueue::BindMainThread();
        zvp::MailComposeViewController::Reset();
        zvp::LocationManager::Reset();
    }
    void TearDown() override {
        zvp::MailComposeViewController::Reset();
        zvp::LocationManager::Reset();
        zvp::MainQueue::Reset();
    }
};

TEST_F(StandInTest, ComposerRecordsTheWholeMessageAndFinishesOnce) {
    EXPECT_FALSE(zvp::MailComposeViewController::CanSendMail());
    EXPECT_TRUE(zvp::MailLinkHandler::IsInstalled());
    auto recorder = std::make_shared<Recorder>();
    auto composer = std::make_shared<zvp::MailComposeViewController>();
    composer->SetMailComposeDelegate(recorder);
    composer->SetToRecipients({"a@b.c"});
    composer->SetCcRecipients({"cc@b.c"});
    composer->SetSubject("Hi");
    composer->SetMessageBody("<b>x</b>", true);
    composer->AddAttachmentData({1, 2, 3}, "image/png", "shot.png");
    // The delegate's results are checked below with no Drain in between, so Finish has to tell it
    // before returning. The second call returns false and leaves one result, Saved, and one
    // record.
    EXPECT_TRUE(composer->Finish(zvp::MailComposeResult::Saved));
    EXPECT_FALSE(composer->Finish(zvp::MailComposeResult::Sent));
    EXPECT_EQ(recorder->results, std::vector<zvp::MailComposeResult>{zvp::MailComposeResult::Saved});
    auto records = zvp::MailComposeViewController::FinishedMessages();
    // Fatal on purpose: records[0] is read next and would be out of bounds if nothing had been
    // recorded.
    ASSERT_EQ(records.size(), 1u);
    const auto& m = records[0].message;
    EXPECT_EQ(m.toRecipients, std::vector<std::string>{"a@b.c"});
    EXPECT_EQ(m.ccRecipients, std::vector<std::string>{"cc@b.c"});
    EXPECT_EQ(m.subject, "Hi");
    EXPECT_TRUE(m.bodyIsHTML);
    ASSERT_EQ(m.attachments.size(), 1u);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments; the
    // one-element lists above need none.
    EXPECT_EQ(m.attachments[0].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(m.attachments[0].fileName, "shot.png");
}

TEST_F(StandInTest, AnAutomaticResultAnswersAfterAppearingAndSurvivesAGoneComposer) {
    zvp::MailComposeViewController::SetAutomaticResult(zvp::MailComposeResult::Cancelled);
    auto recorder = std::make_shared<Recorder>();
    auto composer = std::make_shared<zvp::MailComposeViewController>();
    composer->SetMailComposeDelegate(recorder);
    // Appearing only queues the chosen answer. The recorder is still empty here and hears
    // Cancelled during the Drain.
    composer->ViewDidAppear(false);
    EXPECT_TRUE(recorder->results.empty());
    zvp::MainQueue::Drain();
    EXPECT_EQ(recorder->results, std::vector<zvp::MailComposeResult>{zvp::MailComposeResult::Cancelled});

    auto gone = std::make_shared<zvp::MailComposeViewController>();
    gone->ViewDidAppear(false);
    // This drops the last reference while the answer is still queued. A queued task that kept the
    // composer alive would finish it too, and the count below would be 2 instead of the first
    // composer's 1. This composer has no delegate, so the count is the only evidence.
    gone.reset();
    zvp::MainQueue::Drain(); // nothing left to answer
    EXPECT_EQ(zvp::MailComposeViewController::FinishedMessages().size(), 1u);
}

TEST_F(StandInTest, LocationRequestTakesTheChosenAnswerOnlyWhileUndetermined) {
    auto recorder = std::make_shared<Recorder>();
    auto manager = std::make_shared<zvp::LocationManager>();
    manager->SetDelegate(recorder);
    manager->RequestWhenInUseAuthorization(); // no answer chosen: the user has not answered
    EXPECT_EQ(zvp::LocationManager::GetAuthorizationStatus(), zvp::AuthorizationStatus::NotDetermined);
    zvp::LocationManager::SetRequestAnswer(zvp::AuthorizationStatus::Denied);
    // The status changes inside the call, while the notice waits for the Drain. Exactly one notice
    // arrives, so the unanswered request before it queued none.
    manager->RequestWhenInUseAuthorization();
    EXPECT_EQ(zvp::LocationManager::GetAuthorizationStatus(), zvp::AuthorizationStatus::Denied);
    EXPECT_TRUE(recorder->statuses.empty()); // told on the main queue
    zvp::MainQueue::Drain();
    EXPECT_EQ(recorder->statuses, std::vector<zvp::AuthorizationStatus>{zvp::AuthorizationStatus::Denied});
    zvp::LocationManager::SetRequestAnswer(zvp::AuthorizationStatus::AuthorizedAlways);
    manager->RequestWhenInUseAuthorization(); // asked already: no change
    EXPECT_EQ(zvp::LocationManager::GetAuthorizationStatus(), zvp::AuthorizationStatus::Denied);
    // Each call counts, whatever came of it: one unanswered, one denied, one ignored because the
    // status was already set.
    EXPECT_EQ(zvp::LocationManager::WhenInUseRequestCount(), 3);
}

TEST_F(StandInTest, AManagerGoneBeforeTheNoticeIsSkipped) {
    // Counts are compared with this baseline, so managers alive elsewhere don't matter.
    const int before = zvp::LocationManager::LiveCount();
    {
        zvp::LocationManager onStack; // not shared-owned: never told, never a crash
        auto owned = std::make_shared<zvp::LocationManager>();
        EXPECT_EQ(zvp::LocationManager::LiveCount(), before + 2);
        // The status changes while both managers live, and the block's end destroys them before
        // the Drain, so a queued notice must cope with a manager that no longer exists.
        zvp::LocationManager::SetAuthorizationStatus(zvp::AuthorizationStatus::AuthorizedAlways);
    }
    EXPECT_EQ(zvp::LocationManager::LiveCount(), before);
    EXPECT_NO_FATAL_FAILURE(zvp::MainQueue::Drain());
}

} // namespace
