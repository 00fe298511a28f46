#include "game/engine/mgui/MMsgHandler.h"

#include <utility>

#include "game/engine/base/Log.h"
#include "game/engine/base/Mutex.h"
#include "game/engine/mgui/MManager.h"

namespace Quelm::MGui {

void MMsgHandler_Common::DispatchTouch(int type, int count, const MVec2F* points, const int* touchIds) {
    if (manager_ == nullptr || points == nullptr || touchIds == nullptr || count <= 0) return;
    MManager_Private* priv = manager_->GetPrivate();

    // Widgets in the order they were first chosen, each with the indices of its touches.
    std::vector<std::pair<MWidget*, std::vector<int>>> groups;
    for (int i = 0; i < count; ++i) {
        const int id = touchIds[i];
        if (!MManager_Private::IsValidTouchId(id)) continue;
        MWidget* current = priv->GetTouchTarget(true, id);
        const float point[2] = {points[i].x, points[i].y};
        MWidget* under = manager_->FindWidgetAt(point);

        MWidget* chosen = under;
        if (current != nullptr) {
            // A finger that slides off every widget stays with its widget, and a capturing
            // widget gives the finger up only to a sibling.
            if (under == nullptr) {
                chosen = current;
            } else if (current->IsTouchCapture() && under->GetParent() != current->GetParent()) {
                chosen = current;
            }
        }
        if (chosen != current) priv->SetTouchTarget(chosen, id);
        if (chosen == nullptr) continue;

        auto group = groups.begin();
        while (group != groups.end() && group->first != chosen) ++group;
        if (group == groups.end()) {
            groups.emplace_back(chosen, std::vector<int>());
            group = groups.end() - 1;
        }
        group->second.push_back(i);
    }

    for (auto& [widget, indices] : groups) {
        // A handler of an earlier delivery (a "Clicked" that closes a screen) may have
        // deleted this widget; its table entries are then forgotten at their next touch.
        if (!manager_->Contains(widget, true)) continue;
        MTouchEvent e(type);
        int primary = -1;
        for (int i : indices) {
            if (widget->IsTouchIdEnabled(touchIds[i])) e.GetTouchPoints().emplace_back(points[i], touchIds[i]);
        }
        for (int i : indices) {
            if (touchIds[i] == widget->GetTouchOwner()) {
                if (widget->IsTouchIdEnabled(touchIds[i])) primary = i;
                break;
            }
        }
        if (primary >= 0) e.SetPosition(points[primary]);
        // The target lets go before the widget hears of the end, so a handler that
        // starts a new touch with the same id starts from no target.
        if (type == MEVENT_TOUCH_END) {
            for (int i : indices) priv->ReleaseTouch(touchIds[i]);
        }
        if (primary >= 0 && !e.GetTouchPoints().empty()) {
            e.SetButton(1);
            e.SetButtons(1);
            manager_->SendEvent(widget, &e);
        }
    }
}

// ---- platform handler

MMsgHandler_IOS::MMsgHandler_IOS(MManager* manager) : MMsgHandler_Common(manager) { Base::Mutex::Create(&mutex_); }

MMsgHandler_IOS::~MMsgHandler_IOS() { Base::Mutex::Destroy(mutex_); }

void MMsgHandler_IOS::PostTouchMsg(int phase, int count, const float* positions, const int* touchIds) {
    if (static_cast<unsigned>(phase) > 2u || positions == nullptr || touchIds == nullptr || count < 0) return;

    MTouchMsg msg;
    msg.type = MEVENT_TOUCH_BEGIN + phase;
    msg.points.reserve(static_cast<size_t>(count));
    msg.touchIds.reserve(static_cast<size_t>(count));
    const MVec2F scale = manager_ != nullptr ? manager_->GetScale() : MVec2F(1.0f, 1.0f);
    const MVec2F offset = manager_ != nullptr ? manager_->GetOffset() : MVec2F(0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        // The target table has sixteen slots; a touch id beyond them would index past it.
        if (!MManager_Private::IsValidTouchId(touchIds[i])) continue;
        msg.points.emplace_back((positions[2 * i] - offset.x) / scale.x, (positions[2 * i + 1] - offset.y) / scale.y);
        msg.touchIds.push_back(touchIds[i]);
    }

    if (queueMode_ == 1) {
        mutex_->Lock();
        queue_.push_back(std::move(msg));
        mutex_->Unlock();
    } else {
        DispatchTouch(msg.type, static_cast<int>(msg.points.size()), msg.points.data(), msg.touchIds.data());
    }
}

void MMsgHandler_IOS::ClearMsgCache() {
    // Taken under the lock like every other access, so that clearing from one thread
    // never races a post from another.
    mutex_->Lock();
    queue_.clear();
    mutex_->Unlock();
    Base::Log("MGui", Base::LOG_ERROR, "ClearMsgCache");
}

void MMsgHandler_IOS::DispatchMsgCache() {
    std::vector<MTouchMsg> taken;
    mutex_->Lock();
    taken.swap(queue_);
    mutex_->Unlock();
    // Delivered outside the lock: a handler may post again (the joystick navigation
    // emulates taps) without deadlocking.
    for (const MTouchMsg& msg : taken) {
        DispatchTouch(msg.type, static_cast<int>(msg.points.size()), msg.points.data(), msg.touchIds.data());
    }
}

size_t MMsgHandler_IOS::GetQueuedCount() {
    mutex_->Lock();
    size_t n = queue_.size();
    mutex_->Unlock();
    return n;
}

} // namespace Quelm::MGui
