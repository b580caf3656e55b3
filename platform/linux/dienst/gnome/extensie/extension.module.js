// Zindra's window guard for GNOME Shell 45 and later (the ES module form).
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

/* @VENSTERWACHT@ */

export default class ZindraExtensie extends Extension {
    enable() {
        this._wacht = new Vensterwacht();
        this._wacht.aan();
    }

    disable() {
        this._wacht.uit();
        this._wacht = null;
    }
}
