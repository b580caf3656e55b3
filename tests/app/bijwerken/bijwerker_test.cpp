// The real updater facility against a loopback HTTP server: release lists,
// the download with its progress, the signature and the installation.
#include "app/bijwerken/bijwerker.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>

using namespace zindra::app;
using namespace zindra::app::bijwerken;
using zindra::proef::b64;
using zindra::proef::BestandDienst;
using zindra::proef::ProefSleutel;
using zindra::proef::Tar;
using zindra::proef::TijdelijkeMap;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Gives each test its own server, signing key and temporary folder. The install folder's path is
// derived from map, so map has to be declared before it.
struct Opstelling {
    BestandDienst dienst;
    ProefSleutel sleutel;
    TijdelijkeMap map;
    fs::path installatie = map.pad / "zindra";

    std::unique_ptr<Bijwerker> bijwerker(bool versie_in_handtekening = true) {
        NetBijwerkerOpties o;
        // The running version against which offered releases are compared: 1.1.0 counts as newer,
        // 1.0.0 and 0.9.12 do not.
        o.versie = "1.0.0";
        o.publiekeSleutel = b64(sleutel.publiek());
        o.versieInHandtekening = versie_in_handtekening;
        o.map = installatie;
        o.exeNaam = "zindra";
        // Must equal the key under "platformen" in the list built below, where the address and
        // signature of the package are found.
        o.platform = "p";
        return maak_net_bijwerker(o);
    }

    // Takes the signature in raw form and encodes it here; a caller that encodes it first would
    // end up with base64 twice.
    std::string lijst(const std::string& versie, const std::string& handtekening) {
        return R"({"versie":")" + versie + R"(","notities":"Nieuw.","datum":"2026-12-01","platformen":{"p":{"adres":")" +
               dienst.adres("/download/z.tar.gz") + R"(","handtekening":")" + b64(handtekening) + R"("}}})";
    }
};

}  // namespace

TEST(NetBijwerker, TriesTheListsInOrderAndComparesVersions) {
    Opstelling o;
    auto b = o.bijwerker();
    o.dienst.zet("/b/latest.json", {200, o.lijst("1.1.0", "h")});
    std::vector<std::string> lijsten{o.dienst.adres("/a/latest.json"), o.dienst.adres("/b/latest.json")};
    auto r = b->kijk(lijsten, 30s);
    ASSERT_TRUE(r) << r.error().oorzaak;
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->versie, "1.1.0");
    // Nothing was placed at the first address, yet it was asked once before the second list gave
    // the answer.
    EXPECT_EQ(o.dienst.vragen("/a/latest.json"), 1);

    // The first list that answers decides. The second one still offers 1.1.0, but it is not
    // consulted once the first says there is nothing newer.
    for (const char* niet_nieuwer : {"1.0.0", "0.9.12"}) {
        o.dienst.zet("/a/latest.json", {200, o.lijst(niet_nieuwer, "h")});
        r = b->kijk(lijsten, 30s);
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r) << niet_nieuwer;
    }

    // A broken list counts as no answer; when none answers, it is a connection failure.
    o.dienst.zet("/a/latest.json", {200, "{kapot"});
    o.dienst.zet("/b/latest.json", {503, ""});
    r = b->kijk(lijsten, 30s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().soort, BijwerkFoutSoort::Verbinding);
    // Without any address the check is an error, not a "nothing newer".
    EXPECT_FALSE(b->kijk({}, 30s));
}

