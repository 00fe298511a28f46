#pragma once
// Named signals. Every toolkit object carries a table from signal name to the callbacks
// bound to it, called in connection order. An emission pushes one or two words, each the
// address of a value: Emit pushes the signal's value, then the emitting object;
// EmitSignal pushes only the emitting object. A handler takes as many words as it has
// parameters (at most two) and reads each with its parameter's type, so a one-parameter
// handler gets the value from Emit and the emitter from EmitSignal.
//
// Words that hold toolkit objects or events are marked, so that a handler declared with
// a more derived pointer type receives a properly converted pointer (null when the
// object is of another class) instead of a reinterpreted one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quelm::MGui {

class MObject;
class MEvent;

struct MSignalWord {
    enum Kind : uint8_t {
        VALUE,  // address of a plain value of the signal's type
        OBJECT, // address of an MObject* variable
        EVENT,  // address of an MEvent* variable
    };
    const void* address = nullptr;
    Kind kind = VALUE;
    // Size of the value at address when the emitter knows it (0: unknown). A handler whose
    // parameter is wider than the value gets a default value instead of reading past it.
    uint32_t size = 0;
};

// The callable part of a bound callback: reads the pushed words and calls the handler.
struct MClosure {
    std::function<void(const MSignalWord* words, int count)> thunk;
};

struct MBoundCallback {
    const void* receiver = nullptr;
    MClosure closure;
    uint64_t id = 0;
    bool connected = true;
};

namespace detail {

template <class P>
struct SignalArg {
    using D = std::remove_cv_t<std::remove_reference_t<P>>;
    static_assert(!(std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>),
                  "signal handlers take their parameters by value or by const reference");
    static_assert(std::is_default_constructible_v<D>, "signal handler parameters need a default value");

    template <class Base>
    static D Convert(const void* address) {
        Base* object = *static_cast<Base* const*>(address);
        if constexpr (std::is_convertible_v<Base*, D>) {
            return object;
        } else if constexpr (std::is_pointer_v<D> &&
                             std::is_polymorphic_v<std::remove_cv_t<std::remove_pointer_t<D>>>) {
            return dynamic_cast<D>(object);
        } else {
            return D{};
        }
    }

    static D Get(const MSignalWord* words, int count, int index) {
        // A handler with more parameters than the emission pushed gets default values.
        if (index >= count || words[index].address == nullptr) return D{};
        const MSignalWord& w = words[index];
        if (w.kind == MSignalWord::OBJECT) return Convert<MObject>(w.address);
        if (w.kind == MSignalWord::EVENT) return Convert<MEvent>(w.address);
        if (w.size != 0 && w.size < sizeof(D)) return D{};
        return *static_cast<const D*>(w.address);
    }
};

template <class... P, class F, size_t... I>
void InvokeWithWords(F& f, [[maybe_unused]] const MSignalWord* words, [[maybe_unused]] int count,
                     std::index_sequence<I...>) {
    f(SignalArg<P>::Get(words, count, static_cast<int>(I))...);
}

template <class F>
struct CallableSignature;
template <class R, class... P>
struct CallableSignature<std::function<R(P...)>> {
    template <class F>
    static MClosure Make(F f) {
        static_assert(sizeof...(P) <= 2, "signal handlers take at most two parameters");
        MClosure c;
        c.thunk = [f](const MSignalWord* words, int count) mutable {
            InvokeWithWords<P...>(f, words, count, std::index_sequence_for<P...>{});
        };
        return c;
    }
};

} // namespace detail

template <class R>
class MemberFunc;

template <>
class MemberFunc<void> {
public:
    using ConnectionId = uint64_t;

    MemberFunc() = default;
    virtual ~MemberFunc();
    MemberFunc(const MemberFunc&) = delete;
    MemberFunc& operator=(const MemberFunc&) = delete;

    // Binds receiver->method to the signal, after every callback already bound to it. The
    // method may belong to a base class of the receiver.
    template <class Obj, class C, class R, class... P>
    requires std::is_base_of_v<C, Obj> ConnectionId Connect(const std::string& signal, Obj* receiver,
                                                            R (C::*method)(P...)) {
        C* target = receiver;
        auto call = [target, method](P... args) { (target->*method)(std::forward<P>(args)...); };
        return Bind(signal, receiver, detail::CallableSignature<std::function<void(P...)>>::Make(std::move(call)));
    }
    template <class Obj, class C, class R, class... P>
    requires std::is_base_of_v<C, Obj> ConnectionId Connect(const std::string& signal, const Obj* receiver,
                                                            R (C::*method)(P...) const) {
        const C* target = receiver;
        auto call = [target, method](P... args) { (target->*method)(std::forward<P>(args)...); };
        return Bind(signal, receiver, detail::CallableSignature<std::function<void(P...)>>::Make(std::move(call)));
    }
    // Binds any callable of zero to two parameters; receiver only identifies the binding
    // for Disconnect (it may be null).
    template <class F>
    ConnectionId Connect(const std::string& signal, const void* receiver, F callable) {
        using Signature = decltype(std::function{callable});
        return Bind(signal, receiver, detail::CallableSignature<Signature>::Make(std::move(callable)));
    }

    // A callback disconnected while the signal is being emitted is not called after that
    // point; one connected during an emission waits for the next.
    bool Disconnect(ConnectionId id);
    // Every callback of receiver on signal; returns how many were removed.
    int Disconnect(const std::string& signal, const void* receiver);
    int GetConnectionCount(const std::string& signal) const;

    static void CallWith1(const MClosure& closure, MSignalWord word);
    static void CallWith2(const MClosure& closure, MSignalWord word1, MSignalWord word2);

protected:
    ConnectionId Bind(const std::string& signal, const void* receiver, MClosure closure);
    void EmitWords(const std::string& signal, const MSignalWord* words, int count);

private:
    std::map<std::string, std::vector<std::shared_ptr<MBoundCallback>>> signals_;
    uint64_t nextId_ = 1;
};

} // namespace Quelm::MGui
