#include "platform/mac/gecko_staat.hpp"

#include "platform/tekst.hpp"

namespace zindra::platform::mac {

GeckoStaat GeckoGeheugen::neem_staat(const LopendeApp& app) {
    std::lock_guard s(slot_);
    auto it = staten_.find(app.pid);
    if (it == staten_.end()) return {};
    GeckoStaat staat;
    // A pid that now belongs to another program: what was kept is of no use.
    if (gelijk_ascii(it->second.first, app.id)) staat = std::move(it->second.second);
    staten_.erase(it);
    return staat;
}

void GeckoGeheugen::leg_staat_terug(const LopendeApp& app, GeckoStaat staat) {
    std::lock_guard s(slot_);
    if (staten_.size() >= gecko_geheugen_max) staten_.clear();
    staten_.insert_or_assign(app.pid, std::pair{app.id, std::move(staat)});
}

std::size_t GeckoGeheugen::aantal() {
    std::lock_guard s(slot_);
    return staten_.size();
}

}  // namespace zindra::platform::mac
