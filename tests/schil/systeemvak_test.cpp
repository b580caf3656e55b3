// Tray detection against the test's own session bus and display: no tray at
// first (as on stock GNOME), then a StatusNotifier host that takes the
// watcher's name, or an XEmbed tray that takes the tray selection later on
// (a panel that starts after the program).
#include "schil/systeemvak.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

using zindra::schil::Systeemvak;
using zindra::schil::Vakstand;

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

// An XEmbed tray manager as a panel is one: a client of its own that owns the
// screen's tray selection, until it goes.
class XembedVak {
public:
    XembedVak() {
        x_ = XOpenDisplay(nullptr);
        if (!x_) return;
        venster_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
        std::string naam = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x_));
        XSetSelectionOwner(x_, XInternAtom(x_, naam.c_str(), False), venster_, CurrentTime);
        XFlush(x_);
    }
    ~XembedVak() { stop(); }
    bool loopt() const { return x_ != nullptr; }
    // The panel quits: its connection closes and the selection has no owner.
    void stop() {
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
    }

private:
    Display* x_ = nullptr;
    ::Window venster_ = 0;
};

}  // namespace

TEST(Systeemvak, FollowsTheStatusNotifierHostOnTheSessionBus) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    std::vector<Vakstand> meldingen;
    Systeemvak vak([&](Vakstand v) { meldingen.push_back(v); });
    ASSERT_TRUE(draai_tot([&] { return !meldingen.empty(); }));
    EXPECT_EQ(meldingen, (std::vector<Vakstand>{{false, false}})) << "no tray host on a bare session";
    EXPECT_FALSE(vak.aanwezig());

    guint eigen = g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(draai_tot([&] { return meldingen.size() == 2; }));
    EXPECT_EQ(meldingen.back(), (Vakstand{true, true})) << "a StatusNotifier item carries its label";
    EXPECT_TRUE(vak.aanwezig());

    g_bus_unown_name(eigen);
    ASSERT_TRUE(draai_tot([&] { return meldingen.size() == 3; }));
    EXPECT_FALSE(meldingen.back().aanwezig) << "the host went away";
}

TEST(Systeemvak, AnXembedTrayThatStartsLaterIsFollowedAndCarriesNoTime) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    std::vector<Vakstand> meldingen;
    Systeemvak vak([&](Vakstand v) { meldingen.push_back(v); });
    ASSERT_TRUE(draai_tot([&] { return !meldingen.empty(); }));
    ASSERT_FALSE(meldingen.back().aanwezig);

    XembedVak paneel;
    ASSERT_TRUE(paneel.loopt());
    ASSERT_TRUE(draai_tot([&] { return vak.aanwezig(); })) << "the tray that came after the program is seen";
    EXPECT_EQ(meldingen.back(), (Vakstand{true, false})) << "an XEmbed icon has no room for the time";

    paneel.stop();
    ASSERT_TRUE(draai_tot([&] { return !vak.aanwezig(); })) << "the panel quit";
    EXPECT_EQ(meldingen.back(), (Vakstand{false, false}));
    EXPECT_EQ(meldingen.size(), 3u) << "one report per change";
}
