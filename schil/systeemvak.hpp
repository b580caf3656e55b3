// Whether the desktop shows tray items. A StatusNotifier host makes itself
// known by owning the watcher's name on the session bus; an older desktop may
// hold an XEmbed tray instead, which the tray item falls back on. Stock GNOME
// has neither: there the item shows nowhere, and the main window is then the
// user's only way back into the program.
#pragma once

#include <functional>

namespace zindra::schil {

class Systeemvak {
public:
    // Made on the main thread; `bij_wijziging` runs there whenever the
    // answer changes, the first time once the bus has answered.
    explicit Systeemvak(std::function<void(bool aanwezig)> bij_wijziging);
    ~Systeemvak();
    Systeemvak(const Systeemvak&) = delete;
    Systeemvak& operator=(const Systeemvak&) = delete;

    bool aanwezig() const { return watcher_ || xembed_; }
    // The bus's answer: whether a host owns the watcher's name.
    void zet(bool watcher);

private:
    std::function<void(bool)> bij_wijziging_;
    unsigned kijker_ = 0;
    bool watcher_ = false;
    bool xembed_ = false;
    bool gemeld_ = false;
};

}  // namespace zindra::schil
