/*
 * Checks the values the program builds for itself: the content security policy, the parsed
 * version, the context with its updater key, the drawn window icon and the table of embedded
 * interface files. The policy is first tested as a function of the script hashes, then as a field
 * of a built context, and a response header must carry that same string. The tests of embedded
 * files go from a table record through the lookup to the unpacked text, and from names found in
 * that text back to the lookup. They skip themselves when the table is empty.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "app/config/context.hpp"
#include "app/config/inpakker/inpak.hpp"

#include <regex>

using namespace zindra::app::config;

TEST(Beleid, PolicyWithoutShellChannelAndWithScriptHashes) {
    EXPECT_EQ(maak_beleid({}),
              "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
              "font-src 'self' data:; connect-src 'self'; script-src 'self'");
    const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
    // script-src is the last directive, so the hashes can follow 'self' at the end of the string,
    // in the order given.
    EXPECT_TRUE(maak_beleid(hashes).ends_with("; script-src 'self' 'sha256-AAA=' 'sha256-BBB='"));
    EXPECT_EQ(basisbeleid.find("ipc"), std::string_view::npos);
}

TEST(LeesVersie, SemanticVersionsOnly) {
    EXPECT_EQ(lees_versie("1.0.0"), (Versie{1, 0, 0}));
    EXPECT_EQ(lees_versie("10.20.3"), (Versie{10, 20, 3}));
    // Each of these breaks one rule: the number of parts, a leading zero, an empty part, a letter,
    // a sign, a suffix or a space. The last has the right shape, but 99999999999 is above
    // 4294967295, so it must be refused rather than wrap round in 32 bits.
    for (const auto* fout : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1..0", "1.0.x", "-1.0.0", "1.0.0-beta", " 1.0.0",
                             "99999999999.0.0"})
        EXPECT_FALSE(lees_versie(fout)) << fout;
}

TEST(BouwContext, IdentityPolicyAndUpdaterKey) {
    const Context c = bouw_context();
    EXPECT_EQ(c.identiteit.productnaam, "Zindra");
    EXPECT_EQ(c.identiteit.versie, "1.0.0");
    EXPECT_EQ(c.pakket.versie, (Versie{1, 0, 0}));
    EXPECT_EQ(c.pakket.beschrijving.size(), 57u);
    EXPECT_EQ(c.pakket.auteurs.size(), 14u);
    EXPECT_EQ(c.beleid, maak_beleid(c.script_hashes));
    EXPECT_FALSE(c.ontwikkelserver) << "only development builds name the development server";

    // The key setting is the Base64 of a minisign public-key file: comment line, then "Ed" + key id + key.
    ASSERT_EQ(c.bijwerken.publieke_sleutel.size(), 152u);
    // sodium_init gives 1 when the library was already set up, so any result from 0 up is good.
    ASSERT_GE(sodium_init(), 0);
    // 152 Base64 characters decode to at most 152 / 4 * 3 = 114 bytes, so 120 is room enough.
    std::string tekst(120, '\0');
    std::size_t lengte = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(tekst.data()), tekst.size(),
                                c.bijwerken.publieke_sleutel.data(), c.bijwerken.publieke_sleutel.size(), nullptr,
                                &lengte, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    // Without this cut the unused zero bytes at the end would count in the size of the key line
    // below.
    tekst.resize(lengte);
    EXPECT_TRUE(tekst.starts_with("untrusted comment: minisign public key ")) << tekst;
    const auto regel = tekst.substr(tekst.find('\n') + 1);
    // The bytes 0x45 0x64 begin with the six-bit groups 17 and 22, written R and W. The third
    // character also holds bits of the key id, so two are all that is fixed.
    EXPECT_TRUE(regel.starts_with("RW")) << "base64 of \"Ed\"";
    // 2 + 8 + 32 = 42 bytes make 56 Base64 characters, and the newline is the 57th.
    EXPECT_EQ(regel.size(), 57u);
    EXPECT_TRUE(c.bijwerken.versie_in_handtekening);

    const auto koppen = kopregels(c, "text/html; charset=utf-8");
    EXPECT_EQ(koppen[1].naam, "Content-Security-Policy");
    EXPECT_EQ(koppen[1].waarde, c.beleid);
}

TEST(Vensterpictogram, DarkRoundedTileWithOrangeRingAndFlame) {
    const Pictogram p = teken_vensterpictogram();
    // Pixels lie row by row, four bytes each with alpha last. With a side of 32, px(16, 2) starts
    // at byte (2 * 32 + 16) * 4 = 320.
    const auto px = [&](std::size_t x, std::size_t y) { return &p[(y * pictogram_zijde + x) * 4]; };
    EXPECT_EQ(px(0, 0)[3], 0) << "rounded corner is transparent";
    EXPECT_EQ(px(31, 31)[3], 0);
    EXPECT_EQ(px(16, 2)[3], 255) << "the tile fills the edge midpoints";
    EXPECT_LT(px(16, 2)[0], 40) << "dark tile";
    const auto* ring = px(4, 16);  // 11.6 from the centre, on the left
    EXPECT_GT(ring[0], 200);
    EXPECT_GT(ring[1], 90);
    EXPECT_LT(ring[2], 120);
    const auto* vlam = px(16, 18);
    EXPECT_GT(vlam[0], 230) << "flame is warm";
    EXPECT_LT(vlam[2], 80);
}

// The table this build carries: in builds with the interface, every file comes back whole
// and the policy's hashes are those of the served scripts.
TEST(IngebouwdeBestanden, ServedWholeWithMatchingHashes) {
    const auto tabel = ingebouwde_bestanden();
    if (tabel.empty()) {
        EXPECT_FALSE(zoek_bestand("/index.html"));
        EXPECT_TRUE(ingebouwde_script_hashes().empty());
        GTEST_SKIP() << "build without the interface";
    }
    std::vector<std::string> hashes;
    for (std::size_t i = 0; i < tabel.size(); ++i) {
        // Strictly smaller also rules out two records with the same path.
        if (i > 0) {
            EXPECT_LT(tabel[i - 1].pad, tabel[i].pad) << "sorted for the lookup";
        }
        const auto b = zoek_bestand(tabel[i].pad);
        ASSERT_TRUE(b) << tabel[i].pad;
        EXPECT_EQ(b->inhoud.size(), tabel[i].grootte);
        // The hash is taken over the unpacked contents, not over the compressed bytes in the
        // record.
        if (!tabel[i].hash.empty()) {
            EXPECT_EQ(tabel[i].hash, script_hash(b->inhoud)) << tabel[i].pad;
        }
    }
    const auto index = zoek_bestand("/index.html");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->mime, "text/html; charset=utf-8");
    EXPECT_NE(index->inhoud.find("id=\"wortel\""), std::string::npos);
    EXPECT_EQ(index->inhoud.find("<script>"), std::string::npos) << "no inline script: the policy forbids it";
    // The entry script and style sheet the page names are in the table, the entry's hash first.
    const auto na = [&](std::string_view voor) {
        const auto p = index->inhoud.find(voor);
        EXPECT_NE(p, std::string::npos) << voor;
        const auto begin = p + voor.size();
        return index->inhoud.substr(begin, index->inhoud.find('"', begin) - begin);
    };
    const auto script = zoek_bestand(na("src=\"/assets/").insert(0, "/assets/"));
    ASSERT_TRUE(script);
    EXPECT_EQ(ingebouwde_script_hashes().front(), script_hash(script->inhoud));
    EXPECT_TRUE(zoek_bestand(na("href=\"/assets/").insert(0, "/assets/")));
    std::size_t fonts = 0, mock = 0;
    for (const auto& b : tabel) {
        fonts += b.pad.ends_with(".woff2");
        mock += b.pad.starts_with("/assets/mock-");
    }
    EXPECT_EQ(fonts, 5u) << "Nunito: latin, latin-ext, cyrillic, cyrillic-ext, vietnamese";
    EXPECT_EQ(mock, 1u) << "the mock backend ships as its own script";
    EXPECT_FALSE(zoek_bestand("/niet-er.js"));
}

// Files name each other: the page its script and style sheet, the script the
// mock backend's chunk, the style sheet the fonts. Every file named is in the table.
TEST(IngebouwdeBestanden, EveryFileAPageOrScriptNamesIsEmbedded) {
    const auto tabel = ingebouwde_bestanden();
    if (tabel.empty()) GTEST_SKIP() << "build without the interface";
    // Group 1 leaves out the slash, and the word boundary keeps a name ending in .json from
    // matching as .js.
    const std::regex naam(R"(/([A-Za-z0-9_-]+\.(js|css|woff2))\b)");
    std::size_t genoemd = 0;
    for (const auto& b : tabel) {
        if (!b.pad.ends_with(".js") && !b.pad.ends_with(".css") && !b.pad.ends_with(".html")) continue;
        const auto inhoud = zoek_bestand(b.pad);
        ASSERT_TRUE(inhoud) << b.pad;
        // The iterator points into both the text and the pattern, so they have to outlive the
        // loop.
        for (std::sregex_iterator it(inhoud->inhoud.begin(), inhoud->inhoud.end(), naam), eind; it != eind; ++it) {
            ++genoemd;
            EXPECT_TRUE(zoek_bestand("/assets/" + (*it)[1].str())) << (*it)[1] << ", named in " << b.pad;
        }
    }
    // Without a lower bound, a pattern that matched nothing would let the test pass.
    EXPECT_GT(genoemd, 5u) << "the page, its chunks and its fonts";
}
