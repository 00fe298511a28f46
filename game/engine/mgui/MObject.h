#pragma once
// The object tree of the widget toolkit: an object owns its children, knows its parent
// and the manager at the root of the tree it joined, and passes events it does not
// accept on to its parent.
#include <list>
#include <string>
#include <vector>

#include "game/engine/mgui/MemberFunc.h"

namespace Quelm::MGui {

class MEvent;
class MManager;

class MObject : public MemberFunc<void> {
public:
    explicit MObject(MObject* parent = nullptr);
    // Deletes the children (in order) before leaving its own parent.
    ~MObject() override;

    virtual bool IsA(const std::string& className) const;
    virtual bool IsWidget() const { return false; }
    virtual bool Event(MEvent* e);
    virtual void ChildAdded(MObject*) {}
    virtual void ChildRemoved(MObject*) {}
    virtual void ReceiveType1Event(MEvent*) {}
    virtual void ReceiveType1000Event(MEvent*) {}

    // Leaves the old parent (without being destroyed, losing its root) and joins the new
    // one as its last child, copying that parent's root. Children keep the root they had.
    void SetParent(MObject* parent);
    MObject* GetParent() const { return parent_; }
    // False when child is not a child of this object.
    bool RemoveChild(MObject* child, bool destroy);
    const std::list<MObject*>& GetChildren() const { return children_; }
    bool HasChild(const MObject* child) const;

    // The first direct child so named; then, when recursive, each child's subtree in order.
    MObject* FindChild(const std::string& name, bool recursive) const;
    // Every descendant of the class, depth first, each before its own children.
    void FindChildren(const std::string& className, std::vector<MObject*>* out) const;
    bool Contains(const MObject* other, bool recursive) const;

    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }
    const std::string& GetClassName() const { return className_; }
    MManager* GetRoot() const { return root_; }

    // Emit pushes the value's address and the emitter; EmitSignal only the emitter.
    void Emit(const std::string& signal, void* argument);
    void EmitSignal(const std::string& signal);
    // As Emit, with the value's size known, so a handler declared with a wider parameter
    // type cannot read past the value.
    template <class T>
    void EmitValue(const std::string& signal, T value) {
        EmitSized(signal, &value, static_cast<uint32_t>(sizeof(T)));
    }
    // Values that are toolkit objects or events, marked so that handlers receive them
    // converted to their declared pointer type.
    void EmitObject(const std::string& signal, MObject* value);
    void EmitEvent(const std::string& signal, MEvent* value);

protected:
    void EmitSized(const std::string& signal, void* argument, uint32_t size);
    void SetClassName(const char* name) { className_ = name; }
    void SetRoot(MManager* root) { root_ = root; }

private:
    void AppendChild(MObject* child);

    std::string className_;
    std::string name_;
    std::list<MObject*> children_;
    MObject* parent_ = nullptr;
    MManager* root_ = nullptr;
};

} // namespace Quelm::MGui
