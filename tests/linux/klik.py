#!/usr/bin/python3
"""Presses the first link of a process's active window, as a user's click.

    klik.py PID

Waits up to 30 seconds for the link to show; exits 0 once it was pressed,
1 when it never showed. Run beside the test, out of its process, as
tabbladen.py is.
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore")


def link_van(pid, gezien):
    bureau = Atspi.get_desktop(0)
    for i in range(bureau.get_child_count()):
        app = bureau.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        vensters = [app.get_child_at_index(j) for j in range(app.get_child_count())]
        vensters = [w for w in vensters if w is not None]
        actief = [w for w in vensters if w.get_state_set().contains(Atspi.StateType.ACTIVE)]
        gezien["vensters"] = len(vensters)
        gezien["actief"] = len(actief)
        # The active window's link; a loaded window manager may give the
        # browser's only window the focus late, and pressing needs none.
        for w in actief or vensters[:1]:
            # Chromium exposes its page only after a client read these.
            w.get_attributes()
            regel = Atspi.MatchRule.new(
                Atspi.StateSet.new([Atspi.StateType.SHOWING]), Atspi.CollectionMatchType.ALL, {},
                Atspi.CollectionMatchType.NONE, [Atspi.Role.LINK], Atspi.CollectionMatchType.ANY, [],
                Atspi.CollectionMatchType.NONE, False)
            vondst = w.get_matches(regel, Atspi.CollectionSortOrder.CANONICAL, 1, True) or []
            if vondst:
                return vondst[0]
    return None


def main():
    pid = int(sys.argv[1])
    einde = time.monotonic() + 30
    # What the last look saw, for the test's output when no link showed.
    gezien = {"vensters": 0, "actief": 0, "fout": None}
    while time.monotonic() < einde:
        try:
            link = link_van(pid, gezien)
            if link is not None and link.get_n_actions() > 0:
                link.do_action(0)
                return 0
        except GLib.Error as e:
            gezien["fout"] = e.message
        time.sleep(0.2)
    print(f"klik.py: geen link in 30 s; {gezien}", file=sys.stderr)
    return 1


sys.exit(main())
