/*
 * Checks how lock-page addresses are encoded, signed and verified. The address builder limits the
 * name and the return address, signs the plain text of the fields and then puts them
 * percent-encoded in the query. The expected signatures come from a separate OpenSSL calculation,
 * so the signing code is not measured against itself.
 */
#include "app/slot/slotadres.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

using namespace zindra::app;
using namespace zindra::app::slot;
using zindra::kern::BlokSoort;
using zindra::kern::SiteOordeel;

namespace {

// These 32 bytes fit within the 64-byte block of SHA-256, so HMAC pads the key instead of hashing
// it.
const std::string sleutel = "0123456789abcdef0123456789abcdef";

// An independent HMAC-SHA256 (OpenSSL) over the same message, cut to 8 bytes.
std::string verwacht(std::string_view key, std::string_view soort, std::string_view naam, std::string_view terug) {
    // Adding the character '\0' appends a real zero byte; the literal "\0" would append nothing.
    std::string bericht = std::string(soort) + '\0' + std::string(naam) + '\0' + std::string(terug);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int lengte = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bericht.data()),
         bericht.size(), mac, &lengte);
    static constexpr char hex[] = "0123456789abcdef";
    std::string uit;
    // High half first: a byte 0x3A becomes "3a", and 8 bytes make 16 digits.
    for (int i = 0; i < 8; ++i) {
        uit.push_back(hex[mac[i] >> 4]);
        uit.push_back(hex[mac[i] & 0xF]);
    }
    return uit;
}

// Gives the value still percent-encoded, or "<geen>" when the parameter is absent. The separator
// and "=" are part of the search, so "h" does not match the end of a longer name.
std::string parameter(const std::string& adres, const std::string& sleutelnaam) {
    auto i = adres.find("&" + sleutelnaam + "=");
    if (i == std::string::npos) i = adres.find("?" + sleutelnaam + "=");
    if (i == std::string::npos) return "<geen>";
    i += sleutelnaam.size() + 2;
    // For the last parameter find returns npos, and the huge count makes substr run to the end.
    return adres.substr(i, adres.find('&', i) - i);
}

}  // namespace

TEST(Slotadres, AllButUnreservedCharactersArePercentEncoded) {
    EXPECT_EQ(codeer_url(""), "");
    EXPECT_EQ(codeer_url("AZaz09-._~"), "AZaz09-._~");
    // The two bytes of "ü" are encoded one by one, and a space becomes "%20", not "+".
    EXPECT_EQ(codeer_url(" /:?&%\xC3\xBC+="), "%20%2F%3A%3F%26%25%C3%BC%2B%3D");
    // The explicit length keeps the NUL, which would otherwise end the string at once.
    EXPECT_EQ(codeer_url(std::string("\0\xFF", 2)), "%00%FF");
}

