#include "app/proces/startopties.hpp"

#include "app/integratie/voorgrond.hpp"

#include <charconv>
#include <type_traits>
#include <utility>

namespace zindra::app::proces {

bool heeft_optie(std::span<const std::string> args, std::string_view optie) {
    for (const auto& a : args)
        if (a == optie) return true;
    return false;
}

RolKeuze kies_rol(std::span<const std::string> args) {
    if (heeft_optie(args, "--aflossing")) return {Rol::Aflossing, heeft_optie(args, "--zichtbaar")};
    if (heeft_optie(args, "--waakhond")) return {Rol::Waakhond, false};
    if (heeft_optie(args, "--reserve")) return {Rol::Reserve, false};
    return {Rol::App, false};
}

namespace {

// A decimal with an optional leading "+" (and "-" when T is signed); the whole
// text must be the number.
template <class T>
std::optional<T> lees_getal(std::string_view s) {
    bool plus = !s.empty() && s[0] == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    if (s[0] == '-' && (plus || !std::is_signed_v<T>)) return std::nullopt;
    T w{};
    auto [eind, fout] = std::from_chars(s.data(), s.data() + s.size(), w);
    if (fout != std::errc{} || eind != s.data() + s.size()) return std::nullopt;
    return w;
}

std::optional<std::string_view> eerste_met(std::span<const std::string> args, std::string_view voorvoegsel) {
    for (const auto& a : args)
        if (std::string_view(a).starts_with(voorvoegsel)) return std::string_view(a).substr(voorvoegsel.size());
    return std::nullopt;
}

}  // namespace

Herstart lees_herstart(std::span<const std::string> args) {
    auto waarde = eerste_met(args, "--herstart=");
    if (!waarde) return {};
    auto dubbelepunt = waarde->find(':');
    if (dubbelepunt == std::string_view::npos) return {};
    auto teller = lees_getal<std::uint32_t>(waarde->substr(0, dubbelepunt));
    auto tijd = lees_getal<std::int64_t>(waarde->substr(dubbelepunt + 1));
    if (!teller || !tijd) return {};
    return {*tijd, *teller};
}

std::string herstart_optie(Herstart h) {
    return "--herstart=" + std::to_string(h.teller) + ":" + std::to_string(h.tijd);
}

std::optional<std::string> lees_logmap(std::span<const std::string> args) {
    auto w = eerste_met(args, "--logboek=");
    if (!w) return std::nullopt;
    return std::string(*w);
}

StartOpties StartOpties::uit_args(std::span<const std::string> args) {
    StartOpties o;
    auto h = lees_herstart(args);
    o.herstart_tijd = h.tijd;
    o.herstart_teller = h.teller;
    o.verborgen = heeft_optie(args, "--verborgen");
    if (o.verborgen) {
        integratie::voorgrond_pauze().fetch_add(1);
        o.houdt_voorgrond_ = true;
    }
    return o;
}

StartOpties::StartOpties(StartOpties&& o) noexcept
    : profiel(std::move(o.profiel)),
      herstart_tijd(o.herstart_tijd),
      herstart_teller(o.herstart_teller),
      verborgen(o.verborgen),
      houdt_voorgrond_(std::exchange(o.houdt_voorgrond_, false)) {}

StartOpties& StartOpties::operator=(StartOpties&& o) noexcept {
    if (this != &o) {
        laat_voorgrond_los();
        profiel = std::move(o.profiel);
        herstart_tijd = o.herstart_tijd;
        herstart_teller = o.herstart_teller;
        verborgen = o.verborgen;
        houdt_voorgrond_ = std::exchange(o.houdt_voorgrond_, false);
    }
    return *this;
}

StartOpties::~StartOpties() { laat_voorgrond_los(); }

void StartOpties::laat_voorgrond_los() {
    if (std::exchange(houdt_voorgrond_, false)) integratie::voorgrond_pauze().fetch_sub(1);
}

std::vector<std::string> args_van(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

}  // namespace zindra::app::proces
