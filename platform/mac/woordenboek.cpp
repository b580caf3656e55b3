#include "platform/mac/woordenboek.hpp"

#include <filesystem>
#include <fstream>

#include "kern/json.hpp"
#include "platform/mac/bundel.hpp"
#include "platform/tekst.hpp"

namespace zindra::platform::mac {

namespace {

bool ascii_wit(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && ascii_wit(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii_wit(s.back())) s.remove_suffix(1);
    return s;
}

std::string vervang_alles(std::string_view s, std::string_view van, std::string_view naar) {
    std::string uit;
    uit.reserve(s.size());
    for (std::size_t p = 0;;) {
        auto q = s.find(van, p);
        if (q == std::string_view::npos) {
            uit.append(s.substr(p));
            return uit;
        }
        uit.append(s.substr(p, q - p)).append(naar);
        p = q + van.size();
    }
}

std::string attribuut_klein(std::string_view attributen, std::string_view sleutel) {
    auto w = lees_attribuut(attributen, sleutel);
    return w ? klein_ascii(*w) : std::string();
}

}  // namespace

TabTermen standaard_termen(BrowserSoort soort) {
    if (soort == BrowserSoort::Safari) return {code("cwin"), code("cTab"), code("pURL")};
    return {code("cwin"), code("acTa"), code("URL ")};
}

std::optional<std::string_view> lees_attribuut(std::string_view rest, std::string_view sleutel) {
    for (;;) {
        while (!rest.empty() && ascii_wit(rest.front())) rest.remove_prefix(1);
        auto is = rest.find('=');
        if (is == std::string_view::npos) return std::nullopt;
        auto naam = rest.substr(0, is);
        while (!naam.empty() && ascii_wit(naam.back())) naam.remove_suffix(1);
        rest.remove_prefix(is + 1);
        while (!rest.empty() && ascii_wit(rest.front())) rest.remove_prefix(1);
        if (rest.empty()) return std::nullopt;
        char q = rest.front();
        if (q != '"' && q != '\'') return std::nullopt;
        auto eind = rest.find(q, 1);
        if (eind == std::string_view::npos) return std::nullopt;
        auto waarde = rest.substr(1, eind - 1);
        if (naam == sleutel) return waarde;
        rest.remove_prefix(eind + 1);
    }
}

std::optional<Code> ontcijfer_entiteit(std::optional<std::string_view> waarde) {
    if (!waarde) return std::nullopt;
    std::string w(*waarde);
    if (w.find('&') != std::string::npos) {
        w = vervang_alles(w, "&lt;", "<");
        w = vervang_alles(w, "&gt;", ">");
        w = vervang_alles(w, "&quot;", "\"");
        w = vervang_alles(w, "&apos;", "'");
        w = vervang_alles(w, "&amp;", "&");
    }
    if (w.size() == 10 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        std::string_view cijfers = std::string_view(w).substr(2);
        if (cijfers.front() == '+') cijfers.remove_prefix(1);
        if (cijfers.empty()) return std::nullopt;
        Code c = 0;
        for (char ch : cijfers) {
            Code d;
            if (ch >= '0' && ch <= '9') d = Code(ch - '0');
            else if (ch >= 'a' && ch <= 'f') d = Code(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F') d = Code(ch - 'A' + 10);
            else return std::nullopt;
            c = (c << 4) | d;
        }
        return c;
    }
    if (w.size() == 4) {
        Code c = 0;
        for (char ch : w) {
            auto b = static_cast<unsigned char>(ch);
            if (b < 0x20 || b > 0x7E) return std::nullopt;
            c = (c << 8) | b;
        }
        return c;
    }
    return std::nullopt;
}

void loop_woordenboek(WoordenboekStand& s, const Tag& tag) {
    if (tag.eind) {
        if (tag.naam == "class" || tag.naam == "class-extension") s.klasse.clear();
        return;
    }
    if (tag.naam == "class") {
        std::string naam = attribuut_klein(tag.attributen, "name");
        if (naam == "window" && !s.vensterklasse) s.vensterklasse = ontcijfer_entiteit(lees_attribuut(tag.attributen, "code"));
        s.klasse = tag.zelfsluitend ? std::string() : std::move(naam);
    } else if (tag.naam == "class-extension") {
        s.klasse = tag.zelfsluitend ? std::string() : attribuut_klein(tag.attributen, "extends");
    } else if (tag.naam == "property") {
        auto naam = lees_attribuut(tag.attributen, "name");
        if (!naam) return;
        auto c = ontcijfer_entiteit(lees_attribuut(tag.attributen, "code"));
        if (!c) return;
        if (gelijk_ascii(*naam, s.doel) && !s.tabblad) {
            auto type = lees_attribuut(tag.attributen, "type");
            s.tabblad = WoordenboekStand::Tabblad{*c, type ? klein_ascii(*type) : std::string("tab")};
        } else if (gelijk_ascii(*naam, "URL")) {
            s.adressen.emplace_back(s.klasse, *c);
        }
    }
}

void scan_woordenboek(std::string_view t, WoordenboekStand& stand) {
    static constexpr std::pair<std::string_view, std::string_view> overslaan[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    std::size_t i = 0;
    for (;;) {
        auto lt = t.find('<', i);
        if (lt == std::string_view::npos) return;
        bool overgeslagen = false;
        for (auto [open, dicht] : overslaan) {
            if (t.substr(lt).starts_with(open)) {
                auto eind = t.find(dicht, lt + open.size());
                if (eind == std::string_view::npos) return;
                i = eind + dicht.size();
                overgeslagen = true;
                break;
            }
        }
        if (overgeslagen) continue;
        std::size_t j = lt + 1;
        char quote = 0;
        for (; j < t.size(); ++j) {
            char c = t[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (j >= t.size()) return;
        auto binnen = t.substr(lt + 1, j - lt - 1);
        Tag tag;
        if (binnen.starts_with('/')) {
            tag.eind = true;
            tag.naam = trim_ascii(binnen.substr(1));
        } else {
            if (binnen.ends_with('/')) {
                tag.zelfsluitend = true;
                binnen.remove_suffix(1);
            }
            std::size_t n = 0;
            while (n < binnen.size() && !ascii_wit(binnen[n])) ++n;
            tag.naam = binnen.substr(0, n);
            tag.attributen = binnen.substr(n);
        }
        loop_woordenboek(stand, tag);
        i = j + 1;
    }
}

std::optional<TabTermen> beslis_termen(const WoordenboekStand& s) {
    if (!s.tabblad || s.adressen.empty()) return std::nullopt;
    const auto* keuze = &s.adressen.front();
    const std::pair<std::string, Code>* als_tab = nullptr;
    const std::pair<std::string, Code>* als_type = nullptr;
    for (const auto& a : s.adressen) {
        if (!als_type && a.first == s.tabblad->type) als_type = &a;
        if (!als_tab && a.first == "tab") als_tab = &a;
    }
    if (als_type) keuze = als_type;
    else if (als_tab) keuze = als_tab;
    return TabTermen{s.vensterklasse.value_or(code("cwin")), s.tabblad->code, keuze->second};
}

namespace {

// The dictionary's text, or none when it cannot be read within the limit.
std::optional<std::string> lees_sdef(const std::string& pad) {
    std::error_code fout;
    auto grootte = std::filesystem::file_size(pad, fout);
    if (fout || grootte > max_woordenboek) return std::nullopt;
    std::ifstream in(pad, std::ios::binary);
    if (!in) return std::nullopt;
    std::string tekst(static_cast<std::size_t>(grootte), '\0');
    in.read(tekst.data(), static_cast<std::streamsize>(grootte));
    tekst.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return kern::herstel_utf8(tekst);
}

}  // namespace

WoordenboekUitslag lees_woordenboek(Macbureaublad& p, std::string_view id, BrowserSoort soort, const std::string& pad) {
    std::string sleutel = klein_ascii(id);
    {
        std::lock_guard slot(p.geheugen.slot);
        auto it = p.geheugen.woordenboeken.find(sleutel);
        if (it != p.geheugen.woordenboeken.end())
            return {it->second.gevonden ? WoordenboekUitslag::Termen : WoordenboekUitslag::GeenTermen, it->second.termen};
    }
    TabTermen termen = standaard_termen(soort);
    auto bundel = Bundel::open(pad);
    if (!bundel || !bundel->id()) return {WoordenboekUitslag::GeenBundel, termen};

    bool gevonden = false;
    if (auto naam = bundel->info_tekst("OSAScriptingDefinition")) {
        std::string bestand = *naam;
        std::string klein = klein_ascii(bestand);
        if (!(klein.size() >= 5 && klein.ends_with(".sdef"))) bestand += ".sdef";
        gevonden = true;  // a dictionary that cannot be read leaves the defaults
        // A name that leads out of the resources is not followed.
        bool binnen = bestand.find('/') == std::string::npos && bestand != ".." && bestand != ".";
        if (auto tekst = binnen ? lees_sdef(bundel->bronnen_pad() + "/" + bestand) : std::nullopt) {
            WoordenboekStand stand(soort);
            scan_woordenboek(*tekst, stand);
            auto gelezen = beslis_termen(stand);
            gevonden = gelezen.has_value();
            if (gelezen) termen = *gelezen;
        }
    }
    if (!gevonden)
        p.log(LogNiveau::Info, doel_browser,
              std::string(id) + " kent de termen voor tabbladen niet; websites zijn daar niet op slot te zetten");
    {
        std::lock_guard slot(p.geheugen.slot);
        p.geheugen.woordenboeken[sleutel] = {gevonden, termen};
    }
    return {gevonden ? WoordenboekUitslag::Termen : WoordenboekUitslag::GeenTermen, termen};
}

WoordenboekUitslag zoek_codes(Macbureaublad& p, std::string_view id, BrowserSoort soort, std::optional<std::int32_t> lopend) {
    if (soort == BrowserSoort::Firefox) return {WoordenboekUitslag::GeenTermen, {}};
    std::string sleutel = klein_ascii(id);
    {
        std::lock_guard slot(p.geheugen.slot);
        auto it = p.geheugen.woordenboeken.find(sleutel);
        if (it != p.geheugen.woordenboeken.end())
            return {it->second.gevonden ? WoordenboekUitslag::Termen : WoordenboekUitslag::GeenTermen, it->second.termen};
    }
    if (lopend && *lopend >= 0) {
        auto proces = p.werkruimte.met_pid(*lopend);
        if (proces && proces->app_id && gelijk_ascii(*proces->app_id, id) && proces->app_pad)
            return lees_woordenboek(p, id, soort, *proces->app_pad);
    }
    if (auto pad = p.werkruimte.app_pad(id)) return lees_woordenboek(p, id, soort, *pad);
    return {WoordenboekUitslag::GeenBundel, standaard_termen(soort)};
}

}  // namespace zindra::platform::mac
