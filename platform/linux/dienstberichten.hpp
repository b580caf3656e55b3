// The messages between the program and its desktop service
// (zindra-bureaudienst): one JSON object per packet of a SOCK_SEQPACKET
// socket pair. JSON because the messages are few and small (a handful per
// guard round) and a new call then needs no format of its own: its
// arguments and answer are encoded from the member's own types.
//
//   hello    {"hallo": {"versie", "naam", "scherm", "typen", "beperking", "verschijnt", "raadt"}}
//            as soon as the window system answers, then
//   tabs     {"tabs": true|false}   whether it reaches the accessibility bus,
//            once it tried (tab calls wait for it; window calls do not)
//   request  {"id": n, "m": "tabs.lees", "a": [pid, soort]}
//   answer   {"id": n, "r": <answer>}  or  {"id": n, "fout": "..."}
//   notice   {"wissel": true}   the front application may have changed
//   ping     {"id": n, "m": "leef", "a": []}  answered {"id": n, "r": true}
//            by the reading loop itself, whatever the clients are doing
//   log line {"log": "..."}     for the program's log (the window system's back end)
//
// The notice and the log line are the messages the service sends unasked;
// the notice where its window system pushes such news. The notice wakes the
// guard early; after one the service sends none until the program asks a
// window call again, so a storm of events costs one packet. Where the notices cover every change of the front
// ("dekt" below), the program reads the front again only after one, so the
// service never drops one.
//
// Answers about a window also carry the window system's line ("beperking",
// read without a round trip) and whether its notices cover every change of
// the front now ("dekt"); answers about a browser process whether it was seen
// without a tree ("zb"): the program answers these at once from what it last
// heard.
//
// A new call of Tabdienst or Venstersysteem: one Methode line below and its
// place in tab_methoden or venster_methoden (the service serves those), and
// one forwarding override in op_afstand.cpp with its deadline.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/linux/tabdienst.hpp"
#include "platform/linux/venstersysteem.hpp"

namespace zindra::platform::linuxos::berichten {

using Json = nlohmann::json;

// The descriptor the service finds its end of the socket pair on.
inline constexpr int lijn = 3;
// Raised with "versie" when the messages change shape.
inline constexpr int protocolversie = 3;
// The ping: the program trusts the silence of a service only while it knows
// the service is alive.
inline constexpr std::string_view levensteken = "leef";
// The largest packet either side reads; a request or answer is a few hundred bytes.
inline constexpr std::size_t max_bericht = 256 * 1024;

// A message that does not have the shape its call expects.
struct Berichtfout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- values

template <class T>
struct Waarde;

template <>
struct Waarde<bool> {
    static Json naar(bool b) { return b; }
    static bool van(const Json& j) {
        if (!j.is_boolean()) throw Berichtfout("geen waarheidswaarde");
        return j.get<bool>();
    }
};

// Sent as whether it was done: no answer is the program's to tell, never the service's.
template <>
struct Waarde<Afloop> {
    static Json naar(Afloop a) { return static_cast<bool>(a); }
    static Afloop van(const Json& j) { return Afloop(Waarde<bool>::van(j)); }
};

template <>
struct Waarde<std::int32_t> {
    static Json naar(std::int32_t v) { return v; }
    static std::int32_t van(const Json& j) {
        if (!j.is_number_integer()) throw Berichtfout("geen geheel getal");
        auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            throw Berichtfout("getal buiten bereik");
        return static_cast<std::int32_t>(v);
    }
};

template <>
struct Waarde<std::string> {
    static Json naar(const std::string& s) { return s; }
    static std::string van(const Json& j) {
        if (!j.is_string()) throw Berichtfout("geen tekst");
        return j.get<std::string>();
    }
};

// Sent as text, received into a std::string the call's string_view then points into.
template <>
struct Waarde<std::string_view> {
    static Json naar(std::string_view s) { return std::string(s); }
};

template <>
struct Waarde<std::chrono::nanoseconds> {
    static Json naar(std::chrono::nanoseconds d) { return static_cast<std::int64_t>(d.count()); }
    static std::chrono::nanoseconds van(const Json& j) {
        if (!j.is_number_integer()) throw Berichtfout("geen tijd");
        return std::chrono::nanoseconds(j.get<std::int64_t>());
    }
};

template <class T>
    requires std::is_enum_v<T>
struct Waarde<T> {
    using Onder = std::underlying_type_t<T>;
    static Json naar(T v) { return static_cast<std::int64_t>(v); }
    static T van(const Json& j) {
        if (!j.is_number_integer()) throw Berichtfout("geen soort");
        auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<Onder>::min() || v > std::numeric_limits<Onder>::max())
            throw Berichtfout("soort buiten bereik");
        return static_cast<T>(v);
    }
};

