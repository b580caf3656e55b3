// Installed applications, icons and addresses through GIO, against a desktop
// of our own: a temporary XDG data folder with desktop entries, a user folder
// that masks one of them, a Flatpak export folder and a small icon theme.
// GIO reads the XDG variables once, so this runs in a process of its own.
#include "platform/linux/gio_apps.hpp"
#include "platform/linux/gio_iconen.hpp"
#include "platform/linux/gio_openen.hpp"

#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

using namespace zindra::platform;
namespace fs = std::filesystem;

namespace {

fs::path wortel;

void schrijf(const fs::path& p, const std::string& inhoud) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << inhoud;
}

void entry(const fs::path& map, const std::string& bestand, const std::string& naam, const std::string& extra = "") {
    schrijf(map / bestand, "[Desktop Entry]\nType=Application\nName=" + naam + "\nExec=zindra-proefprogramma %U\n" + extra);
}

// A square picture of `maat` pixels, saved as PNG.
void teken_png(const fs::path& p, int b, int h) {
    fs::create_directories(p.parent_path());
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, b, h);
    gdk_pixbuf_fill(pb, 0xd04020ff);
    ASSERT_TRUE(gdk_pixbuf_save(pb, p.c_str(), "png", nullptr, nullptr));
    g_object_unref(pb);
}

class ProefBureaublad : public testing::Environment {
public:
    void SetUp() override {
        char sjabloon[] = "/tmp/zindra-gio-XXXXXX";
        ASSERT_NE(::mkdtemp(sjabloon), nullptr);
        wortel = sjabloon;
        auto bin = wortel / "bin";
        schrijf(bin / "zindra-proefprogramma", "#!/bin/sh\nexit 0\n");
        fs::permissions(bin / "zindra-proefprogramma", fs::perms::owner_all);
        ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);

        auto apps = wortel / "data/applications";
        entry(apps, "alfa.desktop", "alfa");
        entry(apps, "beta.desktop", "Beta", "Icon=zindra-proef\n");
        entry(apps, "discord.desktop", "Discord", "Icon=" + (wortel / "discord.png").string() + "\n");
        entry(apps, "verborgen.desktop", "Verborgen", "NoDisplay=true\n");
        entry(apps, "weg.desktop", "Weg", "Hidden=true\n");
        entry(apps, "alleen-kde.desktop", "Alleen KDE", "OnlyShowIn=KDE;\n");
        entry(apps, "niet-gnome.desktop", "Niet GNOME", "NotShowIn=GNOME;\n");
        entry(apps, "zonder-programma.desktop", "Zonder programma", "TryExec=zindra-bestaat-niet\n");
        entry(apps, "instellingen.desktop", "Instellingen", "Categories=GNOME;GTK;Settings;\n");
        entry(apps, "terminal.desktop", "Terminal", "Categories=GTK;System;TerminalEmulator;\n");
        entry(apps, "gemaskeerd.desktop", "Gemaskeerd");
        entry(apps, "spel/kaarten.desktop", "Kaarten", "Categories=Game;CardGame;\n");
        schrijf(apps / "geen-app.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org/\n");
        // The user's folder hides a system entry.
        auto thuis = wortel / "thuis";
        schrijf(thuis / "applications/gemaskeerd.desktop", "[Desktop Entry]\nType=Application\nName=G\nHidden=true\n");
        // A Flatpak export the session does not name, and one GIO knows already.
        entry(wortel / "flatpak/applications", "com.spotify.Client.desktop", "Spotify");
        entry(wortel / "flatpak/applications", "alfa.desktop", "Alfa uit Flatpak");

        auto iconen = wortel / "data/icons/hicolor";
        schrijf(iconen / "index.theme",
                "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        teken_png(iconen / "48x48/apps/zindra-proef.png", 48, 48);
        teken_png(wortel / "discord.png", 32, 16);

        // Pictures are recognised through the shared MIME database, which lives
        // beside the entries in a data folder.
        if (fs::exists("/usr/share/mime")) fs::create_directory_symlink("/usr/share/mime", wortel / "data/mime");
        ::setenv("XDG_DATA_DIRS", (wortel / "data").c_str(), 1);
        ::setenv("XDG_DATA_HOME", thuis.c_str(), 1);
        ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    }
    void TearDown() override {
        std::error_code fout;
        fs::remove_all(wortel, fout);
    }
};

[[maybe_unused]] auto* const omgeving = testing::AddGlobalTestEnvironment(new ProefBureaublad);

std::vector<std::string> exportmappen() { return {(wortel / "flatpak/applications").string()}; }

struct Png {
    int breedte = 0, hoogte = 0;
    bool alfa = false;
    std::uint8_t midden_alfa = 0, hoek_alfa = 0;
};
std::optional<Png> lees_png(const std::string& bytes) {
    GdkPixbufLoader* l = gdk_pixbuf_loader_new_with_type("png", nullptr);
    bool ok = gdk_pixbuf_loader_write(l, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) &&
              gdk_pixbuf_loader_close(l, nullptr);
    std::optional<Png> uit;
    if (GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(l) : nullptr) {
        int rij = gdk_pixbuf_get_rowstride(pb), n = gdk_pixbuf_get_n_channels(pb);
        const guchar* px = gdk_pixbuf_read_pixels(pb);
        int b = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
        bool alfa = gdk_pixbuf_get_has_alpha(pb);
        uit = Png{b, h, alfa, alfa ? px[(h / 2) * rij + (b / 2) * n + 3] : std::uint8_t(255), alfa ? px[3] : std::uint8_t(255)};
    }
    g_object_unref(l);
    return uit;
}

}  // namespace

