// The shell's registry of managed state: one shared value per type, registered
// once and looked up by type while the shell lives. The values go in the
// reverse order of their registration (what came later may stand on what came
// earlier), at leeg() or with the registry.
#pragma once
#include <any>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace zindra::schil {

class Register {
public:
    Register() = default;
    Register(const Register&) = delete;
    Register& operator=(const Register&) = delete;
    ~Register() { leeg(); }

    // False, and the value dropped, when the type is already registered.
    template <class T>
    bool beheer(std::shared_ptr<T> waarde) {
        std::lock_guard slot(slot_);
        auto [_, nieuw] = waarden_.try_emplace(std::type_index(typeid(T)), std::move(waarde));
        if (nieuw) volgorde_.emplace_back(typeid(T));
        return nieuw;
    }

    // Nullptr when the type was never registered (or the registry was emptied).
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

    // Lets go of every value, the last registered first; lookups find none of
    // them from the start.
    void leeg() {
        std::vector<std::any> weg;
        {
            std::lock_guard slot(slot_);
            for (auto i = volgorde_.rbegin(); i != volgorde_.rend(); ++i) weg.push_back(std::move(waarden_.at(*i)));
            waarden_.clear();
            volgorde_.clear();
        }
        for (auto& w : weg) w.reset();  // in order; outside the lock
    }

private:
    mutable std::mutex slot_;
    std::unordered_map<std::type_index, std::any> waarden_;
    std::vector<std::type_index> volgorde_;
};

}  // namespace zindra::schil
