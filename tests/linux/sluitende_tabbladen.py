#!/usr/bin/python3
"""A window whose tabs close as Chromium's do, for the desktop tests.

    sluitende_tabbladen.py SECONDS NAME...

One tab per NAME, the first selected; each tab's only child is its close
button. A tab whose close button is pressed stays in the
tree for SECONDS while it goes (Chromium slides it away, for a second or more
on a loaded machine); its close button pressed again meanwhile closes the
next tab that is not closing, as Chromium's tab strip does. The program ends
with its last tab, as a browser ends with its last window.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

duur_ms = int(float(sys.argv[1]) * 1000)
tabs = Gtk.Notebook()
sluitend = set()


def sluit(pagina):
    sluitend.add(pagina)

    def weg():
        tabs.remove_page(tabs.page_num(pagina))
        sluitend.discard(pagina)
        if tabs.get_n_pages() == 0:
            Gtk.main_quit()
        return False

    GLib.timeout_add(duur_ms, weg)


def gedrukt(_knop, pagina):
    if pagina in sluitend:
        volgende = [tabs.get_nth_page(i) for i in range(tabs.page_num(pagina) + 1, tabs.get_n_pages())]
        volgende = [p for p in volgende if p not in sluitend]
        if not volgende:
            return
        pagina = volgende[0]
    sluit(pagina)


for naam in sys.argv[2:]:
    # GTK gives a page tab the page as its child: the page is the button.
    pagina = Gtk.Button(label="Close")
    pagina.connect("clicked", gedrukt, pagina)
    tabs.append_page(pagina, Gtk.Label(label=naam))

venster = Gtk.Window(title="Tabbladen")
venster.set_default_size(640, 480)
venster.add(tabs)
venster.connect("destroy", Gtk.main_quit)
venster.show_all()
Gtk.main()
