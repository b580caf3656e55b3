// The window guard both module forms share (put in place by the build, see
// ../gnome.cmake): exports nl.zindra.Vensters on the session bus so
// the Zindra desktop service can read the front window, learn of every new
// window (which may open without the focus) and hide, bring back or raise
// every window of one process. Only windows of the pid asked for are
// touched; a pid that no process can have is refused.
const BUSNAAM = 'nl.zindra.Vensters';
const OBJECTPAD = '/nl/zindra/Vensters';
const KOPPELVLAK = `<node><interface name="nl.zindra.Vensters1">
  <method name="Version"><arg type="u" direction="out" name="version"/></method>
  <method name="Front"><arg type="u" direction="out" name="pid"/><arg type="s" direction="out" name="desktop_id"/></method>
  <method name="Windows"><arg type="a(usb)" direction="out" name="pid_class_minimized_bottom_to_top"/></method>
  <method name="HidePid"><arg type="u" direction="in" name="pid"/><arg type="b" direction="out" name="hidden"/></method>
  <method name="ShowPid"><arg type="u" direction="in" name="pid"/><arg type="b" direction="out" name="shown"/></method>
  <method name="RaisePid"><arg type="u" direction="in" name="pid"/><arg type="b" direction="in" name="above"/><arg type="b" direction="out" name="raised"/></method>
  <signal name="FrontChanged"><arg type="u" name="pid"/><arg type="s" name="desktop_id"/></signal>
  <signal name="WindowShown"><arg type="u" name="pid"/><arg type="s" name="desktop_id"/></signal>
</interface></node>`;
// Raised with the interface: the desktop service compares it with its own.
const VERSIE = 2;
// The window types of an application's own windows (its dialogs go with it).
const EIGEN_SOORTEN = [Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG, Meta.WindowType.UTILITY];

function geldigePid(pid) {
    // The bus already checked the type; pid 0 would match windows whose process is unknown.
    if (!Number.isInteger(pid) || pid < 1 || pid > 0x7fffffff)
        throw new Error(`ongeldige pid ${pid}`);
    return pid;
}

// The desktop-file id the shell matched ("org.gnome.gtk3-demo.desktop"), else
// the toolkit's own id: a window-backed app has no file of its own.
function bureaubladId(w) {
    const app = Shell.WindowTracker.get_default().get_window_app(w);
    if (app && !app.is_window_backed())
        return app.get_id();
    return w.get_sandboxed_app_id() || w.get_gtk_application_id() || w.get_wm_class() || '';
}

function eigenVensters() {
    const vensters = global.get_window_actors().map(a => a.meta_window)
        .filter(w => w && !w.is_override_redirect() && EIGEN_SOORTEN.includes(w.get_window_type()));
    return global.display.sort_windows_by_stacking(vensters);
}

function vanPid(pid) {
    return eigenVensters().filter(w => w.get_pid() === pid);
}

function isHoofdvenster(w) {
    return w.get_window_type() === Meta.WindowType.NORMAL;
}

