// Zindra's window guard for GNOME Shell 43 and 44 (the `imports` form).
const {Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

/* @VENSTERWACHT@ */

class ZindraExtensie {
    enable() {
        this._wacht = new Vensterwacht();
        this._wacht.aan();
    }

    disable() {
        this._wacht.uit();
        this._wacht = null;
    }
}

function init() {
    return new ZindraExtensie();
}
