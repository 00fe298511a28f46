/*
 * Makes a match repeatable by fixing the clock, the device id and the player's identity, so that
 * room ids and times can be written out as expected values. A test feeds rooms in as text from
 * RoomJson, collects the game's events in heard after ListenAsGame, and reads messages with
 * Toasts, which takes them off the screen again. TearDown resets the module before it restores the
 * device id and the settings folder.
 */
#pragma once
// Multiplayer tests: the module back to load time, a local player, the user defaults in a
// temporary folder, a game view for the toasts, and the room events the game's callback
// receives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/MainViewController.h"
#include "framework/core/UserData.h"
#include "framework/core/Utilities.h"
#include "framework/services/MPMatch.h"
#include "framework/services/MPRoomList.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/uikit/ProgressOverlay.h"
#include "tests/framework/core/FrameworkFixture.h"
#include "tests/support/TempDir.h"

namespace zvtest {

class MPTest : public FrameworkTest {
protected:
    // 2026-03-01 12:00:00 UTC
    static constexpr double kNow = 1772366400.0;

    // Equality compares the three fields in turn, which lets a test compare whole lists of events.
    struct Heard {
        int event;
        std::string id;
        std::string json;
        bool operator==(const Heard&) const = default;
    };

    void SetUp() override {
        FrameworkTest::SetUp();
        zvp::UserDefaults::SetSettingsDir(temp_.Path());
        zvp::UserDefaults::Reload();
        zvp::HostClock::SetDateOrigin(kNow);
        // The reset comes before BeMe. Tests that reset the module again follow the same order and
        // set the identity anew.
        WyxExtension::Play::MP::INTERNAL_resetMP();
        savedDevice_ = WyxExtension::__wyx_device_id;
        WyxExtension::__wyx_device_id = "DEV-A";
        BeMe();
        window_ = zvp::Window::Create(zvp::Rect(0, 0, 844, 390));
        window_->SetRootViewController(std::make_shared<Wyx_iOS_Main_VC>());
        window_->MakeKeyAndVisible();
    }
    void TearDown() override {
        WyxExtension::Play::MP::INTERNAL_resetMP();
        WyxExtension::__wyx_device_id = savedDevice_;
        zvp::UserDefaults::SetSettingsDir("");
        zvp::UserDefaults::Reload();
        FrameworkTest::TearDown();
    }

    static void SetIdentity(const std::string& id, const std::string& name) {
        using namespace WyxExtension::Play::MP;
        INTERNAL_WYX_setUserIDParam(USER_ID_PARAMS_PLAYER_ID, id);
        INTERNAL_WYX_setUserIDParam(USER_ID_PARAMS_DISPLAY_NAME, name);
    }
    static void BeMe() { SetIdentity("P-ME", "Me"); }

    // Records every event the game hears; answers `answer`.
    void ListenAsGame(bool answer = true) {
        WyxExtension::Play::MP::setCallBackStateRoomHandler(
            [this, answer](auto event, const char* id, const char* json) {
                heard.push_back({static_cast<int>(event), id, json});
                // The answer goes back to the module as the game's own verdict on the event.
                return answer;
            });
    }

    // A room record as the service announces it.
    static std::string RoomJson(const std::string& id, const std::string& ownerId, const std::string& status,
                                long long time, const std::string& players = "{}") {
        // The players text goes in as raw JSON and has to be an object, such as {"P-7":"Gil"}. The
        // ids are not escaped, so one with a quote in it would break the record.
        return "{\"ID\":\"" + id + "\",\"name\":\"Room of " + ownerId + "\",\"owner\":\"Owner " + ownerId +
               "\",\"owner_id\":\"" + ownerId + "\",\"owner_device\":\"D-" + ownerId + "\",\"status\":\"" + status +
               "\",\"time\":" + std::to_string(time) + ",\"duration\":21600,\"remain_players\":" + players + "}";
    }
    static long long Now() { return static_cast<long long>(kNow); }

    // Toasts that appeared since the last call (they show 0.1 s after being asked for).
    std::vector<std::string> Toasts() {
        zvp::HostClock::Advance(0.1);
        zvp::MainQueue::Drain();
        std::vector<std::string> texts;
        auto root = WyxExtension::App::INTERNAL_IOS_getRootView();
        if (!root) return texts;
        // The loop walks a copy, because removing a toast changes the root view's own list.
        const auto subviews = root->Subviews();
        for (auto& view : subviews)
            if (auto hud = std::dynamic_pointer_cast<zvp::ProgressOverlay>(view)) {
                texts.push_back(hud->detailText);
                // Removed once read, so that the next call does not report the same toast again.
                hud->RemoveFromSuperview();
            }
        return texts;
    }

    // A question mark means that no hosted room was ever stored, which is different from one that
    // was stored and then cleared.
    static std::string HostedKey() {
        return WyxExtension::getUserDataString(WyxExtension::Play::MP::kKeyHostRoomId, "?");
    }

    std::vector<Heard> heard;
    TempDir temp_;
    std::shared_ptr<zvp::Window> window_;
    std::string savedDevice_;
};

} // namespace zvtest
