#pragma once
// The root of the UIKit stand-in's objects: strong references are shared pointers (the
// platform's reference counting), and any object can carry associated objects, which is
// how the platform lets a category attach state to a class it does not own.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zvp {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    // Retained, non-atomic association under a key; a null value removes it.
    void SetAssociatedObject(const std::string& key, std::shared_ptr<Object> value);
    std::shared_ptr<Object> AssociatedObject(const std::string& key) const;

    template <class T>
    std::shared_ptr<T> SharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

private:
    std::map<std::string, std::shared_ptr<Object>> associated_;
};

// Classes known by name, as the platform's runtime lets code create an object from a class
// name and ask whether an object is a kind of a named class. Creating an unknown name gives
// no object.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;
    using KindTest = std::function<bool(const Object&)>;

    template <class T>
    static void Register(const std::string& name) {
        Factory make;
        if constexpr (std::is_default_constructible_v<T>) make = [] { return std::make_shared<T>(); };
        RegisterRaw(name, std::move(make), [](const Object& o) {
            if constexpr (std::is_same_v<T, Object>)
                return true;
            else
                return dynamic_cast<const T*>(&o) != nullptr;
        });
    }
    static void RegisterRaw(const std::string& name, Factory make, KindTest kindOf);
    static void Unregister(const std::string& name);
    static bool IsKnown(const std::string& name);
    static std::shared_ptr<Object> Create(const std::string& name);
    static bool IsKindOf(const Object& object, const std::string& name);
};

// A class known by name for as long as this object lives. A library that a host may load
// and unload registers its classes through statics of this kind, so that unloading it takes
// its factories and kind tests (its code) out of the registry again: a registry entry that
// outlived its library would run unmapped code when the platform library tears it down.
template <class T>
class ClassRegistration {
public:
    explicit ClassRegistration(std::string name) : name_(std::move(name)) { ClassRegistry::Register<T>(name_); }
    ~ClassRegistration() { ClassRegistry::Unregister(name_); }
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    std::string name_;
};

} // namespace zvp
