// The shell's registry of managed state: one shared value per type, registered
// once and looked up by type for the life of the application.
#pragma once
#include <any>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace zindra::schil {

class Register {
public:
    // False, and the value dropped, when the type is already registered.
    template <class T>
    bool beheer(std::shared_ptr<T> waarde) {
        std::lock_guard slot(slot_);
        return waarden_.try_emplace(std::type_index(typeid(T)), std::move(waarde)).second;
    }

    // Nullptr when the type was never registered.
    template <class T>
    std::shared_ptr<T> vind() const {
        std::lock_guard slot(slot_);
        auto it = waarden_.find(std::type_index(typeid(T)));
        if (it == waarden_.end()) return nullptr;
        return std::any_cast<std::shared_ptr<T>>(it->second);
    }

    // The registered value; a type that was never registered is a program error.
    template <class T>
    std::shared_ptr<T> staat() const {
        auto w = vind<T>();
        if (!w) throw std::logic_error(std::string("state not managed: ") + typeid(T).name());
        return w;
    }

private:
    mutable std::mutex slot_;
    std::unordered_map<std::type_index, std::any> waarden_;
};

}  // namespace zindra::schil
