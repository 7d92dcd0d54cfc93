// An ordered list of subscribers, each an object plus one of its operations.
//
// Components subscribe with remove-then-add, so equality matters: two subscribers are equal
// when they name the same object and the same operation. A subscriber tied to an object is
// never called once that object is gone; its entry is dropped at the next trigger.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace windshot {

template <class... A>
class GameEventList {
  public:
    using Call = std::function<void(A...)>;

    struct Subscriber {
        engine::ObjectId target;  // empty when the subscriber belongs to no object
        bool tied = false;        // true when `target` names an object
        std::string operation;    // identity of the operation, compared for equality
        std::string label;        // for the log
        Call call;

        bool SameAs(const Subscriber& o) const {
            return tied == o.tied && target == o.target && operation == o.operation;
        }
    };

    // A member operation of a component or object.
    template <class T>
    static Subscriber Of(T* target, void (T::*op)(A...)) {
        Subscriber s;
        s.tied = target != nullptr;
        if (target) s.target = static_cast<const engine::Object*>(target)->id();
        s.operation = OperationKey(op);
        s.label = Label(target);  // a derived pointer converts to Object*
        s.call = [target, op](A... args) { (target->*op)(args...); };
        return s;
    }
    // Any piece of code, named so that it can be removed again; tied to `target` when given.
    static Subscriber Of(engine::Object* target, std::string operation, Call call) {
        Subscriber s;
        s.tied = target != nullptr;
        if (target) s.target = target->id();
        s.label = Label(target) + "." + operation;
        s.operation = std::move(operation);
        s.call = std::move(call);
        return s;
    }

    // Appends; the same subscriber may be present more than once.
    void Add(Subscriber s) { list_.push_back(std::move(s)); }
    // Removes the last entry equal to `s`; nothing when none is.
    void Remove(const Subscriber& s) {
        for (auto it = list_.rbegin(); it != list_.rend(); ++it)
            if (it->SameAs(s)) {
                list_.erase(std::next(it).base());
                return;
            }
    }
    template <class T>
    void Add(T* target, void (T::*op)(A...)) {
        Add(Of(target, op));
    }
    template <class T>
    void Remove(T* target, void (T::*op)(A...)) {
        Remove(Of(target, op));
    }

    // Calls every subscriber in list order. The list is copied first, so a handler may
    // subscribe or unsubscribe anything, itself included.
    void Invoke(A... args) {
        DropGone();
        if (list_.empty()) return;
        auto snapshot = list_;
        for (auto& s : snapshot)
            if (Alive(s) && s.call) s.call(args...);
    }

    void Clear() { list_.clear(); }
    // Entries whose object is still there.
    std::size_t size() {
        DropGone();
        return list_.size();
    }
    bool empty() { return size() == 0; }
    std::vector<std::string> Labels() {
        DropGone();
        std::vector<std::string> out;
        for (auto& s : list_)
            out.push_back(s.label);
        return out;
    }

  private:
    static bool Alive(const Subscriber& s) {
        return !s.tied || engine::Object::FromId(s.target) != nullptr;
    }
    void DropGone() {
        std::erase_if(list_, [](const Subscriber& s) { return !Alive(s); });
    }
    template <class M>
    static std::string OperationKey(M op) {
        std::string key = typeid(M).name();
        key += ':';
        char bytes[sizeof(M)];
        std::memcpy(bytes, &op, sizeof(M));
        key.append(bytes, sizeof(M));
        return key;
    }
    static std::string Label(engine::Object* target) {
        if (!target) return "static";
        if (auto* c = dynamic_cast<engine::Component*>(target); c && c->gameObject())
            return c->gameObject()->name + ":" + typeid(*c).name();
        if (auto* g = dynamic_cast<engine::GameObject*>(target)) return g->name;
        return typeid(*target).name();
    }

    std::vector<Subscriber> list_;
};

}  // namespace windshot
