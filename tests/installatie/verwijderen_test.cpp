// The README's list for removing Zindra names every place the program and its
// install write, as the program computes them for a plain home, and how to
// undo the desktop settings it changes: GNOME Shell's list of extensions and
// the desktop's accessibility.
#include "app/integratie/xdg_meestarten.hpp"
#include "app/opslag/opslag.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using zindra::proef::Omgevingswaarde;

TEST(Verwijderen, TheReadmeNamesEveryPlaceZindraWrites) {
    std::string readme = zindra::proef::lees_bestand(fs::path(ZINDRA_BRON) / "README.md");
    ASSERT_FALSE(readme.empty());
    Omgevingswaarde home{"HOME", "/home/iemand"};
    Omgevingswaarde data{"XDG_DATA_HOME", nullptr}, state{"XDG_STATE_HOME", nullptr}, config{"XDG_CONFIG_HOME", nullptr};
    auto kort = [](const std::optional<fs::path>& p) {
        std::string s = p ? p->string() : "";
        return s.starts_with("/home/iemand/") ? "~/" + s.substr(13) : s;
    };
    const std::string plekken[] = {
        kort(zindra::app::opslag::data_map()),
        kort(zindra::app::opslag::reserve_map()),
        kort(zindra::app::integratie::autostart_map()) + "/nl.zindra.app.desktop",
        // The install (scripts/installatie.sh), and the tray icon's folder: in
        // the session's runtime folder, or where the session has none, the cache.
        "~/.local/lib/zindra",
        "~/.local/bin/zindra",
        "~/.local/share/applications/nl.zindra.app.desktop",
        "~/.local/share/icons/hicolor/scalable/apps/nl.zindra.app.svg",
        // The tray icon and the KWin script (kwin_script.cpp): in the
        // session's runtime folder, or where the session has none, the cache.
        "$XDG_RUNTIME_DIR/zindra",
        "~/.cache/zindra",
        // The GNOME Shell extension's copy for the user (gnome_uitbreiding.cpp).
        "~/.local/share/gnome-shell/extensions/zindra@zindra.nl",
    };
    auto rm = readme.find("    rm -r ");
    ASSERT_NE(rm, std::string::npos);
    std::string regel = readme.substr(rm, readme.find("\n\n", rm) - rm);
    for (const auto& plek : plekken) {
        EXPECT_NE(readme.find("| `" + plek + "` |"), std::string::npos) << plek << " ontbreekt in de tabel";
        EXPECT_NE(regel.find(plek), std::string::npos) << plek << " ontbreekt in de rm-regel";
    }
    EXPECT_NE(readme.find("| `$XDG_RUNTIME_DIR/zindra` | the tray icon and, under KDE Plasma on Wayland, the KWin script"),
              std::string::npos);
    EXPECT_NE(readme.find("gsettings set org.gnome.desktop.interface toolkit-accessibility false"), std::string::npos);
    // The extension's entry among GNOME Shell's enabled extensions, taken out.
    auto gnome = readme.find("    gsettings set org.gnome.shell enabled-extensions ");
    ASSERT_NE(gnome, std::string::npos) << "hoe de uitbreiding uit org.gnome.shell enabled-extensions gaat";
    EXPECT_NE(readme.find("'zindra@zindra.nl'", gnome), std::string::npos);
}