TEST(NetBijwerker, DownloadsInPiecesAndVerifiesTheSignatureAndItsVersion) {
    Opstelling o;
    auto b = o.bijwerker();
    // Large enough that the body does not arrive in one go, which the progress checks below rely
    // on.
    std::string pakket(300000, 'p');
    o.dienst.zet("/download/z.tar.gz", {200, pakket});
    auto uitgave = [&](const std::string& versie, const std::string& handtekening) {
        return Uitgave{versie, "", "", o.dienst.adres("/download/z.tar.gz"), b64(handtekening)};
    };

    std::uint64_t samen = 0;
    std::vector<std::optional<std::uint64_t>> totalen;
    auto tel = [&](std::size_t stuk, std::optional<std::uint64_t> totaal) {
        samen += stuk;
        totalen.push_back(totaal);
    };
    // The version stands in the signed comment, as one of its tab-separated fields, and has to
    // match the version of the release. That ties the package to what the list announced, as the
    // first two failing cases show from the other side.
    auto r = b->haal(uitgave("1.1.0", o.sleutel.onderteken(pakket, "timestamp:1\tversion:1.1.0")), tel);
    ASSERT_TRUE(r) << r.error().oorzaak;
    EXPECT_EQ(*r, pakket);
    EXPECT_EQ(samen, pakket.size());
    ASSERT_GT(totalen.size(), 1u) << "the body arrives in pieces";
    EXPECT_EQ(totalen.front(), pakket.size());

    struct Geval {
        const char* wat;
        Uitgave u;
        BijwerkFoutSoort soort;
    };
    // Signs correctly but with a key the updater was not given, so this case fails on the key
    // alone.
    ProefSleutel ander;
    std::string veranderd = pakket;
    // One changed byte in a package of equal length: the signature is valid for that other
    // content, not for what the server sends.
    veranderd[1] = 'q';
    const Geval gevallen[] = {
        {"other version signed", uitgave("1.1.0", o.sleutel.onderteken(pakket, "version:1.2.0")),
         BijwerkFoutSoort::Onbetrouwbaar},
        {"no version signed", uitgave("1.1.0", o.sleutel.onderteken(pakket, "timestamp:1")),
         BijwerkFoutSoort::Onbetrouwbaar},
        {"other key", uitgave("1.1.0", ander.onderteken(pakket, "version:1.1.0")), BijwerkFoutSoort::Onbetrouwbaar},
        {"other file", uitgave("1.1.0", o.sleutel.onderteken(veranderd, "version:1.1.0")),
         BijwerkFoutSoort::Onbetrouwbaar},
        {"unreadable signature", Uitgave{"1.1.0", "", "", o.dienst.adres("/download/z.tar.gz"), "onzin"},
         BijwerkFoutSoort::Onbetrouwbaar},
        {"missing package", Uitgave{"1.1.0", "", "", o.dienst.adres("/download/weg"), b64(o.sleutel.onderteken(pakket, "version:1.1.0"))},
         BijwerkFoutSoort::Verbinding},
    };
    for (const auto& g : gevallen) {
        auto f = b->haal(g.u, [](std::size_t, std::optional<std::uint64_t>) {});
        ASSERT_FALSE(f) << g.wat;
        // A package that cannot be fetched is a connection failure, while everything wrong with a
        // signature is Onbetrouwbaar; the user gets a different text for each.
        EXPECT_EQ(f.error().soort, g.soort) << g.wat << ": " << f.error().oorzaak;
    }
    // Without the version rule, a signature naming no version is enough.
    EXPECT_TRUE(o.bijwerker(false)->haal(uitgave("1.1.0", o.sleutel.onderteken(pakket, "timestamp:1")),
                                         [](std::size_t, std::optional<std::uint64_t>) {}));
}

TEST(NetBijwerker, ABodyWithoutLengthHasNoTotal) {
    Opstelling o;
    std::string pakket(100000, 'c');
    // The third field makes the server leave out the length. The download must still succeed, and
    // every progress call then has to come without a total.
    o.dienst.zet("/download/z.tar.gz", {200, pakket, true});
    std::vector<std::optional<std::uint64_t>> totalen;
    auto r = o.bijwerker()->haal(Uitgave{"1.1.0", "", "", o.dienst.adres("/download/z.tar.gz"),
                                         b64(o.sleutel.onderteken(pakket, "version:1.1.0"))},
                                 [&](std::size_t, std::optional<std::uint64_t> t) { totalen.push_back(t); });
    ASSERT_TRUE(r) << r.error().oorzaak;
    ASSERT_FALSE(totalen.empty());
    for (auto t : totalen) EXPECT_FALSE(t);
}

TEST(NetBijwerker, InstallsOverTheInstallFolder) {
    Opstelling o;
    // The folder exists beforehand, so the install has to replace it instead of creating it in an
    // empty place.
    fs::create_directories(o.installatie);
    ASSERT_TRUE(o.bijwerker()->installeer(zindra::proef::installatie("nieuw").gz()));
    // The script's text carries the word given to the package, so this shows that the executable
    // really came from it.
    EXPECT_EQ(zindra::proef::lees_bestand(o.installatie / "zindra"), "#!/bin/sh\necho nieuw\n");
}
