#!/usr/bin/python3
# A stand-in for the program's own windows on a real compositor: the main
# window ("hoofd") at once, and a new window ("schild") each time SIGUSR1
# comes, as the program builds its lock window anew after the user closed
# the last one. With --zonder-focus its windows ask not to take the focus
# when they are shown, as a window does that GNOME opens with "… is ready".
import signal
import sys

import gi

gi.require_version('Gtk', '3.0')
from gi.repository import GLib, Gtk  # noqa: E402


ZONDER_FOCUS = '--zonder-focus' in sys.argv


def venster(titel):
    w = Gtk.Window(title=titel)
    w.set_default_size(320, 240)
    w.set_focus_on_map(not ZONDER_FOCUS)
    w.show_all()
    return w


vensters = [venster('hoofd')]
vensters[0].connect('destroy', Gtk.main_quit)


def toon_schild():
    vensters.append(venster('schild'))
    return GLib.SOURCE_CONTINUE


# Before the main loop runs, so before the first window is mapped.
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, toon_schild)
Gtk.main()
