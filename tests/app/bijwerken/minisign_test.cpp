#include "app/bijwerken/minisign.hpp"
#include "app/config/context.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"

#include <gtest/gtest.h>

using namespace zindra::app;
using zindra::proef::b64;
using zindra::proef::ProefSleutel;

namespace {

std::expected<std::string, std::string> controleer(const ProefSleutel& k, const std::string& handtekening,
                                                   const std::string& bestand) {
    auto s = lees_minisign_sleutel(k.publiek());
    if (!s) return std::unexpected("sleutel: " + s.error());
    auto h = lees_minisign_handtekening(handtekening);
    if (!h) return std::unexpected("handtekening: " + h.error());
    return verifieer_minisign(*s, *h, bestand);
}

}  // namespace

TEST(Minisign, GoodSignaturesVerifyInBothFormsAndAsBase64) {
    ProefSleutel k;
    std::string pakket = "het pakket\n";
    std::string tc = "timestamp:1797246000\tfile:zindra.tar.gz\tversion:1.2.0";
    for (bool voorgehasht : {true, false}) {
        auto r = controleer(k, k.onderteken(pakket, tc, voorgehasht), pakket);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, tc);
    }
    // The release list and the configuration carry the files Base64-encoded.
    auto s = lees_minisign_sleutel(b64(k.publiek()));
    auto h = lees_minisign_handtekening(b64(k.onderteken(pakket, tc)));
    ASSERT_TRUE(s && h);
    EXPECT_TRUE(verifieer_minisign(*s, *h, pakket));
}

TEST(Minisign, WrongKeyTamperedFileAndForgedCommentAreRefused) {
    ProefSleutel k, ander;
    std::string pakket(100000, 'z');
    std::string tc = "version:1.2.0";
    EXPECT_FALSE(controleer(k, k.onderteken(pakket, tc, true, /*ander_id=*/true), pakket));
    EXPECT_FALSE(controleer(k, ander.onderteken(pakket, tc), pakket));
    std::string veranderd = pakket;
    veranderd[5000] = 'y';
    EXPECT_FALSE(controleer(k, k.onderteken(pakket, tc), veranderd));
    // A trusted comment changed after signing no longer matches the global signature.
    std::string h = k.onderteken(pakket, tc);
    auto plek = h.find("version:1.2.0");
    h.replace(plek, 13, "version:9.9.9");
    auto r = controleer(k, h, pakket);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("vertrouwde commentaar"), std::string::npos);
}

TEST(Minisign, DamagedTextsAreErrorsNotCrashes) {
    ProefSleutel k;
    std::string goed = k.onderteken("x", "version:1.0.0");
    for (std::string fout : {std::string(""), std::string("untrusted comment: x\n"), goed.substr(0, goed.size() / 2),
                             std::string("untrusted comment: a\n!!!\ntrusted comment: b\nAAAA\n"), b64("onzin")})
        EXPECT_FALSE(lees_minisign_handtekening(fout)) << fout;
    for (std::string fout : {std::string(""), std::string("RWQ="), b64("untrusted comment: a\nRWQ=\n")})
        EXPECT_FALSE(lees_minisign_sleutel(fout)) << fout;
}

TEST(Minisign, TheVersionIsTheVersionFieldOfTheTrustedComment) {
    EXPECT_EQ(versie_uit_commentaar("timestamp:1\tfile:z.tar.gz\tversion:1.2.0"), "1.2.0");
    EXPECT_EQ(versie_uit_commentaar("version:2.0.0"), "2.0.0");
    EXPECT_EQ(versie_uit_commentaar("timestamp:1\tfile:zindra-1.2.0.tar.gz"), std::nullopt);
    EXPECT_EQ(versie_uit_commentaar("myversion:1.0.0"), std::nullopt);
}

TEST(Minisign, TheBuiltInKeyReads) {
    auto s = lees_minisign_sleutel(zindra::app::config::bouw_context().bijwerken.publieke_sleutel);
    EXPECT_TRUE(s) << s.error();
}
