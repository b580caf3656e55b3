// The menu-bar item on Linux: a tray item through libayatana-appindicator
// (a StatusNotifierItem; without a tray host on the session bus the library
// falls back to an X11 tray icon). It shows the flame, the round's countdown
// as its label and the item's menu. Indicators have no tooltip of their own:
// the tooltip text goes to the item's title, which hosts show on hovering.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/basis/hoofddraad.hpp"
#include "app/integratie/bladmenu.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace zindra::schil {

class AppIndicatorBlad final : public app::integratie::Bladitem {
public:
    // `icoonmap`: where the icon is written for the tray host; by default a
    // folder "zindra" in the session's runtime folder.
    explicit AppIndicatorBlad(std::filesystem::path icoonmap = {}) : icoonmap_(std::move(icoonmap)) {}
    ~AppIndicatorBlad() override;
    AppIndicatorBlad(const AppIndicatorBlad&) = delete;
    AppIndicatorBlad& operator=(const AppIndicatorBlad&) = delete;

    // On the main thread (or before the loop runs): writes the icon where the
    // tray host can read it and makes the item. An icon that cannot be written
    // (the folder taken by a file, read-only, a full disk) costs only the
    // flame: the item shows a standard icon of the desktop's theme.
    std::expected<void, std::string> bouw(std::function<void(std::string)> bij_keuze) override;
    // From any thread: applies the differences on the main thread, later.
    void pas_toe(const app::toestand::MenubalkStand& nieuw, const std::optional<app::toestand::MenubalkStand>& oud) override;

    // What the item shows now, read back from the indicator and its menu (tests).
    struct Beeld {
        std::string label, titel, icoon, icoonmap;
        std::vector<app::integratie::BladRegel> menu;
        int menus_gebouwd = 0;
    };
    std::optional<Beeld> beeld();
    // Chooses a menu line as a click would (tests).
    bool kies(const std::string& id);

private:
    void pas_toe_hier(const app::toestand::MenubalkStand& nieuw, const std::optional<app::toestand::MenubalkStand>& oud);

    std::filesystem::path icoonmap_;
    app::basis::Hoofddraadwaarde<AppIndicator*> item_;
    GtkWidget* menu_ = nullptr;
    int menus_gebouwd_ = 0;
    std::function<void(std::string)> bij_keuze_;
};

}  // namespace zindra::schil
