#pragma once
// What the grid and video-feed tests share: the fixed-step host, the framework log as lines,
// a screen of known size, a caches folder of their own, and a tick that runs both the
// runtime's scheduler (network deliveries) and the main queue (completions).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/WyxLog.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/services/KwqPromoDataParser.h"
#include "framework/services/PromoImageCache.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/uikit/Screen.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/LoopbackPeer.h"

namespace zvtest {

class PromoTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartFixedStepHost();
        savedBounds = zvp::Screen::MainBounds();
        savedScale = zvp::Screen::MainScale();
        SetScreen(736, 414, 3.0);
        dir = makeTempDir("promo");
        zvp::Paths::SetCachesDir(dir + "/caches");
        WyxExtension::PromoImageCache::sharedImageCache().clearMemory();
        WyxExtension::KwqPromoConfig::INTERNAL_reset();
        WyxExtension::INTERNAL_WYX_setLogObserver([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        WyxExtension::INTERNAL_WYX_setLogObserver(nullptr);
        WyxExtension::PromoImageLoader::sharedLoader().cancelAll();
        WyxExtension::PromoImageCache::sharedImageCache().clearMemory();
        WyxExtension::KwqPromoConfig::INTERNAL_reset();
        zvp::Paths::SetCachesDir("");
        zvp::Screen::SetMain(savedBounds.size, savedScale);
        WyxExtension::INTERNAL_GRID_resetScreenMetrics();
        removeTree(dir);
        EndFixedStepHost();
    }

    static void SetScreen(double w, double h, double scale) {
        zvp::Screen::SetMain(zvp::Size{w, h}, scale);
        WyxExtension::INTERNAL_GRID_resetScreenMetrics();
    }

    // One frame: network deliveries, then the main queue.
    static void Tick() {
        netlib::NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
        zvp::MainQueue::Drain();
    }
    // Real network waits, so a real-time bound: long enough for a loaded machine, since a
    // condition that is due ends the wait at once.
    static bool TickUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            Tick();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static void TickFor(std::chrono::milliseconds span) {
        TickUntil([] { return false; }, span);
    }

    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    bool LoggedContaining(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    std::vector<std::string> log;
    std::string dir;
    zvp::Rect savedBounds;
    double savedScale = 1;
};

} // namespace zvtest
