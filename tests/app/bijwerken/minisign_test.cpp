/*
 * Checks the minisign reader and verifier with signatures from two sources: the minisign program
 * run as a child process, and ProefSleutel, which signs in this process through libsodium. A check
 * reads the key text and the signature text, then verifies the package bytes against both; success
 * yields the trusted comment, from which the version is taken. The tamper tests start from a
 * signature that verifies and change one thing at a time, so a refusal can be laid to that change.
 */
#include "app/bijwerken/minisign.hpp"
#include "app/config/context.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"

#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

using namespace zindra::app;
using namespace zindra::app::bijwerken;
using zindra::proef::b64;
using zindra::proef::ProefSleutel;
using zindra::proef::lees_bestand;
using zindra::proef::schrijf_bestand;
using zindra::proef::TijdelijkeMap;

extern char** environ;

namespace {

// Stops at the first stage that fails. A "sleutel: " or "handtekening: " prefix marks a text that
// could not be read; an error of the verification itself is passed on without a prefix.
std::expected<std::string, std::string> controleer_met(const std::string& sleutel, const std::string& handtekening,
                                                      const std::string& bestand) {
    auto s = lees_minisign_sleutel(sleutel);
    if (!s) return std::unexpected("sleutel: " + s.error());
    auto h = lees_minisign_handtekening(handtekening);
    if (!h) return std::unexpected("handtekening: " + h.error());
    return verifieer_minisign(*s, *h, bestand);
}

std::expected<std::string, std::string> controleer(const ProefSleutel& k, const std::string& handtekening,
                                                   const std::string& bestand) {
    return controleer_met(k.publiek(), handtekening, bestand);
}

// Puts a newline after the last line too, so it undoes `regels_van` for a text that ends in one.
std::string voeg_samen(const std::vector<std::string>& regels) {
    std::string uit;
    for (const auto& r : regels) uit += r + "\n";
    return uit;
}

// Debian's minisign, with a key pair of its own making (no password).
struct MinisignTool {
    // Must stay declared before the two paths: members are initialised in declaration order and
    // both paths are built from `map.pad`.
    TijdelijkeMap map;
    std::string geheim = (map.pad / "z.key").string(), publiek = (map.pad / "z.pub").string();

    static bool draai(std::vector<std::string> args) {
        // The program name goes in before any pointer is taken, as inserting moves the strings and
        // would leave pointers in `argv` dangling.
        args.insert(args.begin(), ZINDRA_MINISIGN);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        int status = 0;
        if (posix_spawn(&pid, ZINDRA_MINISIGN, nullptr, nullptr, argv.data(), environ) != 0) return false;
        // A child killed by a signal counts as failed, just like one with a non-zero exit code.
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // EXPECT and not ASSERT, because ASSERT returns from the function and does not compile in a
    // constructor. `-W` keeps minisign from asking for a password, which would hang the test.
    MinisignTool() { EXPECT_TRUE(draai({"-G", "-W", "-q", "-p", publiek, "-s", geheim})); }

    // The signature file minisign writes for these bytes; `oud` for its legacy form.
    std::string onderteken(const std::string& bestand, const std::string& vertrouwd, bool oud) {
        // Each call uses this same path, and so the same .minisig file, which is why the text is
        // read back before returning.
        auto pad = map.pad / "pakket";
        schrijf_bestand(pad, bestand);
        std::vector<std::string> args{"-S", "-s", geheim, "-m", pad.string(), "-t", vertrouwd};
        if (oud) args.push_back("-l");
        EXPECT_TRUE(draai(args));
        return lees_bestand(pad.string() + ".minisig");
    }
};

// A final newline adds no empty line: "a\nb\n" gives "a" and "b". Without one, `n` is npos and
// substr takes what is left, so the last line is still kept.
std::vector<std::string> regels_van(const std::string& t) {
    std::vector<std::string> uit;
    for (std::size_t p = 0; p < t.size();) {
        auto n = t.find('\n', p);
        uit.push_back(t.substr(p, n - p));
        p = n == std::string::npos ? t.size() : n + 1;
    }
    return uit;
}

// Decoded bytes never outnumber the characters, so the text's length is room enough; `n` then
// gives the real size. For 74 bytes the text has 100 characters and the result is cut back to 74.
std::string ontb64(const std::string& s) {
    std::string uit(s.size(), '\0');
    std::size_t n = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(uit.data()), uit.size(), s.data(), s.size(), nullptr, &n,
                      nullptr, sodium_base64_VARIANT_ORIGINAL);
    uit.resize(n);
    return uit;
}

}  // namespace

