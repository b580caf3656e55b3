/*
 * Checks what self-updating rests on: reading addresses from a source text, and telling from the
 * program's path whether it is an install that can be replaced. The first part works on text
 * alone; the second builds an install in a temporary folder and changes its launcher, mark or
 * permissions. kan_bijwerken joins the two, as it needs both a usable address and a marked
 * install. Those changes pile up on one tree, so the order of the checks matters.
 */
#include "app/bijwerken/bijwerk_bronnen.hpp"
#include "app/bijwerken/bijwerk_plek.hpp"
#include "app/config/bouwinstellingen.hpp"

#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zindra::app;
using namespace zindra::app::bijwerken;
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
        // Counts just the lines that have # as their first character; the parser also skips a
        // comment with blanks before it.
        if (rest.starts_with("#")) ++commentaar;
        // A last line without a line break leaves rest empty, which ends the loop.
        rest = n == std::string_view::npos ? std::string_view{} : rest.substr(n + 1);
    }
    EXPECT_EQ(commentaar, 10);
    auto lijsten = bijwerk_bronnen(t);
    ASSERT_EQ(lijsten.size(), 2u);
    EXPECT_TRUE(lijsten[0].starts_with("https://"));
    EXPECT_TRUE(lijsten[1].starts_with("https://"));
    // The order counts: the reserve address must come second, since the page is taken from the
    // first.
    EXPECT_TRUE(lijsten[1].ends_with("/reserve/latest.json"));
    EXPECT_FALSE(download_adres(t).starts_with("https://"));
}

namespace {

// PREFIX/lib/zindra/zindra with the mark, and the launcher PREFIX/bin/zindra.
struct Installatie {
    // The paths below are built from map and from each other, in the order of declaration, so
    // these members cannot be reordered freely.
    zindra::proef::TijdelijkeMap map;
    fs::path prefix = map.pad / ".local";
    fs::path lib = prefix / "lib" / "zindra";
    fs::path exe = lib / "zindra";
    fs::path starter = prefix / "bin" / "zindra";
    Installatie() {
        fs::create_directories(lib);
        fs::create_directories(starter.parent_path());
        zindra::proef::schrijf_bestand(exe, "x");
        zindra::proef::schrijf_bestand(lib / ".zindra-installatie", "");
        fs::create_symlink(exe, starter);
    }
};

}  // namespace

TEST(BijwerkPlek, AnInstallIsLibZindraZindraWithItsMark) {
    Installatie i;
    EXPECT_EQ(basis::zoek_installatie(i.exe), i.lib);
    EXPECT_EQ(basis::stabiel_pad(i.exe), i.starter);
    const char* bron = "https://a.example\n";
    EXPECT_TRUE(kan_bijwerken(bron, i.exe, false));
    // Same source and same path: the flag alone is enough for a no.
    EXPECT_FALSE(kan_bijwerken(bron, i.exe, true));
    EXPECT_FALSE(kan_bijwerken("# alleen commentaar\n", i.exe, false));
    // A copy under versies/ belongs to the same install and starts by the same launcher.
    auto kopie = i.lib / "versies" / "abc123" / "zindra";
    // This copy is not made on disk, so the answer comes from the shape of its path and the mark
    // in i.lib.
    EXPECT_EQ(basis::zoek_installatie(kopie), i.lib);
    EXPECT_EQ(basis::stabiel_pad(kopie), i.starter);

    // Other shapes are no install, and start by their own path.
    for (fs::path anders : {i.map.pad / "build" / "app" / "zindra", i.lib / "zindra-oud", i.prefix / "zindra" / "zindra",
                            fs::path("lib/zindra/zindra"), i.lib / "versies" / ".nieuw-abc123" / "zindra",
                            i.lib / "andere" / "abc123" / "zindra"}) {
        // The paths fail in different ways: no lib folder, another program name, a relative path,
        // a version folder that begins with a dot, or a folder other than versies.
        EXPECT_EQ(basis::zoek_installatie(anders), std::nullopt) << anders;
        EXPECT_FALSE(kan_bijwerken(bron, anders, false)) << anders;
        EXPECT_EQ(basis::stabiel_pad(anders), anders) << anders;
    }

    // A launcher that leads elsewhere is not ours to start.
    fs::remove(i.starter);
    fs::create_symlink("/bin/true", i.starter);
    // Falls back to the program's own path, although a launcher of the right name exists.
    EXPECT_EQ(basis::stabiel_pad(i.exe), i.exe);

    // Without the mark (a system package: its package manager owns the files)
    // the copy cannot update itself, but still starts by its launcher.
    fs::remove(i.starter);
    // A relative link this time: read from PREFIX/bin, it leads to the same program as the
    // absolute one did.
    fs::create_symlink("../lib/zindra/zindra", i.starter);
    fs::remove(i.lib / ".zindra-installatie");
    EXPECT_EQ(basis::zoek_installatie(i.exe), std::nullopt);
    EXPECT_FALSE(kan_bijwerken(bron, i.exe, false));
    EXPECT_EQ(basis::stabiel_pad(i.exe), i.starter);
    fs::create_directory(i.lib / ".zindra-installatie");
    EXPECT_EQ(basis::zoek_installatie(i.exe), std::nullopt) << "the mark is a plain file";
}

TEST(BijwerkPlek, WritableNeedsTheInstallAndItsFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    Installatie i;
    EXPECT_TRUE(bundel_schrijfbaar(i.exe));
    ::chmod(i.lib.parent_path().c_str(), 0555);
    // Putting a folder in place by a rename needs write permission on the folder that holds it, so
    // a closed lib gives a no even though the install itself is writable.
    EXPECT_FALSE(bundel_schrijfbaar(i.exe));
    ::chmod(i.lib.parent_path().c_str(), 0755);
    ::chmod(i.lib.c_str(), 0555);
    // The parent is open again, so this no comes from the install's own folder. The modes are put
    // back afterwards, as a closed folder could not be emptied when the temporary folder is
    // cleared.
    EXPECT_FALSE(bundel_schrijfbaar(i.exe));
    ::chmod(i.lib.c_str(), 0755);
    // The folder here is writable, but the path is not that of an install.
    EXPECT_FALSE(bundel_schrijfbaar(i.map.pad / "zindra"));
}
