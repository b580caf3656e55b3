/*
 * Tests the packer that turns a directory of interface files into compressed records, and the
 * lookup that serves them again. The fixture tests write real files, pack the directory with
 * pak_map_in, lay a table over the records with als_tabel and read it back with zoek_in. That
 * table borrows the compressed bytes, so the packed records must stay alive and unchanged while it
 * is used. The other tests give fixed input to the functions for hashes, MIME types and generated
 * source, and need no files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/config/inpakker/inpak.hpp"
#include "app/config/webbestanden.hpp"

using namespace zindra::app::config;
namespace fs = std::filesystem;

namespace {

// Each test gets a directory of its own, made before it and removed after it.
class Map : public ::testing::Test {
protected:
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    fs::path map = fs::temp_directory_path() / ("zindra-inpak-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(map / "assets"); }
    // remove_all deletes a symbolic link itself and leaves its target alone, which the test with a
    // link depends on.
    void TearDown() override { fs::remove_all(map); }
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is packed. The parent directory must exist already; SetUp makes the root and assets.
    void schrijf(const std::string& pad, const std::string& inhoud) {
        std::ofstream(map / pad, std::ios::binary) << inhoud;
    }
};

// A table over packed records, as the generated source would hold it.
std::vector<Webbestand> als_tabel(const std::vector<IngepaktBestand>& b) {
    std::vector<Webbestand> t;
    for (const auto& x : b)
        t.push_back({x.pad, x.mime, {reinterpret_cast<const unsigned char*>(x.br.data()), x.br.size()}, x.grootte,
                     x.hash});
    return t;
}

}  // namespace

TEST(ScriptHash, IsBase64OfSha256InPolicyQuotes) {
    EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    // Two quotes, the 7 characters of "sha256-" and 44 of Base64 for 32 bytes make 53.
    EXPECT_EQ(script_hash("x").size(), 53u);
}

TEST(MimeVoor, ByExtension) {
    // The last extension decides, so x.js.map does not count as JavaScript.
    const std::pair<std::string_view, std::string_view> gevallen[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-Ab1.js", "text/javascript; charset=utf-8"},
        {"/assets/index-Ab1.css", "text/css; charset=utf-8"},
        {"/assets/nunito-latin-wght-normal.woff2", "font/woff2"},
        {"/data.json", "application/json"},
        {"/favicon.svg", "image/svg+xml"},
        {"/zonder", "application/octet-stream"},
        {"/assets/x.js.map", "application/octet-stream"},
    };
    for (const auto& [pad, mime] : gevallen) EXPECT_EQ(mime_voor(pad), mime) << pad;
}

TEST_F(Map, PacksEveryFileSortedAndServesItBack) {
    const std::string script(5000, 'a');
    schrijf("index.html", "<!doctype html><script type=module src=/assets/index-X1.js></script>");
    schrijf("assets/mock-Q.js", "export const maakMock = 1;");
    schrijf("assets/index-X1.js", script);
    schrijf("assets/index-X1.css", "body{}");
    // An empty file must still get a record and be found with empty contents, which differs from
    // not being found.
    schrijf("assets/leeg.txt", "");
    auto bestanden = pak_map_in(map);
    ASSERT_TRUE(bestanden) << bestanden.error();
    std::vector<std::string> paden;
    for (const auto& b : *bestanden) paden.push_back(b.pad);
    EXPECT_EQ(paden, (std::vector<std::string>{"/assets/index-X1.css", "/assets/index-X1.js", "/assets/leeg.txt",
                                               "/assets/mock-Q.js", "/index.html"}));
    // The entry script's hash comes first whatever the path order.
    EXPECT_EQ(hashes_in_volgorde(*bestanden),
              (std::vector<std::string>{script_hash(script), script_hash("export const maakMock = 1;")}));
    // Index 1 is the script of 5000 equal characters, by the sorted order checked above.
    EXPECT_LT((*bestanden)[1].br.size(), 100u) << "repetitive text compresses";

    const auto tabel = als_tabel(*bestanden);
    for (const auto& [pad, inhoud] : std::vector<std::pair<std::string, std::string>>{
             {"/assets/index-X1.js", script}, {"/assets/leeg.txt", ""}, {"/assets/index-X1.css", "body{}"}}) {
        const auto gevonden = zoek_in(tabel, pad);
        ASSERT_TRUE(gevonden) << pad;
        EXPECT_EQ(gevonden->inhoud, inhoud);
        EXPECT_EQ(gevonden->mime, mime_voor(pad));
    }
    // The lookup is exact: no default page, no prefix match, no added slash, no resolving of dots
    // and no folding of case.
    for (const auto* pad : {"/", "", "/index.htm", "index.html", "/assets/", "/../index.html", "/INDEX.HTML"})
        EXPECT_FALSE(zoek_in(tabel, pad)) << pad;
}

TEST_F(Map, DamagedOrMismatchedRecordIsNotServed) {
    schrijf("index.html", std::string(300, 'z'));
    auto bestanden = pak_map_in(map);
    ASSERT_TRUE(bestanden);
    auto tabel = als_tabel(*bestanden);
    ASSERT_TRUE(zoek_in(tabel, "/index.html"));

    // A size that is one off in either direction must fail, so the unpacked length has to equal
    // the recorded one.
    auto groter = tabel;
    groter[0].grootte += 1;
    EXPECT_FALSE(zoek_in(groter, "/index.html"));
    auto kleiner = tabel;
    kleiner[0].grootte -= 1;
    EXPECT_FALSE(zoek_in(kleiner, "/index.html"));
    // The table below points into this string, so it has to live until the lookup is done.
    std::string kapot = (*bestanden)[0].br;
    kapot.resize(kapot.size() / 2);
    auto afgekapt = tabel;
    afgekapt[0].br = {reinterpret_cast<const unsigned char*>(kapot.data()), kapot.size()};
    EXPECT_FALSE(zoek_in(afgekapt, "/index.html"));
}

TEST_F(Map, RefusesLinksAndUnservableNames) {
    schrijf("index.html", "x");
    // One link makes packing fail as a whole; it is not left out quietly.
    fs::create_symlink("/etc/hostname", map / "assets" / "stiekem.txt");
    ASSERT_FALSE(pak_map_in(map));
    // With the link gone, the next failure can come from the file name alone.
    fs::remove(map / "assets" / "stiekem.txt");
    schrijf("assets/met \"aanhalingsteken\".js", "x");
    const auto uit = pak_map_in(map);
    ASSERT_FALSE(uit);
    EXPECT_NE(uit.error().find("ongeschikte bestandsnaam"), std::string::npos);
    // A missing directory is an error and not an empty result.
    EXPECT_FALSE(pak_map_in(map / "bestaat-niet"));
}

TEST(SchrijfTabel, EmptyTableIsValidSourceWithoutArrays) {
    const std::string bron = schrijf_tabel({});
    EXPECT_NE(bron.find("ingebouwde_bestanden() { return {}; }"), std::string::npos);
    EXPECT_NE(bron.find("ingebouwde_script_hashes() { return {}; }"), std::string::npos);
    // C++ has no arrays of length zero, so an empty table must do without the array.
    EXPECT_EQ(bron.find("tabel[]"), std::string::npos);
}