TEST(Minisign, SignaturesOfTheMinisignToolVerifyInBothFormsAndEveryAlteredByteIsRefused) {
    MinisignTool tool;
    std::string sleutel = lees_bestand(tool.publiek);
    std::string pakket;
    // As 7 is odd, the first 256 steps give each byte value once, NUL and newline included, so the
    // package is truly binary.
    for (int i = 0; i < 300; ++i) pakket += static_cast<char>(i * 7);
    const std::string tc = "timestamp:1797246000\tfile:zindra-1.1.0-linux-x86_64.tar.gz\tversion:1.1.0";
    for (bool oud : {false, true}) {
        SCOPED_TRACE(oud ? "legacy" : "prehashed");
        std::string h = tool.onderteken(pakket, tc, oud);
        auto regels = regels_van(h);
        ASSERT_GE(regels.size(), 4u) << h;
        auto goed = lees_minisign_handtekening(h);
        ASSERT_TRUE(goed) << goed.error();
        EXPECT_EQ(goed->voorgehasht, !oud);
        auto r = controleer_met(sleutel, h, pakket);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, tc);
        EXPECT_EQ(versie_uit_commentaar(*r), "1.1.0");
        // The untrusted comment is what its name says.
        auto anders = regels;
        anders[0] = "untrusted comment: iets anders";
        EXPECT_TRUE(controleer_met(sleutel, voeg_samen(anders), pakket));

        // Flips the lowest bit of the decoded bytes and encodes them again. The line stays valid
        // Base64, so the refusal has to come from what the bytes say.
        auto herschrijf = [&](std::size_t regel, std::size_t byte) {
            auto kopie = regels;
            std::string bin = ontb64(kopie[regel]);
            bin[byte] = static_cast<char>(bin[byte] ^ 0x01);
            kopie[regel] = b64(bin);
            return voeg_samen(kopie);
        };
        // The 74 bytes are 2 for the form, 8 for the key id and 64 for the signature. A flip in
        // the first two gives letters such as "Dd" or "Ee", which name neither form.
        for (std::size_t i = 0; i < 74; ++i)
            EXPECT_FALSE(controleer_met(sleutel, herschrijf(1, i), pakket)) << "signature byte " << i;
        for (std::size_t i = 0; i < 64; ++i)
            EXPECT_FALSE(controleer_met(sleutel, herschrijf(3, i), pakket)) << "global signature byte " << i;
        // The flips start after the label, at index 17, since the label is not part of the signed
        // text.
        const std::size_t kop = std::string_view("trusted comment: ").size();
        for (std::size_t i = kop; i < regels[2].size(); ++i) {
            auto kopie = regels;
            kopie[2][i] = static_cast<char>(kopie[2][i] ^ 0x01);
            EXPECT_FALSE(controleer_met(sleutel, voeg_samen(kopie), pakket)) << "trusted comment byte " << i;
        }
        for (std::size_t i = 0; i < pakket.size(); ++i) {
            std::string veranderd = pakket;
            veranderd[i] = static_cast<char>(veranderd[i] ^ 0x01);
            EXPECT_FALSE(controleer_met(sleutel, h, veranderd)) << "package byte " << i;
        }
    }
}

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
    // Signature and global signature are both made with `k` here; the key id alone is off, so this
    // case rests on the id being compared.
    EXPECT_FALSE(controleer(k, k.onderteken(pakket, tc, true, /*ander_id=*/true), pakket));
    EXPECT_FALSE(controleer(k, ander.onderteken(pakket, tc), pakket));
    std::string veranderd = pakket;
    veranderd[5000] = 'y';
    EXPECT_FALSE(controleer(k, k.onderteken(pakket, tc), veranderd));
    // A trusted comment changed after signing no longer matches the global signature.
    std::string h = k.onderteken(pakket, tc);
    auto plek = h.find("version:1.2.0");
    // 13 is the length of "version:1.2.0". The signature over the package still holds, and the
    // error text checked below shows that the global signature was what failed.
    h.replace(plek, 13, "version:9.9.9");
    auto r = controleer(k, h, pakket);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("vertrouwde commentaar"), std::string::npos);
}

TEST(Minisign, DamagedTextsAreErrorsNotCrashes) {
    ProefSleutel k;
    std::string goed = k.onderteken("x", "version:1.0.0");
    // In turn: nothing, one line alone, a text cut in half, a signature line outside the Base64
    // alphabet, and Base64 around a text that is no signature.
    for (std::string fout : {std::string(""), std::string("untrusted comment: x\n"), goed.substr(0, goed.size() / 2),
                             std::string("untrusted comment: a\n!!!\ntrusted comment: b\nAAAA\n"), b64("onzin")})
        EXPECT_FALSE(lees_minisign_handtekening(fout)) << fout;
    // Four characters with one "=" hold two bytes, while a key needs 42; the same short key is
    // also tried inside an encoded file.
    for (std::string fout : {std::string(""), std::string("RWQ="), b64("untrusted comment: a\nRWQ=\n")})
        EXPECT_FALSE(lees_minisign_sleutel(fout)) << fout;
}

TEST(Minisign, TheVersionIsTheVersionFieldOfTheTrustedComment) {
    EXPECT_EQ(versie_uit_commentaar("timestamp:1\tfile:z.tar.gz\tversion:1.2.0"), "1.2.0");
    EXPECT_EQ(versie_uit_commentaar("version:2.0.0"), "2.0.0");
    // A version inside the file name does not count, and neither does a field whose name merely
    // ends in "version".
    EXPECT_EQ(versie_uit_commentaar("timestamp:1\tfile:zindra-1.2.0.tar.gz"), std::nullopt);
    EXPECT_EQ(versie_uit_commentaar("myversion:1.0.0"), std::nullopt);
}

TEST(Minisign, TheBuiltInKeyReads) {
    auto s = lees_minisign_sleutel(zindra::app::config::bouw_context().bijwerken.publieke_sleutel);
    EXPECT_TRUE(s) << s.error();
}
