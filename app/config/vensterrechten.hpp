#pragma once
// Which page may ask the native side for what. Our own three windows may invoke every
// program command and a few calls about their own window; start at login, the global
// shortcut, notifications and the updater are native-only and never reachable from a page.

#include <array>
#include <span>
#include <string_view>

namespace zindra::app::config {

inline constexpr std::array<std::string_view, 3> venster_labels{"hoofd", "mini", "schild"};

/// The window calls of the bridge ({"soort":"venster","actie":…}), always about the calling window.
inline constexpr std::array<std::string_view, 6> venster_acties{"toon", "verberg", "minimaliseer",
                                                                "focus", "sluit", "sleep"};

/// The program's commands, as the dispatcher names them.
inline constexpr std::array<std::string_view, 48> programma_opdrachten{
    "beeld",          "start_ronde",           "doof",                  "haal_binnen",
    "sla_pauze_over", "leg_terug",             "start_scroll",          "stop_scroll",
    "start_sleutel",  "wijzig_config",         "vangnet_aan",           "vangnet_uit_aanvragen",
    "vangnet_uit_annuleren", "schone_lei",     "zet_bereik",            "zet_voorkeur",
    "autostart_staat", "zet_autostart",        "site_catalogus",        "sites_erbij",
    "sites_weg",      "app_erbij",             "app_weg",               "apps_lijst",
    "app_icoon",      "browsers",              "toestemming",           "vraag_toestemming",
    "open_toestemmingen", "toon_schild_voorbeeld", "schild_stand",      "schild_actie",
    "venster",        "stop_app",              "log_regel",             "zoek_bijwerking",
    "werk_bij",       "proef",                 "sync_nu",               "maak_vuur",
    "wis_vuur",       "verlaat_vuur",          "verwijder_apparaat",    "hernoem_apparaat",
    "vraag_code",     "bekijk_code",           "keur_code",             "annuleer_code",
};

struct Vensterrechten {
    std::span<const std::string_view> vensters{venster_labels};
    std::span<const std::string_view> opdrachten{programma_opdrachten};
    std::span<const std::string_view> acties{venster_acties};

    bool is_venster(std::string_view label) const;
    /// A program command from the page of window `label`.
    bool mag_opdracht(std::string_view label, std::string_view opdracht) const;
    /// A window call from the page of window `label`.
    bool mag_vensteractie(std::string_view label, std::string_view actie) const;
};

}  // namespace zindra::app::config
