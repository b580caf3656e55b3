/*
 * Answers questions about a fixed table of sites: which display name belongs to a site rule, and
 * what the table looks like as JSON. The table is built on first use and handed out by const
 * reference, so the name lookup and the JSON walk the same entries in the same order. That order
 * matters to both: it decides which entry a lookup meets first and how the JSON list is arranged.
 */
#include "kern/catalogus.hpp"

#include <string>

namespace zindra::kern {

const char* groep_woord(SiteGroep g) {
    switch (g) {
        case SiteGroep::Sociaal: return "sociaal";
        case SiteGroep::Video: return "video";
        case SiteGroep::Nieuws: return "nieuws";
        case SiteGroep::Winkelen: return "winkelen";
        // The switch has no default, so a compiler can warn when a new group lacks its word. The
        // return below it serves values that match no enumerator, which a cast can produce.
        case SiteGroep::Spel: return "spel";
    }
    return "sociaal";
}

const std::vector<CatalogusSite>& site_catalogus() {
    using enum SiteGroep;
    // A function-local static is initialised once, even when threads race to the first call. The
    // names and rules are views of string literals, which live as long as the program, so copies
    // of an entry stay valid too.
    static const std::vector<CatalogusSite> catalogus{
        {"Instagram", {"instagram.com"}, Sociaal},
        {"TikTok", {"tiktok.com"}, Sociaal},
        {"X", {"x.com", "twitter.com"}, Sociaal},
        {"Facebook", {"facebook.com"}, Sociaal},
        {"Reddit", {"reddit.com"}, Sociaal},
        {"Snapchat", {"snapchat.com"}, Sociaal},
        {"Threads", {"threads.com", "threads.net"}, Sociaal},
        {"LinkedIn", {"linkedin.com"}, Sociaal},
        {"Pinterest", {"pinterest.com"}, Sociaal},
        {"Bluesky", {"bsky.app"}, Sociaal},
        {"Discord", {"discord.com"}, Sociaal},
        {"WhatsApp Web", {"web.whatsapp.com"}, Sociaal},
        {"Telegram Web", {"web.telegram.org"}, Sociaal},
        {"9GAG", {"9gag.com"}, Sociaal},
        {"YouTube", {"youtube.com"}, Video},
        {"YouTube Shorts", {"youtube.com/shorts"}, Video},
        {"Netflix", {"netflix.com"}, Video},
        {"Twitch", {"twitch.tv"}, Video},
        {"Disney+", {"disneyplus.com"}, Video},
        {"Prime Video", {"primevideo.com"}, Video},
        {"HBO Max", {"hbomax.com", "max.com"}, Video},
        {"Videoland", {"videoland.com"}, Video},
        {"NPO Start", {"npo.nl"}, Video},
        {"Kick", {"kick.com"}, Video},
        {"Dumpert", {"dumpert.nl"}, Video},
        {"NU.nl", {"nu.nl"}, Nieuws},
        {"NOS", {"nos.nl"}, Nieuws},
        {"AD", {"ad.nl"}, Nieuws},
        {"De Telegraaf", {"telegraaf.nl"}, Nieuws},
        {"GeenStijl", {"geenstijl.nl"}, Nieuws},
        {"Tweakers", {"tweakers.net"}, Nieuws},
        {"Hacker News", {"news.ycombinator.com"}, Nieuws},
        {"Bol", {"bol.com"}, Winkelen},
        {"Amazon", {"amazon.nl", "amazon.com", "amazon.de"}, Winkelen},
        {"Marktplaats", {"marktplaats.nl"}, Winkelen},
        {"Vinted", {"vinted.nl"}, Winkelen},
        {"Zalando", {"zalando.nl"}, Winkelen},
        {"AliExpress", {"aliexpress.com"}, Winkelen},
        {"Temu", {"temu.com"}, Winkelen},
        {"Coolblue", {"coolblue.nl"}, Winkelen},
        {"Steam", {"store.steampowered.com", "steamcommunity.com"}, Spel},
        {"Chess.com", {"chess.com"}, Spel},
        {"Lichess", {"lichess.org"}, Spel},
        {"Roblox", {"roblox.com"}, Spel},
        {"Epic Games", {"epicgames.com"}, Spel},
        {"Poki", {"poki.com"}, Spel},
    };
    return catalogus;
}

std::string site_naam(std::string_view regel) {
    for (const auto& site : site_catalogus())
        for (auto domein : site.domeinen)
            if (domein == regel) return std::string(site.naam);
    return std::string(regel);
}

Json catalogus_json() {
    auto lijst = Json::lijst();
    for (const auto& site : site_catalogus()) {
        auto domeinen = Json::lijst();
        for (auto d : site.domeinen) domeinen.duw(d);
        auto o = Json::object();
        // Members are appended, so the order of these calls is the order of the keys in the
        // written text.
        o.voeg_toe("naam", site.naam);
        o.voeg_toe("domeinen", std::move(domeinen));
        o.voeg_toe("groep", groep_woord(site.groep));
        lijst.duw(std::move(o));
    }
    return lijst;
}

}  // namespace zindra::kern
