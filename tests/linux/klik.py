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


def link_van(pid):
    bureau = Atspi.get_desktop(0)
    for i in range(bureau.get_child_count()):
        app = bureau.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.get_child_count()):
            w = app.get_child_at_index(j)
            if w is None or not w.get_state_set().contains(Atspi.StateType.ACTIVE):
                continue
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
    while time.monotonic() < einde:
        try:
            link = link_van(pid)
            if link is not None and link.get_n_actions() > 0:
                link.do_action(0)
                return 0
        except GLib.Error:
            pass
        time.sleep(0.2)
    return 1


sys.exit(main())
