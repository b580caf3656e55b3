// Notifications for real: libnotify over the test's private session bus, to a
// fake daemon, and the failure when no daemon is there.
#include "tests/steun/log_opname.hpp"
#include "app/basis/log.hpp"
#include "app/toestand/melding.hpp"
#include "schil/meldingen.hpp"
#include "tests/schil/nep_meldingdienst.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

using namespace zindra;
using Melding = proef::NepMeldingdienst::Melding;

// The texts of our own notification window, when one is shown.
std::vector<std::string> eigen_melding() {
    std::vector<std::string> teksten;
    GList* alle = gtk_window_list_toplevels();
    for (GList* l = alle; l; l = l->next) {
        auto* w = GTK_WIDGET(l->data);
        if (std::string_view(gtk_widget_get_name(w)) != schil::eigen_melding_naam || !gtk_widget_get_visible(w)) continue;
        GtkWidget* kolom = gtk_bin_get_child(GTK_BIN(w));
        GList* regels = gtk_container_get_children(GTK_CONTAINER(kolom));
        for (GList* r = regels; r; r = r->next) teksten.push_back(gtk_label_get_text(GTK_LABEL(r->data)));
        g_list_free(regels);
    }
    g_list_free(alle);
    return teksten;
}

TEST(Meldingen, ReachTheDaemonUnderTheProgramsNameAndShowAWindowOfTheirOwnWithoutOne) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    schil::LibnotifyMeldingen m;
    {
        // Nobody owns the notification name on this bus: the user still sees it.
        app::LogOpname log;
        app::toestand::toon_melding(&m, "Zindra is terug", "Stoppen kan na je ronde <b>.");
        EXPECT_EQ(eigen_melding(), (std::vector<std::string>{"Zindra is terug", "Stoppen kan na je ronde <b>."}));
        auto regels = log.regels();
        ASSERT_EQ(regels.size(), 1u);
        EXPECT_EQ(regels[0].niveau, app::basis::Niveau::Info);
        EXPECT_TRUE(regels[0].bericht.starts_with("geen meldingendienst (")) << regels[0].bericht;
        // A newer one takes the place of the old, and the switch is logged once.
        app::toestand::toon_melding(&m, "Pauze voorbij", "Tijd voor je volgende ronde.");
        EXPECT_EQ(eigen_melding(), (std::vector<std::string>{"Pauze voorbij", "Tijd voor je volgende ronde."}));
        EXPECT_EQ(log.regels().size(), 1u);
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
    app::toestand::toon_melding(&m, "Zindra is terug", "Stoppen kan na je ronde.", true);
    EXPECT_TRUE(log.bevat("melding (niet getoond, proefexemplaar): Zindra is terug: Stoppen kan na je ronde."));
    EXPECT_TRUE(dienst.meldingen().empty());
}
