/*
 * Decides whether a web address is blocked, and why: by the built-in net of adult sites or by the
 * user's own list while the lock is closed. The app's own lock page is let through first, then the
 * address is normalised, then the net is tried and last the user's rules. The net itself goes from
 * exact domains to words inside the host, then to its last label and its other labels. The tables
 * are also handed out as views on static data.
 */
#include "kern/site_oordeel.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "kern/adres.hpp"
#include "kern/catalogus.hpp"

namespace zindra::kern {

namespace {

using namespace std::string_view_literals;

// Adult websites, lower case, without "www." and without a path.
constexpr std::array domeinen{
    "pornhub.com"sv,       "xvideos.com"sv,         "xnxx.com"sv,           "xhamster.com"sv,
    "redtube.com"sv,       "youporn.com"sv,         "tube8.com"sv,          "spankbang.com"sv,
    "beeg.com"sv,          "youjizz.com"sv,         "tnaflix.com"sv,        "eporner.com"sv,
    "txxx.com"sv,          "hclips.com"sv,          "drtuber.com"sv,        "sunporno.com"sv,
    "porntrex.com"sv,      "motherless.com"sv,      "thumbzilla.com"sv,     "chaturbate.com"sv,
    "stripchat.com"sv,     "bongacams.com"sv,       "cam4.com"sv,           "livejasmin.com"sv,
    "myfreecams.com"sv,    "camsoda.com"sv,         "onlyfans.com"sv,       "fansly.com"sv,
    "manyvids.com"sv,      "brazzers.com"sv,        "realitykings.com"sv,   "bangbros.com"sv,
    "naughtyamerica.com"sv, "mofos.com"sv,          "digitalplayground.com"sv, "vixen.com"sv,
    "tushy.com"sv,         "blacked.com"sv,         "kink.com"sv,           "playboy.com"sv,
    "penthouse.com"sv,     "hustler.com"sv,         "adultfriendfinder.com"sv, "fapello.com"sv,
    "literotica.com"sv,    "gelbooru.com"sv,        "hqporner.com"sv,       "ixxx.com"sv,
    "keezmovies.com"sv,    "extremetube.com"sv,     "slutload.com"sv,       "nuvid.com"sv,
    "empflix.com"sv,       "fux.com"sv,             "pornoxo.com"sv,        "4tube.com"sv,
    "porntube.com"sv,      "gotporn.com"sv,         "pornerbros.com"sv,     "vporn.com"sv,
    "yourporn.com"sv,      "daftsex.com"sv,         "fapster.com"sv,        "heavy-r.com"sv,
    "imagefap.com"sv,      "xtube.com"sv,           "ashemaletube.com"sv,   "clips4sale.com"sv,
    "iwantclips.com"sv,    "pornpics.com"sv,        "camwhores.com"sv,      "xcams.com"sv,
    "flirt4free.com"sv,    "streamate.com"sv,
    "e-hentai.org"sv,      "rule34.org"sv,          "javlibrary.org"sv,
    "nhentai.net"sv,       "porn300.net"sv,         "erome.net"sv,
    "sexy-porn.su"sv,      "porno365.su"sv,         "pornolab.su"sv,
    "hanime.tv"sv,         "porn.tv"sv,
    "rule34.xxx"sv,        "hentaihaven.xxx"sv,
    "hentai.to"sv,         "xmoviesforyou.to"sv,
    "kinky.nl"sv,          "seksverhalen.nl"sv,
    "hindi.porn.desi"sv,   "pornhd.ws"sv,           "pornzog.la"sv,
};
// The array takes its size from the list, so an entry lost or added by accident stops the build;
// change the number along with the list.
static_assert(domeinen.size() == 94);

// Harmless names that contain one of the words below, such as "milford" with "milf" in it.
constexpr std::array uitzonderingen{"milford"sv, "milfield"sv, "pornic"sv};
// Words match anywhere in the host, extensions only its last label, and labels any whole label.
constexpr std::array woorden{"porn"sv, "hentai"sv, "xvideo"sv, "xnxx"sv, "sexcam"sv,
                             "camgirl"sv, "nsfw"sv, "fuck"sv, "milf"sv};
constexpr std::array extensies{"xxx"sv, "porn"sv, "sex"sv, "adult"sv, "sexy"sv};
constexpr std::array labels{"sex"sv, "seks"sv, "xxx"sv};

template <class Lijst>
bool bevat(const Lijst& lijst, std::string_view w) {
    return std::find(lijst.begin(), lijst.end(), w) != lijst.end();
}

// Every occurrence of `woord` replaced by "-", left to right, without
// rescanning what was put in.
std::string vervang_alle(std::string tekst, std::string_view woord) {
    // The dash keeps the text on both sides apart, so that removing a word cannot join them into a
    // blocked one: "pormilfordn" becomes "por-n". An empty woord would make this loop endless.
    for (std::size_t i = tekst.find(woord); i != std::string::npos; i = tekst.find(woord, i + 1))
        tekst.replace(i, woord.size(), "-");
    return tekst;
}

}  // namespace

bool is_slotpagina_adres(std::string_view adres, std::uint16_t poort) {
    std::string_view rest = adres;
    if (rest.starts_with("http://")) rest.remove_prefix(7);
    std::string p = std::to_string(poort);
    for (std::string_view host : {"127.0.0.1:"sv, "localhost:"sv}) {
        std::string voor = std::string(host) + p;
        // The port must be followed by the end or a slash. With port 80, "localhost:80/x" matches,
        // but "localhost:8080" does not, although it starts the same.
        if (rest.starts_with(voor) && (rest.size() == voor.size() || rest[voor.size()] == '/')) return true;
    }
    return false;
}

const char* blok_woord(BlokSoort s) { return s == BlokSoort::Vangnet ? "vangnet" : "slot"; }

std::span<const std::string_view> vangnet_domeinen() { return domeinen; }
std::span<const std::string_view> vangnet_uitzonderingen() { return uitzonderingen; }
std::span<const std::string_view> vangnet_woorden() { return woorden; }
std::span<const std::string_view> vangnet_extensies() { return extensies; }
std::span<const std::string_view> vangnet_labels() { return labels; }

// The exceptions soften only the word search; domains, extensions and labels are checked against
// the untouched host. Comparison is exact, so words are found only in a lower-case host.
bool vangnet_vangt(std::string_view host, std::string_view pad) {
    Adres a{std::string(host), std::string(pad)};
    for (auto d : domeinen)
        if (regel_past(d, a)) return true;
    std::string schoon(host);
    // "milford.example" turns into "-.example" and passes the words, while "milford.porn" is still
    // caught by "porn".
    for (auto u : uitzonderingen) schoon = vervang_alle(std::move(schoon), u);
    for (auto w : woorden)
        if (schoon.find(w) != std::string::npos) return true;
    // Labels of the host itself; empty pieces between dots count as labels.
    std::vector<std::string_view> delen;
    // "a..b" gives "a", "" and "b", and an empty host gives one empty label, so delen.back()
    // always has an element to return.
    for (std::size_t begin = 0;;) {
        std::size_t punt = host.find('.', begin);
        delen.push_back(host.substr(begin, punt == std::string_view::npos ? std::string_view::npos : punt - begin));
        if (punt == std::string_view::npos) break;
        begin = punt + 1;
    }
    if (bevat(extensies, delen.back())) return true;
    // Whole labels only: "sex.example" is caught, "essex.example" is not.
    return std::any_of(delen.begin(), delen.end(), [](std::string_view l) { return bevat(labels, l); });
}

// An address that cannot be normalised gets the empty verdict, as does one that no rule matches.
SiteOordeel beoordeel_adres(std::string_view adres, std::uint16_t poort, bool vangnet, bool dicht,
                            const std::vector<std::string>& sites) {
    if (is_slotpagina_adres(adres, poort)) return {};
    auto a = normaliseer_adres(adres);
    if (!a) return {};
    // Comes before the user's list and does not look at dicht, so the net also works while the
    // lock is open. It gives no address to return to.
    if (vangnet && vangnet_vangt(a->host, a->pad)) return {true, BlokSoort::Vangnet, a->host, std::nullopt};
    for (const auto& regel : sites) {
        if (!regel_past(regel, *a)) continue;
        // The first matching rule settles it; with the lock open, later rules are not tried.
        if (!dicht) return {};
        std::string terug = adres.find("://") != std::string_view::npos ? std::string(adres)
                                                                         : "https://" + std::string(adres);
        return {true, BlokSoort::Slot, site_naam(regel), std::move(terug)};
    }
    return {};
}

}  // namespace zindra::kern