template <class T>
struct Waarde<std::optional<T>> {
    static Json naar(const std::optional<T>& v) { return v ? Waarde<T>::naar(*v) : Json(nullptr); }
    static std::optional<T> van(const Json& j) {
        if (j.is_null()) return std::nullopt;
        return Waarde<T>::van(j);
    }
};

template <class T>
struct Waarde<std::vector<T>> {
    static Json naar(const std::vector<T>& v) {
        Json j = Json::array();
        for (const auto& x : v) j.push_back(Waarde<T>::naar(x));
        return j;
    }
    static std::vector<T> van(const Json& j) {
        if (!j.is_array()) throw Berichtfout("geen lijst");
        std::vector<T> uit;
        uit.reserve(j.size());
        for (const auto& x : j) uit.push_back(Waarde<T>::van(x));
        return uit;
    }
};

template <>
struct Waarde<TabLezing> {
    static Json naar(const TabLezing& l) {
        return Json::array({Waarde<TabLezing::Soort>::naar(l.soort), l.adres, l.adresbalk});
    }
    static TabLezing van(const Json& j) {
        if (!j.is_array() || j.size() != 3) throw Berichtfout("geen lezing");
        auto soort = Waarde<TabLezing::Soort>::van(j[0]);
        if (soort > TabLezing::Stil) throw Berichtfout("onbekende lezing");
        return TabLezing{soort, Waarde<std::string>::van(j[1]), Waarde<bool>::van(j[2])};
    }
};

// ---- calls

// What a call keeps of its argument while it runs.
template <class T>
using Opslag = std::conditional_t<std::is_same_v<std::remove_cvref_t<T>, std::string_view>, std::string,
                                  std::remove_cvref_t<T>>;

template <class>
struct Lid;
template <class C, class R, class... A>
struct Lid<R (C::*)(A...)> {
    using Dienst = C;
    using Uitkomst = R;
    using Parameters = std::tuple<std::remove_cvref_t<A>...>;
    using Args = std::tuple<Opslag<A>...>;
};

// One call of a service by its name on the wire.
template <auto F>
struct Methode {
    using Soort = Lid<decltype(F)>;
    std::string_view naam;
};

// The arguments of a request, each encoded as the member's parameter.
template <auto F, class... A>
Json args_naar(const A&... a) {
    using P = typename Lid<decltype(F)>::Parameters;
    static_assert(sizeof...(A) == std::tuple_size_v<P>, "every argument of the call");
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        Json j = Json::array();
        (j.push_back(Waarde<std::tuple_element_t<I, P>>::naar(a)), ...);
        return j;
    }(std::index_sequence_for<A...>{});
}

// The answer of a call, or `stil` when there was none or it had another shape.
template <auto F>
typename Lid<decltype(F)>::Uitkomst uitkomst_van(const std::optional<Json>& antwoord,
                                                 typename Lid<decltype(F)>::Uitkomst stil) {
    if (!antwoord) return stil;
    auto r = antwoord->find("r");
    if (r == antwoord->end()) return stil;
    try {
        return Waarde<typename Lid<decltype(F)>::Uitkomst>::van(*r);
    } catch (const std::exception&) {
        return stil;
    }
}

template <class Tuple, std::size_t... I>
Tuple args_van(const Json& j, std::index_sequence<I...>) {
    return Tuple{Waarde<std::tuple_element_t<I, Tuple>>::van(j[I])...};
}

template <class Tuple>
Tuple args_van(const Json& j) {
    constexpr auto n = std::tuple_size_v<Tuple>;
    if (!j.is_array() || j.size() != n) throw Berichtfout("verkeerd aantal argumenten");
    return args_van<Tuple>(j, std::make_index_sequence<n>{});
}

