// What the process's owner lends the subsystems it built: the shell and the
// shortcut until it begins to stop, without anyone clearing a pointer.
#include "app/proces/procesdiensten.hpp"

#include <gtest/gtest.h>

#include "app/integratie/sneltoets.hpp"
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/steun/nepschil.hpp"

namespace zindra::app::proces {
namespace {

class StilleSneltoets final : public integratie::Sneltoetsfaciliteit {
public:
    bool geregistreerd() override { return false; }
    std::expected<void, std::string> registreer() override { return {}; }
    std::expected<void, std::string> verwijder() override { return {}; }
};

TEST(Procesdiensten, LendsTheShellAndShortcutUntilItStopsAndTheWindowsHearNothingAfter) {
    proef::TijdelijkeMap thuis;
    proef::Omgevingswaarde home("HOME", thuis.pad.c_str());
    proef::Omgevingswaarde data("XDG_DATA_HOME", (thuis.pad / "data").c_str());
    proef::Omgevingswaarde staat("XDG_STATE_HOME", (thuis.pad / "staat").c_str());
    // No desktop: the owner builds it all the same (its service is not beside
    // the test program, which the log says).
    proef::Omgevingswaarde scherm("DISPLAY", nullptr);
    proef::Omgevingswaarde wayland("WAYLAND_DISPLAY", nullptr);

    Procesdiensten::Opbouw opbouw;
    opbouw.sneltoets = [](std::function<void()>) { return std::make_unique<StilleSneltoets>(); };
    schil::NepSchil* nep = nullptr;
    auto d = Procesdiensten::bouw(std::move(opbouw), [&](schil::Afhandelaars afh) {
        auto s = std::make_unique<schil::NepSchil>();
        s->afhandelaars = std::move(afh);
        nep = s.get();
        return s;
    });
    ASSERT_TRUE(d);
    const integratie::Schiltoegang* lener = d->hart->diensten.schil;
    ASSERT_NE(lener, nullptr);
    EXPECT_EQ(lener->schil(), nep);
    EXPECT_EQ(lener->sneltoets(), d->sneltoets.get());
    d->vensters.zend("beeld", "{\"a\":1}");
    EXPECT_EQ(nep->gebeurtenissen().size(), 1u);

    d->stop();
    // The shell itself still stands (the owner ends it last), but nothing is lent any more.
    EXPECT_NE(d->schil, nullptr);
    EXPECT_EQ(lener->schil(), nullptr);
    EXPECT_EQ(lener->sneltoets(), nullptr);
    d->vensters.zend("beeld", "{\"a\":2}");
    EXPECT_EQ(nep->gebeurtenissen().size(), 1u) << "an event reached the shell after the stop";
}

}  // namespace
}  // namespace zindra::app::proces
