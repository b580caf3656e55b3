// Notifications for real: libnotify over the test's private session bus, to a
// fake daemon, and the failure when no daemon is there.
#include "app/basis/log.hpp"
#include "app/toestand/melding.hpp"
#include "schil/meldingen.hpp"
#include "tests/schil/nep_meldingdienst.hpp"

#include <gtest/gtest.h>

using namespace zindra;
using Melding = proef::NepMeldingdienst::Melding;

TEST(Meldingen, ReachTheDaemonUnderTheProgramsNameAndFailWithACauseWithoutOne) {
    schil::LibnotifyMeldingen m;
    {
        // Nobody owns the notification name on this bus.
        app::LogOpname log;
        app::toon_melding(&m, "Zindra is terug", "Stoppen kan na je ronde.");
        auto regels = log.regels();
        ASSERT_EQ(regels.size(), 1u);
        EXPECT_EQ(regels[0].niveau, app::Niveau::waarschuwing);
        EXPECT_EQ(regels[0].doel, "zindra_lib::kern");
        EXPECT_TRUE(regels[0].bericht.starts_with("melding tonen mislukt: ")) << regels[0].bericht;
        EXPECT_GT(regels[0].bericht.size(), std::string_view("melding tonen mislukt: ").size());
    }
    {
        proef::NepMeldingdienst dienst;
        ASSERT_TRUE(dienst.eigenaar());
        std::string oorzaak;
        EXPECT_TRUE(m.toon("Zindra is terug", "Stoppen kan na je ronde.", oorzaak)) << oorzaak;
        EXPECT_TRUE(m.toon("Ronde klaar", "a < b & c", oorzaak)) << oorzaak;
        // A daemon that reads markup gets the text escaped, so it shows as written.
        dienst.zet_opmaak(true);
        EXPECT_TRUE(m.toon("Ronde klaar", "a <b>&</b> c", oorzaak)) << oorzaak;
        EXPECT_EQ(dienst.meldingen(), (std::vector<Melding>{{"Zindra", "Zindra is terug", "Stoppen kan na je ronde."},
                                                            {"Zindra", "Ronde klaar", "a < b & c"},
                                                            {"Zindra", "Ronde klaar", "a &lt;b&gt;&amp;&lt;/b&gt; c"}}));
    }
}

TEST(Meldingen, ATestCopyOnlyLogs) {
    proef::NepMeldingdienst dienst;
    schil::LibnotifyMeldingen m;
    app::LogOpname log;
    app::toon_melding(&m, "Zindra is terug", "Stoppen kan na je ronde.", true);
    EXPECT_TRUE(log.bevat("melding (niet getoond, proefexemplaar): Zindra is terug: Stoppen kan na je ronde."));
    EXPECT_TRUE(dienst.meldingen().empty());
}
