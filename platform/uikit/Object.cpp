/*
 * Keeps the objects associated with an object and a process-wide table from class name to factory
 * and kind test. One mutex guards the table; associations have no lock of their own. Lookups copy
 * the function out and call it after unlocking, so a constructor may itself use the registry
 * without deadlocking.
 */
#include "platform/uikit/Object.h"

#include <mutex>

namespace zvp {

void Object::SetAssociatedObject(const std::string& key, std::shared_ptr<Object> value) {
    if (value)
        associated_[key] = std::move(value);
    else
        associated_.erase(key);
}

std::shared_ptr<Object> Object::AssociatedObject(const std::string& key) const {
    auto it = associated_.find(key);
    return it == associated_.end() ? nullptr : it->second;
}

namespace {
struct ClassEntry {
    ClassRegistry::Factory make;
    ClassRegistry::KindTest kindOf;
};
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
// Built on first use, so static registrations in other source files work whatever order the files
// are initialised in.
std::map<std::string, ClassEntry>& Classes() {
    static std::map<std::string, ClassEntry> classes;
    return classes;
}
} // namespace

void ClassRegistry::RegisterRaw(const std::string& name, Factory make, KindTest kindOf) {
    std::lock_guard lock(RegistryMutex());
    Classes()[name] = ClassEntry{std::move(make), std::move(kindOf)};
}

void ClassRegistry::Unregister(const std::string& name) {
    std::lock_guard lock(RegistryMutex());
    Classes().erase(name);
}

bool ClassRegistry::IsKnown(const std::string& name) {
    std::lock_guard lock(RegistryMutex());
    return Classes().count(name) != 0;
}

std::shared_ptr<Object> ClassRegistry::Create(const std::string& name) {
    Factory make;
    {
        std::lock_guard lock(RegistryMutex());
        auto it = Classes().find(name);
        // A class without a default constructor is registered with an empty factory: IsKnown
        // answers true, yet Create gives null.
        if (it == Classes().end() || !it->second.make) return nullptr;
        make = it->second.make;
    }
    return make();
}

bool ClassRegistry::IsKindOf(const Object& object, const std::string& name) {
    KindTest test;
    {
        std::lock_guard lock(RegistryMutex());
        auto it = Classes().find(name);
        if (it == Classes().end()) return false;
        test = it->second.kindOf;
    }
    return test && test(object);
}

} // namespace zvp
