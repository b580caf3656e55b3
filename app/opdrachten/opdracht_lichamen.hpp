// The command bodies the table names, by module. Only the dispatcher's table
// and the tests use this header.
#pragma once

#include <optional>

#include "app/opdrachten/opdrachten.hpp"
#include "kern/lijsten.hpp"
#include "kern/staat.hpp"

namespace zindra::app::opdrachten::lichaam {

// The flame.
Uitslag start_ronde(const Opdrachtomgeving&, const Argumenten&);
Uitslag haal_binnen(const Opdrachtomgeving&, const Argumenten&);
Uitslag doof(const Opdrachtomgeving&, const Argumenten&);
Uitslag leg_terug(const Opdrachtomgeving&, const Argumenten&);
Uitslag sla_pauze_over(const Opdrachtomgeving&, const Argumenten&);
Uitslag start_scroll(const Opdrachtomgeving&, const Argumenten&);
Uitslag stop_scroll(const Opdrachtomgeving&, const Argumenten&);
Uitslag start_sleutel(const Opdrachtomgeving&, const Argumenten&);
Uitslag beeld(const Opdrachtomgeving&, const Argumenten&);

// The lock's settings.
Uitslag wijzig_config(const Opdrachtomgeving&, const Argumenten&);
Uitslag vangnet_aan(const Opdrachtomgeving&, const Argumenten&);
Uitslag vangnet_uit_aanvragen(const Opdrachtomgeving&, const Argumenten&);
Uitslag vangnet_uit_annuleren(const Opdrachtomgeving&, const Argumenten&);
Uitslag schone_lei(const Opdrachtomgeving&, const Argumenten&);
Uitslag zet_bereik(const Opdrachtomgeving&, const Argumenten&);

// The lock lists.
Uitslag app_weg(const Opdrachtomgeving&, const Argumenten&);
Uitslag app_erbij(const Opdrachtomgeving&, const Argumenten&);
Uitslag sites_weg(const Opdrachtomgeving&, const Argumenten&);
Uitslag sites_erbij(const Opdrachtomgeving&, const Argumenten&);
Uitslag site_catalogus(const Opdrachtomgeving&, const Argumenten&);

// The sync group: they wait on the sync service and answer through the handle.
Uitslag sync_nu(const Opdrachtomgeving&, const Argumenten&);
void maak_vuur(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void annuleer_code(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void wis_vuur(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void verlaat_vuur(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void verwijder_apparaat(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void hernoem_apparaat(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void keur_code(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void bekijk_code(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void vraag_code(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);

// Preferences, windows and the application.
Uitslag zet_voorkeur(const Opdrachtomgeving&, const Argumenten&);
Uitslag zet_autostart(const Opdrachtomgeving&, const Argumenten&);
Uitslag autostart_staat(const Opdrachtomgeving&, const Argumenten&);
Uitslag venster(const Opdrachtomgeving&, const Argumenten&);
Uitslag stop_app(const Opdrachtomgeving&, const Argumenten&);
Uitslag proef(const Opdrachtomgeving&, const Argumenten&);
Uitslag log_regel(const Opdrachtomgeving&, const Argumenten&);

// The update: both wait on the network and answer through the handle.
void zoek_bijwerking(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void werk_bij(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);

// The lock window.
Uitslag schild_stand(const Opdrachtomgeving&, const Argumenten&);
Uitslag schild_actie(const Opdrachtomgeving&, const Argumenten&);
Uitslag toon_schild_voorbeeld(const Opdrachtomgeving&, const Argumenten&);

// The refusal of a loosening step, or none when nothing stands in the way.
std::optional<std::string_view> vast_tekst(const kern::Werkstaat& ws, std::int64_t nu);

}  // namespace zindra::app::opdrachten::lichaam

namespace zindra::app::opdrachten {

// Texts shared by the bodies.
inline constexpr std::string_view tekst_vast_ronde = "Tijdens een ronde blijft je slot zoals het is.";
inline constexpr std::string_view tekst_vast_kluis = "De kluis is dicht. Aanpassen kan tijdens een openingstijd.";
inline constexpr std::string_view tekst_geen_website = "Dat is geen website. Probeer iets als youtube.com.";
using kern::max_lijst_lengte;
inline constexpr std::string_view tekst_lijst_vol = "De lijst is vol. Haal eerst iets weg.";

inline Uitslag niets() { return Uitslag(std::in_place); }
inline Uitslag weiger(std::string_view tekst) { return std::unexpected(std::string(tekst)); }

}  // namespace zindra::app::opdrachten
