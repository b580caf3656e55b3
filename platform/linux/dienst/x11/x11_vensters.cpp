/*
 * Answers window questions from a cached window-manager flag that only the constructor and
 * voorste_pid refresh, while a listener thread counts front changes and signals them.
 */
#include "platform/linux/dienst/x11/x11_vensters.hpp"

namespace zindra::platform::linuxos::dienst {

X11Vensters::X11Vensters(std::unique_ptr<X11Scherm> x) : x_(std::move(x)) {
    beheerder_.store(x_->vensterbeheerder());
    wissels_ = X11Wisselwacht::start([this] {
        // Counted before the signal, so a reader woken by it already finds the new number.
        stand_.fetch_add(1);
        sein_.meld();
    });
}

std::optional<std::int32_t> X11Vensters::voorste_pid() {
    bool wm = x_->vensterbeheerder();
    beheerder_.store(wm);
    return wm ? x_->actieve_pid() : x_->focus_pid();
}

bool X11Vensters::kent_voorgrond() { return beheerder_.load(); }

std::optional<std::uint64_t> X11Vensters::voorgrondstand() {
    // The count first: news that came since is news the reader sees next time.
    auto stand = stand_.load();
    // A broken connection clears luistert before its last signal, so the reader then gets none
    // instead of a frozen count.
    if (!beheerder_.load() || !wissels_ || !wissels_->luistert()) return std::nullopt;
    return stand;
}

std::optional<std::vector<std::int32_t>> X11Vensters::pids_met_venster() {
    // None means unknown; an empty list would say that no process has a window.
    if (!beheerder_.load()) return std::nullopt;
    return x_->pids_met_venster();
}

std::optional<std::string> X11Vensters::beperking() {
    if (!beheerder_.load()) return std::string(beperking_geen_beheerder);
    return std::nullopt;
}

}  // namespace zindra::platform::linuxos::dienst
