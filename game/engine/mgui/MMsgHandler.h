#pragma once
// The road of a touch from the platform to the widgets. The platform handler converts
// positions to the manager's design space and queues the messages under the engine
// mutex (the view's touch handlers fill the queue, the frame drains it); the common
// routing then decides which widget each touch belongs to and delivers one touch event
// per widget.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/engine/mgui/MEvent.h"

namespace Quelm::Base {
class Mutex;
}

namespace Quelm::MGui {

class MManager;
class MWidget;

class MMsgHandler {
public:
    virtual ~MMsgHandler() = default;
    virtual void ClearMsgCache() = 0;
    // A widget of the tree set or cleared its option bit 0x20.
    virtual void OnWidgetFlag0x20Set(MWidget* widget) = 0;
    virtual void OnWidgetFlag0x20Cleared(MWidget* widget) = 0;
    virtual void Notify() = 0;
    virtual void Tick(float dt) = 0;
    virtual void DispatchMsgCache() = 0;
};

class MMsgHandler_Common : public MMsgHandler {
public:
    explicit MMsgHandler_Common(MManager* manager) : manager_(manager) {}

    void ClearMsgCache() override {}
    void OnWidgetFlag0x20Set(MWidget*) override {}
    void OnWidgetFlag0x20Cleared(MWidget*) override {}
    void Notify() override {}
    void Tick(float) override {}
    void DispatchMsgCache() override {}

    // type 200 begin, 201 move, 202 end; points in manager coordinates. Touches whose id
    // has no slot in the target table are dropped.
    void DispatchTouch(int type, int count, const MVec2F* points, const int* touchIds);

    // 1 queues posted touches until the next dispatch; 0 routes them at once.
    void SetQueueMode(uint8_t mode) { queueMode_ = mode; }
    uint8_t GetQueueMode() const { return queueMode_; }
    MManager* GetManager() const { return manager_; }

protected:
    MManager* manager_;
    uint8_t queueMode_ = 0;
};

struct MTouchMsg {
    int32_t type = 0;
    std::vector<MVec2F> points;
    std::vector<int32_t> touchIds;
};

class MMsgHandler_IOS : public MMsgHandler_Common {
public:
    explicit MMsgHandler_IOS(MManager* manager);
    ~MMsgHandler_IOS() override;
    MMsgHandler_IOS(const MMsgHandler_IOS&) = delete;
    MMsgHandler_IOS& operator=(const MMsgHandler_IOS&) = delete;

    // phase 0 began, 1 moved, 2 ended; positions hold count pairs x, y in screen pixels.
    // Other phases, null arrays and a negative count are ignored, as are single touches
    // whose id is outside 0 to 15.
    void PostTouchMsg(int phase, int count, const float* positions, const int* touchIds);

    void ClearMsgCache() override;
    void DispatchMsgCache() override;

    size_t GetQueuedCount();

private:
    std::vector<MTouchMsg> queue_;
    Base::Mutex* mutex_ = nullptr;
};

} // namespace Quelm::MGui
