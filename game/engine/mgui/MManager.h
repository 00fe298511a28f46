#pragma once
// The root of a widget tree: sends events to widgets, keeps the events posted for the
// next update and, through its private part, the widget each touch id belongs to. The
// platform message handler it owns turns platform touches into deliveries.
#include <cstddef>
#include <list>

#include "game/engine/mgui/MEvent.h"
#include "game/engine/mgui/MWidget.h"

namespace Quelm::MGui {

class MManager;
class MMsgHandler;

class MManager_Private {
public:
    // Touch ids 0 to 15 can have a target; other ids never do.
    static constexpr int kTouchSlots = 16;

    explicit MManager_Private(MManager* manager);
    // Deletes the events still waiting.
    virtual ~MManager_Private();
    MManager_Private(const MManager_Private&) = delete;
    MManager_Private& operator=(const MManager_Private&) = delete;

    // With validate, an entry whose widget left the tree or lost its touch owner is
    // forgotten first.
    MWidget* GetTouchTarget(bool validate, int touchId);
    // Moves the touch to w, sending TouchLeave to the old target and TouchEnter to the
    // new one (the first target of a touch gets no enter event).
    void SetTouchTarget(MWidget* w, int touchId);
    void ReleaseTouch(int touchId);

    // Takes ownership; the event goes to its receiver at the end of the next update.
    void PostEvent(MEvent* e);
    void ProcessPostedEvents();
    size_t GetPostedCount() const { return posted_.size(); }

    static bool IsValidTouchId(int touchId) { return touchId >= 0 && touchId < kTouchSlots; }

private:
    MManager* manager_;
    std::list<MEvent*> posted_;
    MWidget* touchTargets_[kTouchSlots] = {};
};

class MManager : public MWidget {
public:
    MManager();
    // The handler and the waiting events go first, then the whole tree.
    ~MManager() override;

    // Deletes the handler it replaces.
    void SetMsgHandler(MMsgHandler* handler);
    MMsgHandler* GetMsgHandler() const { return handler_; }
    MManager_Private* GetPrivate() const { return private_; }

    // Screen pixels per manager unit, and the screen position of the manager's origin.
    void SetScale(const MVec2F& scale) { scale_ = scale; }
    MVec2F& Scale() { return scale_; }
    MVec2F& Offset() { return offset_; }
    const MVec2F& GetScale() const { return scale_; }
    const MVec2F& GetOffset() const { return offset_; }

    // Delivers at once; false when either is null, else the receiver's answer.
    bool SendEvent(MWidget* receiver, MEvent* e);
    // Takes ownership of e and delivers it to receiver at the end of the next update, when
    // the receiver is still in this manager's tree then.
    void PostEvent(MWidget* receiver, MEvent* e);
    // Routes the touches the handler queued since the last frame.
    void DispatchMessages();
    void Update(float dt) override;

private:
    MMsgHandler* handler_ = nullptr;
    MManager_Private* private_;
    MVec2F scale_{1.0f, 1.0f};
    MVec2F offset_{0.0f, 0.0f};
};

} // namespace Quelm::MGui