var Vensterwacht = class Vensterwacht {
    aan() {
        this._object = Gio.DBusExportedObject.wrapJSObject(KOPPELVLAK, this);
        this._object.export(Gio.DBus.session, OBJECTPAD);
        this._naam = Gio.bus_own_name_on_connection(Gio.DBus.session, BUSNAAM, Gio.BusNameOwnerFlags.NONE, null, null);
        this._focus = global.display.connect('notify::focus-window', () => this._volgFocus());
        this._volgFocus();
        // A new window is told when it is made and again when it is shown,
        // focused or not: GNOME may give it no focus ("… is ready"), and what
        // it shows is in sight. (A window that asks for no focus on map may
        // never be told as shown.)
        this._nieuw = new Map();
        this._gemaakt = global.display.connect('window-created', (d, w) => this._volgNieuw(w));
    }

    _volgNieuw(w) {
        if (w.is_override_redirect() || !EIGEN_SOORTEN.includes(w.get_window_type()))
            return;
        const volg = {signalen: [], stil: 0};
        this._nieuw.set(w, volg);
        // Told once the shell has taken the window in, and again when shown.
        volg.stil = GLib.idle_add(GLib.PRIORITY_DEFAULT_IDLE, () => {
            volg.stil = 0;
            this._meldNieuw(w);
            return GLib.SOURCE_REMOVE;
        });
        volg.signalen = [
            w.connect('shown', () => {
                this._laatNieuwLos(w);
                this._meldNieuw(w);
            }),
            w.connect('unmanaged', () => this._laatNieuwLos(w)),
        ];
    }

    _laatNieuwLos(w) {
        const volg = this._nieuw.get(w);
        if (!volg)
            return;
        volg.signalen.forEach(id => w.disconnect(id));
        if (volg.stil)
            GLib.source_remove(volg.stil);
        this._nieuw.delete(w);
    }

    _meldNieuw(w) {
        const pid = w.get_pid();
        if (pid > 0)
            this._object.emit_signal('WindowShown', new GLib.Variant('(us)', [pid, bureaubladId(w)]));
    }

    // A minimised window can keep the focus (when no other window takes it)
    // and get it back unminimised without the focus changing: both change
    // what is in front, so the focus window's minimised state is followed too.
    _volgFocus() {
        this._laatFocusLos();
        const w = global.display.focus_window;
        if (w) {
            this._gevolgd = w;
            this._klein = w.connect('notify::minimized', () => this._meld());
            this._weg = w.connect('unmanaged', () => this._laatFocusLos());
        }
        this._meld();
    }

    _laatFocusLos() {
        if (!this._gevolgd)
            return;
        this._gevolgd.disconnect(this._klein);
        this._gevolgd.disconnect(this._weg);
        this._gevolgd = null;
    }

    _meld() {
        const [pid, id] = this.Front();
        this._object.emit_signal('FrontChanged', new GLib.Variant('(us)', [pid, id]));
    }

    uit() {
        global.display.disconnect(this._focus);
        global.display.disconnect(this._gemaakt);
        [...this._nieuw.keys()].forEach(w => this._laatNieuwLos(w));
        this._laatFocusLos();
        Gio.bus_unown_name(this._naam);
        this._object.unexport();
        this._object = null;
    }

    Version() {
        return VERSIE;
    }

    Front() {
        const w = global.display.focus_window;
        const pid = w && !w.minimized ? w.get_pid() : 0;
        return pid > 0 ? [pid, bureaubladId(w)] : [0, ''];
    }

    Windows() {
        return eigenVensters().map(w => [Math.max(w.get_pid(), 0), w.get_wm_class() || '', w.minimized]);
    }

    // True when the process has a main window and every one is minimised now.
    HidePid(pid) {
        const vensters = vanPid(geldigePid(pid));
        vensters.forEach(w => w.minimize());
        const hoofd = vensters.filter(isHoofdvenster);
        return hoofd.length > 0 && hoofd.every(w => w.minimized);
    }

    // Unminimises every window of the process and activates its topmost one,
    // which also leaves the overview as a click would.
    ShowPid(pid) {
        const vensters = vanPid(geldigePid(pid));
        if (vensters.length === 0)
            return false;
        vensters.forEach(w => w.unminimize());
        Main.activateWindow(vensters[vensters.length - 1], global.get_current_time());
        return true;
    }

    // The same, and with `above` the windows stay above the others (the lock window).
    RaisePid(pid, above) {
        const vensters = vanPid(geldigePid(pid));
        if (vensters.length === 0)
            return false;
        vensters.forEach(w => {
            if (above)
                w.make_above();
            else
                w.unmake_above();
            w.unminimize();
        });
        Main.activateWindow(vensters[vensters.length - 1], global.get_current_time());
        return true;
    }
};
