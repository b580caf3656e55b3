// Zindra's desktop service inside KWin: reports every activation to the
// service and carries out its requests (hide, bring back, raise, list).
//
// A KWin script cannot offer D-Bus methods of its own, so it keeps one
// question standing at the service ("Vraag"): the answer is the next request,
// the next question carries its outcome. The service answers an idle question
// within seconds; when none comes back for far longer, the service is gone and
// the script unloads itself. Requests are data (JSON.parse), never code.
var dienst = "nl.zindra.Bureaudienst";
var pad = "/nl/zindra/Bureaudienst";
var koppel = "nl.zindra.KWinVensters";
var scriptnaam = "zindra-bureaudienst";

// KWin 6 calls its clients windows; 5.27 knows only the client names.
var zes = typeof workspace.windowList === "function";
function actief() { return zes ? workspace.activeWindow : workspace.activeClient; }
function maak_actief(c) {
    if (zes)
        workspace.activeWindow = c;
    else
        workspace.activeClient = c;
}
function alle() { return zes ? workspace.windowList() : workspace.clientList(); }

function klasse(c) { return c ? String(c.resourceClass) : ""; }
function bestand(c) { return c ? String(c.desktopFileName) : ""; }

// What is in front: no window (pid -1), or a window and its process (0 for
// an X11 window that did not name its process).
function voorkant() {
    var c = actief();
    return c ? {pid: c.pid, klasse: klasse(c), bestand: bestand(c)} : {pid: -1, klasse: "", bestand: ""};
}

function vensters(pid) {
    return alle().filter(function (c) {
        return c.pid === pid && eigen(c);
    });
}

// The window that stands for the process: its active one, else its newest.
function bovenste(lijst) {
    for (var i = 0; i < lijst.length; ++i)
        if (lijst[i].active) return lijst[i];
    return lijst[lijst.length - 1];
}

function eigen(c) { return c.normalWindow || c.dialog || c.utility; }

// The program asks for its lock window to go above the moment it shows it,
// and KWin may map that window only a moment later (a window closed by the
// user is built anew): a window of the same process that appears within this
// time is the one asked for, and takes the raise over.
var verhef_geduld = 3000;
var verheffing = null;  // {pid, tot, venster}

function verhef_venster(c) {
    c.minimized = false;
    c.keepAbove = true;
    maak_actief(c);
    return c.keepAbove;
}

var doen = {
    verberg: function (v) {
        var w = vensters(v.pid);
        w.forEach(function (c) { c.minimized = true; });
        return {ok: w.length > 0 && w.every(function (c) { return c.minimized; })};
    },
    haal_terug: function (v) {
        var w = vensters(v.pid);
        if (!w.length) return {ok: false};
        w.forEach(function (c) { c.minimized = false; });
        maak_actief(bovenste(w));
        return {ok: true};
    },
    // The newest window: a window shown again is a new one to KWin, so the
    // lock window just shown is the newest of the process.
    verhef: function (v) {
        var w = vensters(v.pid);
        verheffing = {pid: v.pid, tot: Date.now() + verhef_geduld, venster: null};
        if (!w.length) return {ok: false};
        var c = w[w.length - 1];
        verheffing.venster = c;
        return {ok: verhef_venster(c)};
    },
    lijst: function () {
        var pids = [];
        alle().forEach(function (c) {
            if (c.pid > 0 && pids.indexOf(c.pid) < 0) pids.push(c.pid);
        });
        return {pids: pids};
    },
    klasse: function (v) {
        var w = vensters(v.pid);
        return w.length ? {klasse: klasse(w[0])} : {};
    },
};

var waakhond = new QTimer();
waakhond.singleShot = true;
waakhond.interval = 15000;
waakhond.timeout.connect(function () {
    callDBus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", scriptnaam);
});

function vraag(uitslag) {
    uitslag.voor = voorkant();
    waakhond.start();
    callDBus(dienst, pad, koppel, "Vraag", JSON.stringify(uitslag), function (antwoord) {
        var v = null, u;
        try {
            v = JSON.parse(antwoord);
            u = v.nr > 0 && doen.hasOwnProperty(v.doe) ? doen[v.doe](v) : {};
        } catch (e) {
            u = {fout: String(e)};
        }
        u.nr = v && v.nr > 0 ? v.nr : 0;
        vraag(u);
    });
}

(zes ? workspace.windowAdded : workspace.clientAdded).connect(function (c) {
    var v = verheffing;
    if (!v || c.pid !== v.pid || Date.now() > v.tot || !eigen(c)) return;
    // The window raised in its place was not the one meant.
    if (v.venster && v.venster !== c) v.venster.keepAbove = false;
    v.venster = c;
    verhef_venster(c);
});

(zes ? workspace.windowActivated : workspace.clientActivated).connect(function () {
    callDBus(dienst, pad, koppel, "Actief", JSON.stringify(voorkant()));
});

vraag({nr: 0});
