// Tray detection against the test's own session bus: no StatusNotifier host
// at first (as on stock GNOME), then one that takes the watcher's name.
#include "schil/systeemvak.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <vector>

using zindra::schil::Systeemvak;

namespace {

// Runs the main context until `klaar` holds or the deadline passes.
template <class F>
bool draai_tot(F klaar, int ms = 5000) {
    gint64 eind = g_get_monotonic_time() + gint64(ms) * 1000;
    while (!klaar()) {
        if (g_get_monotonic_time() > eind) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(5000);
    }
    return true;
}

}  // namespace

TEST(Systeemvak, FollowsTheStatusNotifierHostOnTheSessionBus) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    std::vector<bool> meldingen;
    Systeemvak vak([&](bool aanwezig) { meldingen.push_back(aanwezig); });
    ASSERT_TRUE(draai_tot([&] { return !meldingen.empty(); }));
    EXPECT_EQ(meldingen, std::vector<bool>{false}) << "no tray host on a bare session";
    EXPECT_FALSE(vak.aanwezig());

    guint eigen = g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(draai_tot([&] { return meldingen.size() == 2; }));
    EXPECT_TRUE(meldingen.back());
    EXPECT_TRUE(vak.aanwezig());

    g_bus_unown_name(eigen);
    ASSERT_TRUE(draai_tot([&] { return meldingen.size() == 3; }));
    EXPECT_FALSE(meldingen.back()) << "the host went away";
}
