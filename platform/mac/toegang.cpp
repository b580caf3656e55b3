#include "platform/mac/toegang.hpp"

namespace zindra::platform::mac {

std::string beschrijf(const ToegangFout& f) {
    switch (f.soort) {
        case ToegangFout::Stil: return "Stil";
        case ToegangFout::Ongeldig: return "Ongeldig";
        case ToegangFout::GeenToegang: return "GeenToegang";
        case ToegangFout::Geweigerd: break;
    }
    return "Geweigerd(" + std::to_string(f.code) + ")";
}

std::optional<ToegangFout> toegang_fout(std::int32_t status) {
    switch (status) {
        case ax_stil: return ToegangFout{ToegangFout::Stil, 0};
        case ax_ongeldig: return ToegangFout{ToegangFout::Ongeldig, 0};
        case ax_geen_toegang: return ToegangFout{ToegangFout::GeenToegang, 0};
        default: return std::nullopt;
    }
}

namespace {

Toegangs<std::optional<Waarde>> uitkomst(AxKopie k) {
    if (k.status == ax_gelukt) return std::move(k.waarde);
    if (auto f = toegang_fout(k.status)) return std::unexpected(*f);
    return std::nullopt;
}

Toegangs<void> handeling(std::int32_t status) {
    if (status == ax_gelukt) return {};
    if (auto f = toegang_fout(status)) return std::unexpected(*f);
    return std::unexpected(ToegangFout{ToegangFout::Geweigerd, status});
}

}  // namespace

Toegangs<std::optional<Waarde>> kopieer_waarde(Toegang& t, Element e, std::string_view attribuut) {
    return uitkomst(t.kopieer(e, attribuut));
}

Toegangs<std::optional<Waarde>> kopieer_waarden(Toegang& t, Element e, const std::vector<std::string_view>& attributen) {
    return uitkomst(t.kopieer_meerdere(e, attributen));
}

std::optional<std::string> waarde_als_tekst(const Waarde& w) {
    if (auto s = std::get_if<std::string>(&w.v)) return *s;
    if (auto u = std::get_if<Url>(&w.v)) return u->absoluut;
    return std::nullopt;
}

const Waarde* waarde_op(const Waarde& w, std::size_t index) {
    auto lijst = std::get_if<Waardelijst>(&w.v);
    if (!lijst || index >= lijst->size()) return nullptr;
    return &(*lijst)[index];
}

const Waarde* waarde_op(const std::optional<Waarde>& w, std::size_t index) { return w ? waarde_op(*w, index) : nullptr; }

std::optional<Element> element_op(const Waarde& lijst, std::size_t index) {
    auto w = waarde_op(lijst, index);
    if (!w) return std::nullopt;
    if (auto e = std::get_if<Element>(&w->v)) return *e;
    return std::nullopt;
}

std::vector<Element> elementen_van(const Waarde& w) {
    std::vector<Element> uit;
    auto lijst = std::get_if<Waardelijst>(&w.v);
    if (!lijst) return uit;
    uit.reserve(4);
    for (std::size_t i = 0; i < lijst->size(); ++i)
        if (auto e = element_op(w, i)) uit.push_back(*e);
    return uit;
}

Toegangs<void> druk_knop(Toegang& t, Element e) { return handeling(t.voer_uit(e, "AXPress")); }

Toegangs<void> zet_waarde(Toegang& t, Element e, std::string_view tekst) {
    return handeling(t.zet_attribuut(e, "AXValue", Waarde{std::string(tekst)}));
}

}  // namespace zindra::platform::mac
