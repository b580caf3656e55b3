// The data file while the program runs holds the program's state: a change
// from outside (sites taken off the lock, the vault opened by hand) would
// otherwise stand until the next start reads it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/app/app_opstelling.hpp"
#include "tests/steun/log_opname.hpp"

using namespace zindra::app;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view melding = "het gegevensbestand is van buiten veranderd: Zindra zet zijn eigen stand terug";

int meldingen(const LogOpname& log) {
    int n = 0;
    for (const auto& r : log.regels()) n += r.bericht == melding;
    return n;
}

void schrijf(const fs::path& pad, std::string_view tekst) {
    int fd = ::open(pad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, tekst.data(), tekst.size()), static_cast<ssize_t>(tekst.size()));
    ::close(fd);
}

struct Hand {
    const char* naam;
    std::function<void(const fs::path&)> doe;
};

}  // namespace

TEST(GegevensbestandVanBuiten, IsReplacedByTheProgramsStateAtTheNextBeatAndLogged) {
    const Hand handen[] = {
        {"edited in place", [](const fs::path& p) { schrijf(p, R"({"sites":[]})"); }},
        {"replaced by another file",
         [](const fs::path& p) {
             auto ander = p.parent_path() / "ander.json";
             schrijf(ander, "{}");
             fs::rename(ander, p);
         }},
        {"removed", [](const fs::path& p) { fs::remove(p); }},
    };
    for (const auto& h : handen) {
        SCOPED_TRACE(h.naam);
        test::AppOpstelling app;
        auto bestand = app.map.pad / "zindra.json";
        ASSERT_TRUE(app.roep("sites_erbij", R"({"invoer":["afleiding.example"]})"));
        const std::string eigen = zindra::proef::lees_bestand(bestand);
        ASSERT_NE(eigen.find("afleiding.example"), std::string::npos);

        LogOpname log;
        app.tik();  // nothing changed: nothing written, nothing said
        EXPECT_EQ(meldingen(log), 0);

        h.doe(bestand);
        app.tik();
        EXPECT_EQ(zindra::proef::lees_bestand(bestand), eigen);
        EXPECT_EQ(meldingen(log), 1);
        app.tik();  // once put back, it stays quiet
        EXPECT_EQ(meldingen(log), 1);
    }
}
