#!/usr/bin/python3
"""A window of a program built on a web engine, for the desktop tests.

    motorvenster.py [--browser] FILE...

Maps each FILE, as an engine maps its libraries and resource packs, and
shows one window with page tabs and an editable line. With --browser the
line stands in a tool bar, as a browser's address field does; without it
the line stands below the tabs, as an editor's search line does.
"""
import mmap
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

browser = "--browser" in sys.argv[1:]
gemapt = []
for pad in (a for a in sys.argv[1:] if not a.startswith("--")):
    with open(pad, "rb") as f:
        gemapt.append(mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ))

venster = Gtk.Window(title="Motorvenster")
venster.set_default_size(640, 480)
doos = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
regel = Gtk.Entry()
regel.set_text("iets")
if browser:
    balk = Gtk.Toolbar()
    plek = Gtk.ToolItem()
    plek.set_expand(True)
    plek.add(regel)
    balk.insert(plek, 0)
    doos.pack_start(balk, False, False, 0)
tabs = Gtk.Notebook()
for naam in ("een", "twee"):
    tabs.append_page(Gtk.Label(label="pagina " + naam), Gtk.Label(label=naam))
doos.pack_start(tabs, True, True, 0)
if not browser:
    doos.pack_start(regel, False, False, 0)
venster.add(doos)
venster.connect("destroy", Gtk.main_quit)
venster.show_all()
venster.present()
Gtk.main()