// Runs the call on `d` with the arguments of a request; its answer as JSON.
template <auto F>
Json voer_uit(typename Lid<decltype(F)>::Dienst& d, const typename Lid<decltype(F)>::Args& a) {
    using L = Lid<decltype(F)>;
    return Waarde<typename L::Uitkomst>::naar(std::apply([&](const auto&... x) { return (d.*F)(x...); }, a));
}

// The calls of the tab service the desktop service serves. zonder_boom is no
// call: the program answers it from the "zb" of the answers.
inline constexpr Methode<&Tabdienst::actieve_pid> tabs_actieve_pid{"tabs.actieve_pid"};
inline constexpr Methode<&Tabdienst::lees> tabs_lees{"tabs.lees"};
inline constexpr Methode<&Tabdienst::typ_adres> tabs_typ_adres{"tabs.typ_adres"};
inline constexpr Methode<&Tabdienst::bevestig> tabs_bevestig{"tabs.bevestig"};
inline constexpr Methode<&Tabdienst::onthoud_tabblad> tabs_onthoud_tabblad{"tabs.onthoud_tabblad"};
inline constexpr Methode<&Tabdienst::open_in_browser> tabs_open_in_browser{"tabs.open_in_browser"};
inline constexpr Methode<&Tabdienst::geeft_door> tabs_geeft_door{"tabs.geeft_door"};
inline constexpr Methode<&Tabdienst::stop_overdracht> tabs_stop_overdracht{"tabs.stop_overdracht"};
inline constexpr Methode<&Tabdienst::toont_ergens> tabs_toont_ergens{"tabs.toont_ergens"};
inline constexpr Methode<&Tabdienst::sluit_onthouden> tabs_sluit_onthouden{"tabs.sluit_onthouden"};
inline constexpr Methode<&Tabdienst::sluit_venster_zonder_tabs> tabs_sluit_venster_zonder_tabs{
    "tabs.sluit_venster_zonder_tabs"};
inline constexpr std::tuple tab_methoden{tabs_actieve_pid,     tabs_lees,            tabs_typ_adres,
                                         tabs_bevestig,        tabs_onthoud_tabblad, tabs_open_in_browser,
                                         tabs_toont_ergens,    tabs_sluit_onthouden, tabs_sluit_venster_zonder_tabs,
                                         tabs_geeft_door,      tabs_stop_overdracht};

// The calls of the window system. naam, heeft_scherm and bus_kan_typen come
// once in the hello, beperking with every answer.
inline constexpr Methode<&Venstersysteem::voorste_pid> vensters_voorste_pid{"vensters.voorste_pid"};
inline constexpr Methode<&Venstersysteem::kent_voorgrond> vensters_kent_voorgrond{"vensters.kent_voorgrond"};
inline constexpr Methode<&Venstersysteem::verberg> vensters_verberg{"vensters.verberg"};
inline constexpr Methode<&Venstersysteem::verberg_voorste> vensters_verberg_voorste{"vensters.verberg_voorste"};
inline constexpr Methode<&Venstersysteem::haal_terug> vensters_haal_terug{"vensters.haal_terug"};
inline constexpr Methode<&Venstersysteem::toont> vensters_toont{"vensters.toont"};
inline constexpr Methode<&Venstersysteem::verhef_eigen> vensters_verhef_eigen{"vensters.verhef_eigen"};
inline constexpr Methode<&Venstersysteem::pids_met_venster> vensters_pids_met_venster{"vensters.pids_met_venster"};
inline constexpr Methode<&Venstersysteem::vensterklasse> vensters_vensterklasse{"vensters.vensterklasse"};
// Asked only where the hello said the window system tells ("verschijnt").
inline constexpr Methode<&Venstersysteem::verschenen> vensters_verschenen{"vensters.verschenen"};
inline constexpr std::tuple venster_methoden{vensters_voorste_pid,       vensters_kent_voorgrond, vensters_verberg,
                                             vensters_haal_terug,        vensters_verhef_eigen,
                                             vensters_pids_met_venster, vensters_vensterklasse,
                                             vensters_verschenen,        vensters_verberg_voorste,
                                             vensters_toont};

}  // namespace zindra::platform::linuxos::berichten
