#include "app/bijwerken/bijwerk_bronnen.hpp"
#include "app/bijwerken/bijwerk_plek.hpp"
#include "app/config/bouwinstellingen.hpp"

#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zindra::app;
namespace fs = std::filesystem;

TEST(BijwerkBronnen, LinesAreTrimmedCommentsAndNonAddressesSkipped) {
    struct Geval {
        std::string tekst;
        std::vector<std::string> lijsten;
        std::string pagina;
    };
    const Geval gevallen[] = {
        {"  https://a.example//  \n", {"https://a.example/latest.json"}, "a.example"},
        {"\t https://a.example/reserve/ \r\n", {"https://a.example/reserve/latest.json"}, "a.example/reserve"},
        {"# https://oud.example\nhttps://b.example", {"https://b.example/latest.json"}, "b.example"},
        {"   # https://oud.example\n\n   \n", {}, ""},
        {"geen adres\nftp://c.example\nhttps://d.example\n", {"https://d.example/latest.json"}, "d.example"},
        {"http://127.0.0.1:8080\nhttps://e.example", {"http://127.0.0.1:8080/latest.json", "https://e.example/latest.json"},
         "http://127.0.0.1:8080"},
        {"", {}, ""},
        {"///\nhttps://f.example/pad?x=1\n", {}, ""},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(bijwerk_bronnen(g.tekst), g.lijsten) << g.tekst;
        EXPECT_EQ(download_adres(g.tekst), g.pagina) << g.tekst;
    }
}

TEST(BijwerkBronnen, TheShippedTextHasTenCommentsAndTwoHttpsAddresses) {
    std::string_view t = zindra::app::config::bijwerk_bronnen;
    int commentaar = 0;
    for (std::string_view rest = t; !rest.empty();) {
        auto n = rest.find('\n');
        if (rest.starts_with("#")) ++commentaar;
        rest = n == std::string_view::npos ? std::string_view{} : rest.substr(n + 1);
    }
    EXPECT_EQ(commentaar, 10);
    auto lijsten = bijwerk_bronnen(t);
    ASSERT_EQ(lijsten.size(), 2u);
    EXPECT_TRUE(lijsten[0].starts_with("https://"));
    EXPECT_TRUE(lijsten[1].starts_with("https://"));
    EXPECT_TRUE(lijsten[1].ends_with("/reserve/latest.json"));
    EXPECT_FALSE(download_adres(t).starts_with("https://"));
}

TEST(BijwerkPlek, OnlyAnExecutableInMacOSInContentsInADotAppIsInABundle) {
    const std::pair<const char*, std::optional<fs::path>> gevallen[] = {
        {"/Applications/Zindra.app/Contents/MacOS/zindra", fs::path("/Applications/Zindra.app")},
        {"/x/Mijn Zindra.APP/Contents/MacOS/zindra", fs::path("/x/Mijn Zindra.APP")},
        {"/usr/bin/zindra", std::nullopt},
        {"/x/Zindra.app/Contents/Linux/zindra", std::nullopt},
        {"/x/Zindra.app/Inhoud/MacOS/zindra", std::nullopt},
        {"/x/Zindra/Contents/MacOS/zindra", std::nullopt},
        {"/x/.app/Contents/MacOS/zindra", std::nullopt},
        {"Contents/MacOS/zindra", std::nullopt},
    };
    for (const auto& [exe, bundel] : gevallen) EXPECT_EQ(zoek_app_bundel(exe), bundel) << exe;

    const char* bron = "https://a.example\n";
    EXPECT_TRUE(kan_bijwerken(bron, "/x/Zindra.app/Contents/MacOS/zindra", false));
    EXPECT_FALSE(kan_bijwerken(bron, "/x/Zindra.app/Contents/MacOS/zindra", true));
    EXPECT_FALSE(kan_bijwerken("# alleen commentaar\n", "/x/Zindra.app/Contents/MacOS/zindra", false));
    EXPECT_FALSE(kan_bijwerken(bron, "/usr/bin/zindra", false));
}

TEST(BijwerkPlek, WritableNeedsTheBundleAndItsFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    zindra::proef::TijdelijkeMap map;
    auto bundel = map.pad / "apps" / "Zindra.app";
    fs::create_directories(bundel / "Contents" / "MacOS");
    auto exe = bundel / "Contents" / "MacOS" / "zindra";
    EXPECT_TRUE(bundel_schrijfbaar(exe));
    ::chmod((map.pad / "apps").c_str(), 0555);
    EXPECT_FALSE(bundel_schrijfbaar(exe));
    ::chmod((map.pad / "apps").c_str(), 0755);
    ::chmod(bundel.c_str(), 0555);
    EXPECT_FALSE(bundel_schrijfbaar(exe));
    ::chmod(bundel.c_str(), 0755);
    EXPECT_FALSE(bundel_schrijfbaar(map.pad / "zindra"));
}
