#include "game/engine/mgui/MManager.h"

#include "game/engine/mgui/MMsgHandler.h"

namespace Quelm::MGui {

// ---- private part

MManager_Private::MManager_Private(MManager* manager) : manager_(manager) {}

MManager_Private::~MManager_Private() {
    for (MEvent* e : posted_) delete e;
    posted_.clear();
}

MWidget* MManager_Private::GetTouchTarget(bool validate, int touchId) {
    if (!IsValidTouchId(touchId)) return nullptr;
    MWidget*& entry = touchTargets_[touchId];
    // Membership is checked before the widget is looked at: a target deleted since the
    // last touch is only ever compared, never used.
    if (validate && entry != nullptr && (!manager_->Contains(entry, true) || entry->GetTouchOwner() == -1)) {
        entry = nullptr;
    }
    return entry;
}

void MManager_Private::SetTouchTarget(MWidget* w, int touchId) {
    if (!IsValidTouchId(touchId)) return;
    MWidget* old = touchTargets_[touchId];
    if (w == old) return;
    if (old != nullptr) {
        if (old->IsTouchIdEnabled(touchId)) {
            MTouchLeaveEvent leave(touchId);
            leave.SetReceiver(old);
            old->Event(&leave);
        }
        if (old->GetTouchOwner() == touchId) old->SetTouchOwner(-1);
        // A leave handler may have deleted the widget the touch moves to; the touch then
        // has no target (the widget is only compared, never read).
        if (w != nullptr && !manager_->Contains(w, true)) w = nullptr;
    }
    if (w != nullptr) {
        if (w->IsTouchIdEnabled(touchId) && old != nullptr) {
            MTouchEnterEvent enter(touchId);
            enter.SetReceiver(w);
            w->Event(&enter);
        }
        if (w->GetTouchOwner() == -1) w->SetTouchOwner(touchId);
    }
    touchTargets_[touchId] = w;
}

void MManager_Private::ReleaseTouch(int touchId) {
    if (!IsValidTouchId(touchId)) return;
    MWidget*& entry = touchTargets_[touchId];
    if (entry == nullptr) return;
    entry->SetTouchOwner(-1);
    entry = nullptr;
}

void MManager_Private::PostEvent(MEvent* e) {
    if (e != nullptr) posted_.push_back(e);
}

void MManager_Private::ProcessPostedEvents() {
    // Events posted while these are delivered wait for the next update.
    std::list<MEvent*> taken;
    taken.swap(posted_);
    for (MEvent* e : taken) {
        // The tree update that runs just before deletes widgets whose Alive bit was cleared,
        // and a handler may delete others; an event whose receiver is no longer in the tree
        // is dropped (the receiver is only compared, never read).
        MWidget* receiver = e->GetReceiver();
        if (receiver != nullptr && manager_->Contains(receiver, true)) receiver->Event(e);
        delete e;
    }
}

// ---- manager

MManager::MManager() : MWidget(nullptr), private_(new MManager_Private(this)) { SetRoot(this); }

MManager::~MManager() {
    delete handler_;
    handler_ = nullptr;
    delete private_;
    private_ = nullptr;
}

void MManager::SetMsgHandler(MMsgHandler* handler) {
    if (handler == handler_) return;
    delete handler_;
    handler_ = handler;
}

bool MManager::SendEvent(MWidget* receiver, MEvent* e) {
    if (receiver == nullptr || e == nullptr) return false;
    e->SetReceiver(receiver);
    return receiver->Event(e);
}

void MManager::PostEvent(MWidget* receiver, MEvent* e) {
    if (e == nullptr) return;
    if (receiver == nullptr) {
        delete e;
        return;
    }
    e->SetReceiver(receiver);
    private_->PostEvent(e);
}

void MManager::DispatchMessages() {
    if (handler_ != nullptr) handler_->DispatchMsgCache();
}

void MManager::Update(float dt) {
    if (handler_ != nullptr) handler_->Tick(dt);
    MWidget::Update(dt);
    if (private_ != nullptr) private_->ProcessPostedEvents();
}

} // namespace Quelm::MGui
