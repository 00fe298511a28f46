/*
 * Keeps a tree of owned objects and carries events and signals through it. SetParent, AppendChild
 * and RemoveChild keep two facts in step: a child stands once in its parent's list, and its
 * parent_ points back. Both links are broken before a child is deleted, so a dying child does not
 * reach into a list that is being changed. Event climbs the parent links until the event is
 * accepted, and the Emit methods pack a value and the emitter into words for EmitWords.
 */
#include "game/engine/mgui/MObject.h"

#include <algorithm>

#include "game/engine/mgui/MEvent.h"

namespace Quelm::MGui {

// The parent's ChildAdded runs from here, while the new object is still a bare MObject, so an
// override must not rely on the derived type yet.
MObject::MObject(MObject* parent) : className_("MObject") { SetParent(parent); }

MObject::~MObject() {
    // Children are taken out one at a time, so a child that removes a sibling while it is
    // destroyed never leaves this loop with a freed entry.
    while (!children_.empty()) {
        MObject* child = children_.front();
        children_.pop_front();
        ChildRemoved(child);
        // With parent_ cleared first, the child's destructor does not call RemoveChild on this
        // object.
        child->parent_ = nullptr;
        delete child;
    }
    // Passes false because this object is already being destroyed; a delete here would run its
    // destructor twice.
    if (parent_ != nullptr) parent_->RemoveChild(this, false);
}

bool MObject::IsA(const std::string& className) const { return className == "MObject"; }

bool MObject::Event(MEvent* e) {
    if (e == nullptr) return false;
    if (e->GetType() == MEVENT_TYPE1) {
        ReceiveType1Event(e);
    } else if (e->GetType() == MEVENT_TYPE1000) {
        ReceiveType1000Event(e);
    }
    if (e->IsAccepted()) return true;
    if (parent_ == nullptr) return false;
    parent_->Event(e);
    // Acceptance is recorded on the event itself, so it is read back from there once the ancestors
    // have had their turn.
    return e->IsAccepted();
}

void MObject::SetParent(MObject* parent) {
    if (parent == parent_) return;
    if (parent_ != nullptr) {
        parent_->RemoveChild(this, false);
        root_ = nullptr;
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->AppendChild(this);
        // Copied after AppendChild, so ChildAdded sees the child before it has the new root.
        root_ = parent_->root_;
    }
}

void MObject::AppendChild(MObject* child) {
    if (HasChild(child)) return;
    children_.push_back(child);
    ChildAdded(child);
}

bool MObject::HasChild(const MObject* child) const {
    return std::find(children_.begin(), children_.end(), child) != children_.end();
}

bool MObject::RemoveChild(MObject* child, bool destroy) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return false;
    children_.erase(it);
    ChildRemoved(child);
    child->parent_ = nullptr;
    if (destroy) delete child;
    return true;
}

MObject* MObject::FindChild(const std::string& name, bool recursive) const {
    for (MObject* child : children_) {
        if (child->name_ == name) return child;
    }
    if (!recursive) return nullptr;
    for (MObject* child : children_) {
        if (MObject* found = child->FindChild(name, true)) return found;
    }
    return nullptr;
}

void MObject::FindChildren(const std::string& className, std::vector<MObject*>* out) const {
    if (out == nullptr) return;
    for (MObject* child : children_) {
        if (child->IsA(className)) out->push_back(child);
        child->FindChildren(className, out);
    }
}

bool MObject::Contains(const MObject* other, bool recursive) const {
    if (other == this) return true;
    for (MObject* child : children_) {
        if (child == other) return true;
        if (recursive && child->Contains(other, true)) return true;
    }
    return false;
}

void MObject::Emit(const std::string& signal, void* argument) { EmitSized(signal, argument, 0); }

void MObject::EmitSized(const std::string& signal, void* argument, uint32_t size) {
    MObject* self = this;
    // The words hold addresses of locals and of the caller's value, so they are good only until
    // EmitWords returns.
    MSignalWord words[2] = {{argument, MSignalWord::VALUE, size}, {&self, MSignalWord::OBJECT}};
    EmitWords(signal, words, 2);
}

void MObject::EmitSignal(const std::string& signal) {
    MObject* self = this;
    MSignalWord word{&self, MSignalWord::OBJECT};
    EmitWords(signal, &word, 1);
}

void MObject::EmitObject(const std::string& signal, MObject* value) {
    MObject* self = this;
    MSignalWord words[2] = {{&value, MSignalWord::OBJECT}, {&self, MSignalWord::OBJECT}};
    EmitWords(signal, words, 2);
}

void MObject::EmitEvent(const std::string& signal, MEvent* value) {
    MObject* self = this;
    MSignalWord words[2] = {{&value, MSignalWord::EVENT}, {&self, MSignalWord::OBJECT}};
    EmitWords(signal, words, 2);
}

} // namespace Quelm::MGui
