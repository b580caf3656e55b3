/*
 * Builds the program's fixed configuration: identity, version, content-security policy, update
 * settings, embedded interface files and a window icon that is computed rather than loaded.
 * bouw_context brings these together, taking the policy's script hashes from the same table as the
 * files it serves. kopregels later turns the finished policy into response headers. The icon is
 * painted point by point in a 32 by 32 space and averaged into pixels.
 */
#include "app/config/context.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/config/bouwinstellingen.hpp"

namespace zindra::app::config {

std::optional<Versie> lees_versie(std::string_view tekst) {
    Versie v;
    std::uint32_t* delen[] = {&v.hoofd, &v.bij, &v.fix};
    const char* p = tekst.data();
    const char* eind = tekst.data() + tekst.size();
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == eind || *p != '.') return std::nullopt;
            ++p;
        }
        if (p == eind || *p < '0' || *p > '9') return std::nullopt;
        // A lone 0 passes, but 01 is refused. Each part must also fit in 32 bits, or from_chars
        // reports an error.
        if (*p == '0' && p + 1 != eind && p[1] >= '0' && p[1] <= '9') return std::nullopt;
        const auto [na, fout] = std::from_chars(p, eind, *delen[i]);
        if (fout != std::errc{}) return std::nullopt;
        p = na;
    }
    // Text left after the third number, as in "1.0.0-beta", makes the whole version invalid.
    if (p != eind) return std::nullopt;
    return v;
}

// The hashes keep the order given. Without any, the directive still allows scripts from 'self'.
std::string maak_beleid(std::span<const std::string_view> hashes) {
    std::string beleid(basisbeleid);
    beleid += "; script-src 'self'";
    for (const auto h : hashes) {
        beleid += ' ';
        beleid += h;
    }
    return beleid;
}

namespace {

struct Kleur {
    double r, g, b;
};

double mix(double a, double b, double t) { return a + (b - a) * t; }

// Coverage of one sample point by the three layers of the icon; later layers paint over earlier ones.
void kleur_punt(double x, double y, double& r, double& g, double& b, double& a) {
    // Tile: 32 x 32 with corners of radius 7.
    const double hr = 7.0;
    // dx and dy measure how far the point lies outside the inner square from 7 to 25, and are 0
    // within it. Only near a corner are both positive: (0.5, 0.5) gives 6.5 twice, and 84.5
    // exceeds 49, so it is transparent.
    const double dx = std::max({hr - x, x - (32.0 - hr), 0.0});
    const double dy = std::max({hr - y, y - (32.0 - hr), 0.0});
    if (dx * dx + dy * dy > hr * hr) {
        a = 0;
        return;
    }
    r = 20, g = 14, b = 26, a = 255;
    // Ring around the centre in the accent colour.
    const double afstand = std::hypot(x - 16.0, y - 16.0);
    // The ring covers distances from 10.35 to 12.85 from the centre.
    if (std::abs(afstand - 11.6) <= 1.25) r = 255, g = 138, b = 61;
    // Flame: a drop with its round foot at (16, 19.2) and its tip at (16, 8.6), gold at the top to red-orange below.
    const double vr = 4.6, vy = 19.2, tip = 8.6;
    bool binnen = std::hypot(x - 16.0, y - vy) <= vr;
    if (!binnen && y >= tip && y <= vy) {
        const double t = (y - tip) / (vy - tip);
        // The half width grows from 0 at the tip to 4.6 at the centre of the foot, where it meets
        // the circle without a step.
        binnen = std::abs(x - 16.0) <= vr * std::pow(t, 0.8);
    }
    if (binnen) {
        // The gradient runs from the tip at 8.6 to the foot's lowest point at 23.8. Halfway, at y
        // = 16.2, t is 0.5 and the colour is (248.5, 129, 45.5).
        const double t = std::clamp((y - tip) / (vy + vr - tip), 0.0, 1.0);
        const Kleur boven{255, 194, 71}, onder{242, 64, 20};
        r = mix(boven.r, onder.r, t), g = mix(boven.g, onder.g, t), b = mix(boven.b, onder.b, t);
    }
}

}  // namespace

Pictogram teken_vensterpictogram() {
    Pictogram px{};
    constexpr int stappen = 4;  // 4 x 4 samples per pixel for smooth edges
    for (std::size_t y = 0; y < pictogram_zijde; ++y) {
        for (std::size_t x = 0; x < pictogram_zijde; ++x) {
            double som[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < stappen; ++sy) {
                for (int sx = 0; sx < stappen; ++sx) {
                    double r = 0, g = 0, b = 0, a = 0;
                    // Samples lie at the middle of each sub-square: 0.125, 0.375, 0.625 and 0.875
                    // of a pixel.
                    kleur_punt(static_cast<double>(x) + (sx + 0.5) / stappen,
                               static_cast<double>(y) + (sy + 0.5) / stappen, r, g, b, a);
                    // Colours are weighted by alpha so transparent samples do not darken the edge.
                    // With 8 of 16 samples on the plain tile, red stays 20 while alpha becomes
                    // 128.
                    som[0] += r * a, som[1] += g * a, som[2] += b * a, som[3] += a;
                }
            }
            auto* p = &px[(y * pictogram_zijde + x) * 4];
            const double a = som[3] / (stappen * stappen);
            for (int k = 0; k < 3; ++k)
                p[k] = som[3] > 0 ? static_cast<std::uint8_t>(std::lround(som[k] / som[3])) : 0;
            p[3] = static_cast<std::uint8_t>(std::lround(a));
        }
    }
    return px;
}

Identiteit identiteit() { return {.productnaam = "Zindra", .versie = versie_tekst, .identificatie = "nl.zindra.app"}; }

// versie_tekst must satisfy lees_versie, because the result is used without a test.
Context bouw_context() {
    static constexpr std::string_view versie = versie_tekst;
    Context c{
        .identiteit = identiteit(),
        .beleid = maak_beleid(ingebouwde_script_hashes()),
        .ontwikkelserver = std::nullopt,
        .bijwerken = {.publieke_sleutel = bijwerk_sleutel, .versie_in_handtekening = true,
                      .windows_installatie = "passive", .bronnen = bijwerk_bronnen},
        .pakket = {.naam = "Zindra",
                   .versie = *lees_versie(versie),
                   .auteurs = "Team Zindra NL",
                   .beschrijving = "Zindra voor Mac en Windows: de vlam, het slot en de sync.",
                   .interne_naam = "zindra"},
        .bestanden = ingebouwde_bestanden(),
        .script_hashes = ingebouwde_script_hashes(),
        .vensterpictogram = teken_vensterpictogram(),
    };
    // Decided at compile time; with an empty address the field stays none.
    if constexpr (!ontwikkelserver.empty()) c.ontwikkelserver = ontwikkelserver;
    return c;
}

// The values are copies, so the headers do not depend on the context or mime afterwards.
std::array<Kopregel, 3> kopregels(const Context& context, std::string_view mime) {
    return {Kopregel{"Content-Type", std::string(mime)}, Kopregel{"Content-Security-Policy", context.beleid},
            Kopregel{"X-Content-Type-Options", "nosniff"}};
}

}  // namespace zindra::app::config