TEST(Slotadres, SignatureIsHmacSha256OverTheThreeFields) {
    const std::string lang(100, 'k');  // longer than a block: hashed first
    for (std::string_view key : {std::string_view(sleutel), std::string_view(lang), std::string_view("kort")}) {
        auto h = onderteken(key, "slot", "YouTube", "https://youtube.com/");
        EXPECT_EQ(h, verwacht(key, "slot", "YouTube", "https://youtube.com/"));
        EXPECT_EQ(h.size(), 16u);
        EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    auto basis = onderteken(sleutel, "slot", "ab", "c");
    EXPECT_EQ(basis, onderteken(sleutel, "slot", "ab", "c"));
    EXPECT_NE(basis, onderteken(sleutel, "slot", "a", "bc"));  // the 0x00 bytes keep the fields apart
    EXPECT_NE(basis, onderteken(sleutel, "vangnet", "ab", "c"));
    EXPECT_NE(basis, onderteken(sleutel, "slot", "ac", "c"));
    EXPECT_NE(basis, onderteken(sleutel, "slot", "ab", "d"));
    EXPECT_NE(basis, onderteken(sleutel + "x", "slot", "ab", "c"));
}

TEST(Slotadres, OnlyTheExactSignatureUnderTheSameKeyIsAccepted) {
    auto h = onderteken(sleutel, "slot", "YouTube", "");
    // Near misses: empty, one digit short, one digit long, another last digit, and capitals. The
    // last digit becomes '0', or '1' if it was '0' already, so it differs whatever the signature
    // is.
    struct {
        std::string h;
        bool goed;
    } gevallen[] = {
        {h, true},
        {"", false},
        {h.substr(0, 15), false},
        {h + "0", false},
        {std::string(h.begin(), h.end() - 1) + (h.back() == '0' ? '1' : '0'), false},
        {[&] { std::string x = h; for (auto& c : x) c = static_cast<char>(std::toupper(c)); return x; }(), false},
    };
    for (const auto& g : gevallen) EXPECT_EQ(handtekening_klopt(sleutel, "slot", "YouTube", "", g.h), g.goed) << g.h;
    // Another key (an empty token cell) never vouches.
    EXPECT_FALSE(handtekening_klopt("", "slot", "YouTube", "", h));

    // A NUL inside a field would move the boundary between the fields: the
    // signature over ("slot", "a", "b\0c") also covers ("slot", "a\0b", "c").
    using namespace std::string_view_literals;
    auto verschoven = onderteken(sleutel, "slot", "a", "b\0c"sv);
    EXPECT_EQ(verschoven, onderteken(sleutel, "slot", "a\0b"sv, "c"));
    // The signature matches by calculation, yet both readings are refused because a field holds a
    // NUL. The same goes for a NUL in the kind.
    EXPECT_FALSE(handtekening_klopt(sleutel, "slot", "a\0b"sv, "c", verschoven));
    EXPECT_FALSE(handtekening_klopt(sleutel, "slot", "a", "b\0c"sv, verschoven));
    EXPECT_FALSE(handtekening_klopt(sleutel, "slot\0"sv, "", "", onderteken(sleutel, "slot\0"sv, "", "")));
}

TEST(Slotadres, LockPageAddressCarriesTheSignedQuery) {
    SiteOordeel o{true, BlokSoort::Slot, "You Tube", "https://youtube.com/watch?v=1&t=2"};
    auto a = slotpagina_adres(sleutel, 47113, o);
    // The signature covers the plain text, "You Tube", while the query carries "You%20Tube".
    EXPECT_EQ(a, "http://127.0.0.1:47113/slot?soort=slot&naam=You%20Tube&terug=https%3A%2F%2Fyoutube.com%2Fwatch%3Fv%3D1%26t%3D2&h=" +
                     verwacht(sleutel, "slot", "You Tube", "https://youtube.com/watch?v=1&t=2"));

    // Without a return address the parameter is left out and an empty field is signed in its
    // place.
    SiteOordeel net{true, BlokSoort::Vangnet, "pornhub.com", std::nullopt};
    auto n = slotpagina_adres(sleutel, 0, net);  // no server: port 0 all the same
    EXPECT_EQ(n, "http://127.0.0.1:0/slot?soort=vangnet&naam=pornhub.com&h=" + verwacht(sleutel, "vangnet", "pornhub.com", ""));
}

TEST(Slotadres, NameAndReturnAddressAreCutBeforeSigning) {
    // The limit counts characters, not bytes: 121 times "ü" is cut to 120, which is 240 bytes. The
    // cut name must be the one signed, or the signature would not fit the name in the address.
    struct {
        std::string naam;
        std::string verzonden;  // the name as sent and signed
    } namen[] = {
        {std::string(121, 'a'), std::string(120, 'a')},
        {std::string(120, 'a'), std::string(120, 'a')},
        {[] { std::string s; for (int i = 0; i < 121; ++i) s += "\xC3\xBC"; return s; }(),
         [] { std::string s; for (int i = 0; i < 120; ++i) s += "\xC3\xBC"; return s; }()},
    };
    for (const auto& g : namen) {
        auto a = slotpagina_adres(sleutel, 1, {true, BlokSoort::Slot, g.naam, std::nullopt});
        EXPECT_EQ(parameter(a, "naam"), codeer_url(g.verzonden));
        EXPECT_EQ(parameter(a, "h"), verwacht(sleutel, "slot", g.verzonden, ""));
    }
    std::string ü120;
    for (int i = 0; i < 120; ++i) ü120 += "\xC3\xBC";
    // 120 characters of 2 bytes, each byte sent as 3 characters: 720.
    EXPECT_EQ(parameter(slotpagina_adres(sleutel, 1, {true, BlokSoort::Slot, ü120, std::nullopt}), "naam").size(), 720u);

    // The prefix is 18 characters long, so this is exactly the longest address that is still sent.
    std::string terug2000 = "https://x.example/" + std::string(2000 - 18, 'a');
    ASSERT_EQ(terug2000.size(), 2000u);
    auto mee = slotpagina_adres(sleutel, 1, {true, BlokSoort::Slot, "x", terug2000});
    EXPECT_EQ(parameter(mee, "terug"), codeer_url(terug2000));
    EXPECT_EQ(parameter(mee, "h"), verwacht(sleutel, "slot", "x", terug2000));
    // One character more and the address is dropped whole, not shortened like a name; the
    // signature then covers an empty field.
    auto zonder = slotpagina_adres(sleutel, 1, {true, BlokSoort::Slot, "x", terug2000 + "b"});
    EXPECT_EQ(parameter(zonder, "terug"), "<geen>");
    EXPECT_EQ(parameter(zonder, "h"), verwacht(sleutel, "slot", "x", ""));
}
