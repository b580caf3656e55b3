#!/usr/bin/python3
"""Every window of a process as the accessibility bus shows it, as JSON.

    tabbladen.py PID        one answer, then exit
    tabbladen.py --blijf    one answer per line "QUESTION PID" read from
                            stdin, each on one line and carrying "vraag"

An answer: {"vraag": N, "pid": N, "gevonden": bool, "toolkit": "...", "vensters": [
  {"naam": "...", "rol": "frame", "actief": bool,
   "tabbladen": [{"naam": "...", "gekozen": bool}],
   "documenten": [{"adres": "...", "zichtbaar": bool}],
   "adresvelden": ["..."]}]}
or {"pid": N, "fout": "..."}.

The tests read the browsers with this out of their own process: the
program's accessibility client keeps process-wide state in libatspi, and a
test that shared it would test itself as much as the program.
"""
import json
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Gecko's address field, then Chromium's; WebKitGTK browsers use a plain entry.
ADRESVELDEN = [("id", "urlbar-input"), ("class", "OmniboxViewViews")]


def regel(rollen=(), attribuut=None, staat=None):
    staten = Atspi.StateSet.new([staat] if staat is not None else [])
    return Atspi.MatchRule.new(
        staten,
        Atspi.CollectionMatchType.ALL if staat is not None else Atspi.CollectionMatchType.NONE,
        dict([attribuut]) if attribuut else {},
        Atspi.CollectionMatchType.ANY if attribuut else Atspi.CollectionMatchType.NONE,
        list(rollen),
        Atspi.CollectionMatchType.ANY if rollen else Atspi.CollectionMatchType.NONE,
        [],
        Atspi.CollectionMatchType.NONE,
        False,
    )


def zoek(wortel, r):
    try:
        return list(wortel.get_matches(r, Atspi.CollectionSortOrder.CANONICAL, 0, True) or [])
    except GLib.Error:
        return []


def heeft(e, staat):
    try:
        return e.get_state_set().contains(staat)
    except GLib.Error:
        return False


def tekst(e):
    try:
        return e.get_text(0, -1) or ""
    except GLib.Error:
        return ""


def adres_van(doc):
    for naam in ("DocURL", "URI"):
        try:
            waarde = doc.get_document_attribute_value(naam)
        except GLib.Error:
            waarde = None
        if waarde:
            return waarde
    return ""


def venster(w):
    try:
        # Chromium exposes its page only after a client read these.
        w.get_attributes()
    except GLib.Error:
        pass
    uit = {
        "naam": w.get_name() or "",
        "rol": w.get_role_name() or "",
        "actief": heeft(w, Atspi.StateType.ACTIVE),
        "getoond": heeft(w, Atspi.StateType.SHOWING),
        "tabbladen": [],
        "documenten": [],
        "adresvelden": [],
    }
    for t in zoek(w, regel([Atspi.Role.PAGE_TAB])):
        uit["tabbladen"].append({"naam": t.get_name() or "", "gekozen": heeft(t, Atspi.StateType.SELECTED)})
    for d in zoek(w, regel([Atspi.Role.DOCUMENT_WEB])):
        uit["documenten"].append({"adres": adres_van(d), "zichtbaar": heeft(d, Atspi.StateType.SHOWING)})
    gezien = set()
    for attribuut in ADRESVELDEN:
        for v in zoek(w, regel(attribuut=attribuut)):
            if v.get_id() not in gezien:
                gezien.add(v.get_id())
                uit["adresvelden"].append(tekst(v))
    if not uit["adresvelden"]:
        # A GTK browser: the entry in the window's header bar.
        for v in zoek(w, regel([Atspi.Role.ENTRY, Atspi.Role.TEXT])):
            if heeft(v, Atspi.StateType.EDITABLE) and heeft(v, Atspi.StateType.SHOWING):
                uit["adresvelden"].append(tekst(v))
                break
    return uit


def beschrijf(pid):
    bureau = Atspi.get_desktop(0)
    for i in range(bureau.get_child_count()):
        try:
            app = bureau.get_child_at_index(i)
            if app is None or app.get_process_id() != pid:
                continue
            vensters = []
            for j in range(app.get_child_count()):
                w = app.get_child_at_index(j)
                if w is not None:
                    vensters.append(venster(w))
            return {"pid": pid, "gevonden": True, "toolkit": app.get_toolkit_name() or "", "vensters": vensters}
        except GLib.Error as e:
            return {"pid": pid, "fout": e.message}
    # What is on the bus instead: says whether the bus lost the browser or
    # the browser went (another process in its place).
    anderen = []
    for i in range(bureau.get_child_count()):
        try:
            app = bureau.get_child_at_index(i)
            if app is not None:
                anderen.append("%s %d" % (app.get_name() or "?", app.get_process_id()))
        except GLib.Error:
            continue
    return {"pid": pid, "gevonden": False, "toolkit": "", "vensters": [], "anderen": anderen}


def antwoord(vraag, pid_tekst):
    try:
        pid = int(pid_tekst)
    except ValueError:
        return {"vraag": vraag, "fout": "geen pid: " + pid_tekst}
    try:
        uit = beschrijf(pid)
    except GLib.Error as e:
        uit = {"pid": pid, "fout": e.message}
    uit["vraag"] = vraag
    return uit


def main():
    # The document attributes have no other way in this libatspi.
    warnings.simplefilter("ignore", DeprecationWarning)
    Atspi.init()
    Atspi.set_timeout(2000, 6000)
    if len(sys.argv) == 2 and sys.argv[1] != "--blijf":
        print(json.dumps(antwoord(0, sys.argv[1])))
        return 0
    for regel_in in sys.stdin:
        delen = regel_in.split()
        if len(delen) == 2 and delen[0].isdigit():
            sys.stdout.write(json.dumps(antwoord(int(delen[0]), delen[1])) + "\n")
            sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