TEST(GioApps, ListsWhatTheDesktopShowsAndLeavesOutWhatItHides) {
    std::map<std::string, gio::DesktopApp> gevonden;
    for (auto& a : gio::zichtbare_apps(exportmappen())) gevonden.emplace(a.id, a);

    struct Geval {
        std::string id;
        std::optional<std::string> naam;  // none: left out
        bool systeem = false;
    };
    const Geval gevallen[] = {
        {"alfa", "alfa"},
        {"beta", "Beta"},
        {"discord", "Discord"},
        {"spel-kaarten", "Kaarten"},                // a subfolder joins the id with "-"
        {"com.spotify.Client", "Spotify"},          // from the export folder
        {"instellingen", "Instellingen", true},     // shown, but the desktop's own
        {"terminal", "Terminal", true},
        {"verborgen", std::nullopt},                // NoDisplay
        {"weg", std::nullopt},                      // Hidden
        {"gemaskeerd", std::nullopt},               // hidden by the user's entry
        {"alleen-kde", std::nullopt},               // OnlyShowIn another desktop
        {"niet-gnome", std::nullopt},               // NotShowIn this one
        {"zonder-programma", std::nullopt},         // TryExec not found
        {"geen-app", std::nullopt},                 // not an application
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.id);
        auto it = gevonden.find(g.id);
        ASSERT_EQ(it != gevonden.end(), g.naam.has_value());
        if (!g.naam) continue;
        EXPECT_EQ(it->second.naam, *g.naam);
        EXPECT_TRUE(fs::exists(it->second.pad));
        EXPECT_EQ(gio::is_systeem_app(it->second), g.systeem);
    }
    EXPECT_EQ(gevonden.size(), 7u);
    EXPECT_EQ(gevonden.at("alfa").pad, (wortel / "data/applications/alfa.desktop").string())
        << "the data folders win over an export of the same id";
}

TEST(GioApps, FindsAnApplicationByItsDesktopFileId) {
    for (std::string_view id : {"beta", "beta", "com.spotify.Client", "COM.SPOTIFY.CLIENT.DESKTOP"}) {
        SCOPED_TRACE(id);
        auto app = gio::zoek_app(id, exportmappen());
        ASSERT_TRUE(app.has_value());
        EXPECT_TRUE(gio::zelfde_desktop_id(app->id, id));
    }
    EXPECT_FALSE(gio::zoek_app("niet-geinstalleerd.desktop", exportmappen()).has_value());
    EXPECT_TRUE(gio::zelfde_desktop_id("Firefox-ESR", "firefox-esr.desktop"));
    EXPECT_FALSE(gio::zelfde_desktop_id("firefox", "firefox-esr.desktop"));
}

TEST(GioIconen, DrawsTheEntrysIconAsASquarePngWithAlpha) {
    auto beta = lees_png(gio::icoon_png((wortel / "data/applications/beta.desktop").string()).value_or(""));
    ASSERT_TRUE(beta.has_value()) << "a themed icon";
    EXPECT_EQ(beta->breedte, 64);
    EXPECT_EQ(beta->hoogte, 64);
    EXPECT_TRUE(beta->alfa);
    EXPECT_EQ(beta->midden_alfa, 255);

    // A wide picture by absolute path keeps its proportions: the corners stay clear.
    auto discord = lees_png(gio::icoon_png((wortel / "data/applications/discord.desktop").string()).value_or(""));
    ASSERT_TRUE(discord.has_value());
    EXPECT_EQ(discord->breedte, 64);
    EXPECT_EQ(discord->midden_alfa, 255);
    EXPECT_EQ(discord->hoek_alfa, 0);

    EXPECT_FALSE(gio::icoon_png((wortel / "bestaat-niet.desktop").string()).has_value());
    EXPECT_FALSE(gio::icoon_png((wortel / "data/applications/alfa.desktop").string()).has_value())
        << "no icon named and no generic one in this theme";
}

TEST(GioOpenen, KnowsTheDesktopFromItsList) {
    using enum gio::Bureaubladsoort;
    const std::pair<std::string_view, gio::Bureaubladsoort> gevallen[] = {
        {"GNOME", Gnome}, {"ubuntu:GNOME", Gnome}, {"KDE", Kde}, {"XFCE", Anders}, {"", Anders}, {"GNOMEX", Anders}};
    for (auto [tekst, soort] : gevallen) EXPECT_EQ(gio::bureaubladsoort(tekst), soort) << tekst;
}

TEST(GioOpenen, WithoutAKnownSettingsPageTellsWhatToSwitchOn) {
    ::setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    auto r = gio::open_toegankelijkheid();
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), gio::toegankelijkheid_uitleg);
}
