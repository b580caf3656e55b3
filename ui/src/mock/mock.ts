// The mock backend: the program simulated in the page, for design work,
// demonstrations and tests in an ordinary browser. Nothing reaches the computer.
import type { Backend } from '../brug/backend';
import { minutenTekst } from '../formats';
import type { Configuratie, DagStats, Stijl, ToestemmingStand } from '../typen';
import { maakBeeld, meestartReden, standaardSafari, toegang, TOEGANG } from './beeld';
import {
  APPS_LINUX, APPS_MACOS, APPS_WINDOWS, BROWSERS_LINUX, BROWSERS_MACOS, BROWSERS_WINDOWS, CATALOGUS, GECKO, tekenIcoon,
  VOORBEELD_VIDEOSITE,
} from './gegevens';
import { schildStand } from './schild';
import { siteUitInvoer } from './site';
import { beginStaat, eigenLijst, gekoppeldeGroep, leesParameters, type MockParameters, type MockStaat } from './staat';
import { begrensConfig, dagSleutel, kluisDicht, LEGE_DAG, MINUUT, sleutelBlokkade } from './tijd';

type Handler = (args: Record<string, unknown>, nu: number) => unknown;

export class Weigering {
  constructor(readonly tekst: string) {}
}
const weiger = (tekst: string): never => {
  throw new Weigering(tekst);
};
const wacht = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Application ids are equal but for the case of the letters A to Z, as the program compares them. */
const zelfdeId = (a: string, b: string) => a.replace(/[A-Z]/g, (c) => c.toLowerCase()) === b.replace(/[A-Z]/g, (c) => c.toLowerCase());

/** The asking device of a join code, or none for an unknown code. */
export function vraagApparaat(code: string): { naam: string; platform: string } | null {
  const c = code.replace(/[^A-Za-z0-9]/g, '').toUpperCase();
  if (c.length !== 8 || c.startsWith('ZZ')) return null;
  if (c.startsWith('WW')) return { naam: 'Werk-pc', platform: 'windows' };
  if (c.startsWith('MM')) return { naam: 'Mijn MacBook Air', platform: 'macos' };
  if (c.startsWith('LL')) return { naam: 'Werkstation', platform: 'linux' };
  return { naam: 'Mijn iPhone', platform: 'ios' };
}

/** `voorbereid` changes the prepared state before anything is shown (tests start from a state of their own). */
export function maakMock(
  p: MockParameters = leesParameters(location.search, navigator.userAgent),
  klok: () => number = Date.now,
  voorbereid?: (s: MockStaat) => void,
): Backend {
  const s: MockStaat = beginStaat(p, klok());
  voorbereid?.(s);
  const luisteraars = new Map<string, Set<(payload: unknown) => void>>();
  let laatsteBeeld = '';

  const zend = (naam: string, payload: unknown = null) => {
    for (const f of [...(luisteraars.get(naam) ?? [])]) f(payload);
  };
  const bericht = (tekst: string, stijl: Stijl = 'info') => zend('bericht', { tekst, stijl });
  const zendBeeld = () => {
    const b = maakBeeld(s, klok());
    const tekst = JSON.stringify(b);
    if (tekst === laatsteBeeld) return;
    laatsteBeeld = tekst;
    zend('beeld', JSON.parse(tekst));
  };
  const vandaag = (nu: number): DagStats => (s.stats[dagSleutel(nu)] ??= { ...LEGE_DAG });
  const verdienen = () => s.config.slotModus === 'verdienen';
  const brandt = () => s.phase === 'burning';
  const sessieOpen = (nu: number) => s.scrollEndsAt !== null && s.scrollEndsAt > nu;
  const poort = (nu: number) => {
    if (brandt()) weiger('Tijdens een ronde blijft je slot zoals het is.');
    if (kluisDicht(s, nu)) weiger('De kluis is dicht. Aanpassen kan tijdens een openingstijd.');
  };

  const startRonde = (nu: number) => {
    if (s.phase !== 'atHearth' && s.phase !== 'carried') weiger('Er loopt al een ronde.');
    s.pauseEndsAt = null;
    s.phase = 'burning';
    s.roundStartedAt = nu;
    s.roundEndsAt = nu + s.config.focusMinutes * MINUUT;
    bericht(`De vlam brandt. Ronde ${(s.stats[dagSleutel(nu)]?.rounds ?? 0) + 1}: ${minutenTekst(s.config.focusMinutes)} focus.`, 'succes');
  };
  const haalBinnen = (nu: number) => {
    if (s.phase !== 'awaitingHearth') return;
    const d = vandaag(nu);
    const verdiend = verdienen() ? s.config.earnMinutes : 0;
    d.rounds += 1;
    d.focusMinutes += s.config.focusMinutes;
    d.earnedMinutes += verdiend;
    s.streak += 1;
    s.totalRounds += 1;
    s.tegoedSeconds += verdiend * 60;
    const lang = d.rounds % 4 === 0;
    const pauze = lang ? s.config.longBreakMinutes : s.config.shortBreakMinutes;
    s.phase = 'atHearth';
    s.roundStartedAt = null;
    s.roundEndsAt = null;
    s.pauseEndsAt = nu + pauze * MINUUT;
    const doelGehaald = d.rounds >= s.config.dailyGoal && s.doelGevierdOp !== dagSleutel(nu);
    if (doelGehaald) s.doelGevierdOp = dagSleutel(nu);
    zend('viering', { rondesVandaag: d.rounds, doel: s.config.dailyGoal, verdiendeMinuten: verdiend, doelGehaald, langePauze: lang });
    bericht(lang ? `Vier rondes! Lange pauze: ${minutenTekst(pauze)}.` : `Ronde geteld. Pauze: ${minutenTekst(pauze)}.`, 'succes');
  };
  const openSessie = (seconden: number, nu: number) => {
    s.tegoedSeconds -= seconden;
    s.sessieStart = nu;
    s.scrollEndsAt = nu + seconden * 1000;
  };
  const sluitSessie = (rest: number, nu: number) => {
    if (s.sessieStart === null || s.scrollEndsAt === null) return;
    const lengte = (s.scrollEndsAt - s.sessieStart) / 1000;
    vandaag(nu).spentMinutes += Math.round(Math.max(0, lengte - rest) / 60);
    if (verdienen()) s.tegoedSeconds += rest;
    s.sessieStart = null;
    s.scrollEndsAt = null;
    if (verdienen() && rest >= 60) bericht(`Gestopt: ${Math.floor(rest / 60)} min terug in je tegoed. Het slot is weer dicht.`, 'succes');
    else if (verdienen()) bericht('Scroll-tijd voorbij. Het slot is weer dicht.');
    else bericht(rest >= 60 ? 'Gestopt. Het slot is weer dicht.' : 'Sleutel verlopen. Het slot is weer dicht.');
  };

  const eigenApps = { macos: APPS_MACOS, windows: APPS_WINDOWS, linux: APPS_LINUX }[s.platform];
  const eigenBrowsers = { macos: BROWSERS_MACOS, windows: BROWSERS_WINDOWS, linux: BROWSERS_LINUX }[s.platform];
  const linux = s.platform === 'linux';

  const toestemming = (id: string): ToestemmingStand => {
    if (linux) return eigenBrowsers.some((b) => b.id === id) ? toegang(s) : 'nietActief';
    if (s.toestemmingen[id]) return s.toestemmingen[id];
    if (GECKO.has(id)) return s.scenario === 'nieuw' || s.meekijken ? 'nogNietGevraagd' : 'gegeven';
    if (id === 'com.apple.Safari') return standaardSafari(s);
    const b = [...BROWSERS_MACOS, ...BROWSERS_WINDOWS].find((x) => x.id === id);
    if (!b) return 'nietActief';
    if (!b.actief) return 'nietActief';
    return s.platform === 'windows' || !b.ondersteund ? 'nietNodig' : 'gegeven';
  };

  const werkBij = async () => {
    const b = s.bijwerken;
    if (!b.zelf) weiger('Zindra kan zichzelf op deze plek niet bijwerken. Haal de nieuwe versie op de downloadpagina.');
    if (brandt()) weiger('Bijwerken kan na je ronde.');
    if (kluisDicht(s, klok())) weiger('Bijwerken kan als de kluis open is.');
    if (!b.versie) weiger('Je hebt de nieuwste versie al.');
    if (p.bijwerken === 'fout') weiger('Geen verbinding. Probeer het zo nog eens.');
    const stap = async (wijzig: Partial<typeof b>) => {
      Object.assign(s.bijwerken, wijzig);
      zendBeeld();
      await wacht(450);
    };
    if (b.stand !== 'klaar') for (const procent of [0, 25, 55, 80, 100]) await stap({ stand: 'ophalen', procent });
    await stap({ stand: 'installeren', procent: null });
    Object.assign(s.bijwerken, { stand: 'bij', versie: null, nieuw: '' });
    bericht('(Hier herstart de app in de nieuwe versie.)');
    return null;
  };

  const handlers: Record<string, Handler> = {
    beeld: (_a, nu) => maakBeeld(s, nu),
    start_ronde: (_a, nu) => {
      if (s.config.strictChips && s.knownRoles.length > 0) weiger('Strikte modus: start je ronde met je chip.');
      startRonde(nu);
    },
    doof: (_a, nu) => {
      if (!brandt()) return;
      vandaag(nu).aborted += 1;
      s.streak = 0;
      s.phase = 'atHearth';
      s.roundStartedAt = null;
      s.roundEndsAt = null;
      bericht('Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.', 'waarschuwing');
    },
    haal_binnen: (_a, nu) => {
      if (s.config.strictChips && s.knownRoles.length > 0) weiger('Strikte modus: haal je beloning op met je chip.');
      haalBinnen(nu);
    },
    sla_pauze_over: () => void (s.pauseEndsAt = null),
    leg_terug: () => {
      if (s.phase !== 'carried') return;
      s.phase = 'atHearth';
      bericht('Vlam teruggelegd bij de haard.');
    },
    start_scroll: (a, nu) => {
      if (brandt()) weiger('De vlam brandt. Verzilveren kan na je ronde.');
      const minuten = Number(a.minuten);
      const seconden = Math.min((Number.isFinite(minuten) ? Math.max(minuten, 1) : 1) * 60, s.tegoedSeconds);
      if (seconden < 60 || sessieOpen(nu) || !verdienen()) weiger('Daar is nu geen tegoed voor.');
      openSessie(seconden, nu);
      bericht(`Het slot is ${minutenTekst(Math.floor(seconden / 60))} open. Geniet ervan.`, 'succes');
    },
    stop_scroll: (_a, nu) => {
      if (sessieOpen(nu)) sluitSessie(Math.floor((s.scrollEndsAt! - nu) / 1000), nu);
    },
    start_sleutel: (_a, nu) => {
      if (sleutelBlokkade(s, nu) !== null || sessieOpen(nu)) weiger('Er is nu geen sleutel te halen.');
      const d = vandaag(nu);
      const eerder = d.sleutels;
      d.sleutels += 1;
      s.sessieStart = nu;
      s.scrollEndsAt = nu + s.config.sleutelMinuten * MINUUT;
      if (s.config.uitweg === 'streng') s.volgendeSleutelVanaf = s.scrollEndsAt + [15, 30, 60, 120][Math.min(eerder, 3)] * MINUUT;
      bericht(`Sleutel: ${minutenTekst(s.config.sleutelMinuten)} open.`, 'succes');
    },
    wijzig_config: (a, nu) => {
      const nieuw = a.config as Configuratie | undefined;
      if (!nieuw || typeof nieuw !== 'object') weiger('Dat lukte niet.');
      const oud = s.config;
      const c: Configuratie = { ...oud, ...nieuw!, tijdvakken: [...(nieuw!.tijdvakken ?? oud.tijdvakken)] };
      if (oud.vangnet) c.vangnet = true;
      if (kluisDicht(s, nu)) Object.assign(c, { slotModus: oud.slotModus, tijdvakken: oud.tijdvakken, uitweg: oud.uitweg, sleutelMinuten: oud.sleutelMinuten });
      begrensConfig(c);
      const verlaatVerdienen = oud.slotModus === 'verdienen' && c.slotModus !== 'verdienen';
      if (verlaatVerdienen && sessieOpen(nu)) sluitSessie(Math.floor((s.scrollEndsAt! - nu) / 1000), nu);
      s.config = c;
    },
    vangnet_aan: () => {
      s.config = { ...s.config, vangnet: true };
      s.vangnetUitVanaf = null;
    },
    vangnet_uit_aanvragen: (_a, nu) => {
      if (s.config.vangnet && s.vangnetUitVanaf === null) s.vangnetUitVanaf = nu + 1440 * MINUUT;
    },
    vangnet_uit_annuleren: () => void (s.vangnetUitVanaf = null),
    schone_lei: (_a, nu) => {
      poort(nu);
      Object.assign(s, {
        phase: 'atHearth', roundStartedAt: null, roundEndsAt: null, pauseEndsAt: null, sessieStart: null,
        scrollEndsAt: null, streak: 0, tegoedSeconds: 0, totalRounds: 0, stats: {}, volgendeSleutelVanaf: null,
        doelGevierdOp: null, vangnetUitVanaf: null,
      });
      bericht('Schone lei. De vlam wacht op je eerste ronde.');
    },
    zet_bereik: (a, nu) => {
      if (a.bereik !== 'altijd' && a.bereik !== 'ronde') weiger('Dat lukte niet.');
      if (s.voorkeuren.bereik === 'altijd' && a.bereik === 'ronde') poort(nu);
      s.voorkeuren = { ...s.voorkeuren, bereik: a.bereik as 'altijd' | 'ronde' };
    },
    zet_voorkeur: (a) => {
      const naam = String(a.naam);
      if (!['ingewerkt', 'tijdInMenubalk', 'zwevendeVlam', 'meldingen', 'sneltoets'].includes(naam)) weiger(`Onbekende voorkeur: ${naam}`);
      s.voorkeuren = { ...s.voorkeuren, [naam]: a.waarde === true };
    },
    autostart_staat: () => s.autostart || s.config.vangnet || (s.config.slotModus === 'schema' && s.config.uitweg === 'kluis'),
    zet_autostart: (a, nu) => {
      const reden = a.aan === true ? null : meestartReden(s, nu);
      if (reden) weiger(`${reden}.`);
      s.autostart = a.aan === true;
    },
    site_catalogus: () => CATALOGUS,
    sites_erbij: (a) => {
      const invoer = Array.isArray(a.invoer) ? a.invoer : [];
      const kept = invoer.map((x) => siteUitInvoer(String(x))).filter((x): x is string => x !== null);
      if (kept.length === 0) weiger(`Dat is geen website. Probeer iets als ${VOORBEELD_VIDEOSITE}.`);
      for (const site of kept) if (!s.sites.includes(site)) s.sites = [...s.sites, site];
      return kept;
    },
    sites_weg: (a, nu) => {
      poort(nu);
      const weg = new Set(Array.isArray(a.sites) ? a.sites.map(String) : []);
      s.sites = s.sites.filter((x) => !weg.has(x));
    },
    app_erbij: (a) => {
      const id = String(a.id);
      const lijst = eigenLijst(s);
      if (!s[lijst].some((x) => zelfdeId(x.id, id))) s[lijst] = [...s[lijst], { id, naam: String(a.naam) }];
    },
    app_weg: (a, nu) => {
      poort(nu);
      const id = String(a.id);
      const lijst = eigenLijst(s);
      s[lijst] = s[lijst].filter((x) => !zelfdeId(x.id, id));
    },
    apps_lijst: async () => {
      await wacht(250);
      return eigenApps;
    },
    app_icoon: (a) => {
      const pad = String(a.pad ?? '');
      return tekenIcoon(pad, linux ? eigenApps.find((x) => x.pad === pad)?.naam : undefined);
    },
    browsers: () => eigenBrowsers.map((b) => ({ ...b, toestemming: toestemming(b.id) })),
    toestemming: (a) => toestemming(String(a.id)),
    vraag_toestemming: async (a) => {
      const id = String(a.id);
      if (linux) {
        // Switching the accessibility on needs no question; `weiger` makes it fail.
        await wacht(600);
        if (p.weiger !== id) s.toestemmingen[TOEGANG] = 'gegeven';
        return toestemming(id);
      }
      if (GECKO.has(id)) {
        await wacht(150);
        return toestemming(id);
      }
      await wacht(900);
      s.toestemmingen[id] = p.weiger === id ? 'geweigerd' : 'gegeven';
      return s.toestemmingen[id];
    },
    open_toestemmingen: (a) => {
      const id = String(a.id);
      if (linux) {
        bericht('(Hier openen de instellingen van je bureaublad, bij Toegankelijkheid.)');
        if (p.weiger !== id)
          setTimeout(() => {
            s.toestemmingen[TOEGANG] = 'gegeven';
            zendBeeld();
          }, 2500);
        return;
      }
      const gecko = GECKO.has(id);
      bericht(gecko ? '(Hier openen de systeeminstellingen, bij Toegankelijkheid.)' : '(Hier openen de systeeminstellingen, bij Automatisering.)');
      if (gecko && p.weiger !== id)
        setTimeout(() => {
          s.toestemmingen[id] = 'gegeven';
          zendBeeld();
        }, 2500);
    },
    schild_stand: (_a, nu) => (p.venster === 'schild' ? schildStand(s, p.scenario, nu) : null),
    schild_actie: (a, nu) => {
      if (a.actie === 'ontgrendel' && s.tegoedSeconds >= 60 && !sessieOpen(nu) && verdienen()) openSessie(Math.min(300, s.tegoedSeconds), nu);
      if (a.actie === 'ontsteek' && (s.phase === 'atHearth' || s.phase === 'carried')) startRonde(nu);
      setTimeout(() => zend('schild'), 0);
    },
    toon_schild_voorbeeld: () => bericht('(Hier verschijnt het slot-venster.)'),
    maak_vuur: (_a, nu) => void (s.sync = gekoppeldeGroep(s, nu)),
    vraag_code: (_a, nu) => {
      if (kluisDicht(s, nu)) weiger('De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.');
      s.sync = { ...s.sync, verzoek: { code: 'R4TW8HJC', verloopt: nu + 10 * MINUUT } };
    },
    annuleer_code: () => void (s.sync = { ...s.sync, verzoek: null }),
    bekijk_code: async (a) => {
      await wacht(500);
      return vraagApparaat(String(a.code ?? '')) ?? weiger('Die code klopt niet of is verlopen.');
    },
    keur_code: async (a) => {
      await wacht(400);
      const nu = klok();
      const apparaat = vraagApparaat(String(a.code ?? '')) ?? { naam: 'Mijn iPhone', platform: 'ios' };
      if (!s.sync.gekoppeld) s.sync = { ...gekoppeldeGroep(s, nu), apparaten: gekoppeldeGroep(s, nu).apparaten.filter((x) => x.ik) };
      if (!s.sync.apparaten.some((x) => x.naam === apparaat.naam))
        s.sync = { ...s.sync, apparaten: [...s.sync.apparaten, { id: `n${s.sync.apparaten.length + 1}`, ...apparaat, gezien: nu, live: true, ik: false }] };
      return apparaat.naam;
    },
    hernoem_apparaat: (a) => {
      const naam = String(a.naam ?? '').trim();
      if (!naam) weiger('Geef je apparaat een naam.');
      s.voorkeuren = { ...s.voorkeuren, apparaatNaam: naam };
      s.sync = { ...s.sync, apparaten: s.sync.apparaten.map((x) => (x.ik ? { ...x, naam } : x)) };
    },
    verwijder_apparaat: (a) => void (s.sync = { ...s.sync, apparaten: s.sync.apparaten.filter((x) => x.id !== a.apparaat) }),
    verlaat_vuur: () => void (s.sync = { ...s.sync, gekoppeld: false, status: 'uit', apparaten: [], laatsteSync: null }),
    wis_vuur: () => void (s.sync = { ...s.sync, gekoppeld: false, status: 'uit', apparaten: [], laatsteSync: null }),
    sync_nu: (_a, nu) => void (s.sync.gekoppeld && (s.sync = { ...s.sync, laatsteSync: nu })),
    venster: () => null,
    zoek_bijwerking: (_a, nu) => {
      if (s.bijwerken.stand === 'onbekend' || s.bijwerken.stand === 'bij') s.bijwerken.stand = 'zoekt';
      s.bijwerken.fout = null;
      s.bijwerken.gekeken = nu;
      setTimeout(() => {
        if (p.bijwerken === 'straks') Object.assign(s.bijwerken, { stand: 'beschikbaar', versie: '1.1.0', nieuw: '- Een nieuwe versie.' });
        else if (s.bijwerken.stand === 'zoekt') s.bijwerken.stand = 'bij';
        zendBeeld();
      }, 900);
    },
    werk_bij: werkBij,
    log_regel: (a) => void console.warn(String(a.regel ?? '')),
    stop_app: (_a, nu) => {
      if (brandt() || kluisDicht(s, nu)) weiger('Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.');
      bericht('(Hier stopt de app.)');
    },
    proef: (a, nu) => {
      if (a.actie === 'rondAf' && brandt()) s.roundEndsAt = nu;
      if (a.actie === 'tegoed') s.tegoedSeconds += 600;
      if (a.actie === 'bijnaKlaar' && brandt()) s.roundEndsAt = nu + 5000;
      tik();
    },
  };

  function tik() {
    const nu = klok();
    if (brandt() && s.roundEndsAt !== null && s.roundEndsAt <= nu) {
      s.phase = 'awaitingHearth';
      s.roundStartedAt = null;
      s.roundEndsAt = null;
      bericht(s.knownRoles.includes('haard') ? 'Ronde klaar! Breng de vlam naar de haard.' : 'Ronde klaar! Haal je beloning op.', 'succes');
    }
    if (s.scrollEndsAt !== null && s.scrollEndsAt <= nu) sluitSessie(0, nu);
    if (s.pauseEndsAt !== null && s.pauseEndsAt <= nu) s.pauseEndsAt = null;
    if (s.sync.verzoek && s.sync.verzoek.verloopt <= nu) s.sync = { ...s.sync, verzoek: null };
    if (s.vangnetUitVanaf !== null && s.vangnetUitVanaf <= nu) {
      s.config = { ...s.config, vangnet: false };
      s.vangnetUitVanaf = null;
    }
  }

  setInterval(() => {
    tik();
    zendBeeld();
  }, 1000);
  // The prepared "open" waits for its listener when the page is slower than 300 ms to mount.
  let wachtendOpen: unknown = null;
  if (p.open === 'sleutel' || p.open === 'bijwerken')
    setTimeout(() => {
      const open = p.open === 'sleutel' ? { scherm: 'vlam', actie: 'sleutel' } : { scherm: 'instellingen', actie: 'bijwerken' };
      if (luisteraars.get('open')?.size) zend('open', open);
      else wachtendOpen = open;
    }, 300);
  if (p.scenario.startsWith('viering'))
    setTimeout(() => {
      haalBinnen(klok());
      zendBeeld();
    }, 600);
  laatsteBeeld = JSON.stringify(maakBeeld(s, klok()));

  return {
    venster: p.venster,
    async vraag(naam, args = {}) {
      const h = handlers[naam];
      if (!h) throw `Onbekende opdracht: ${naam}`;
      try {
        const uit = await h(args, klok());
        return uit === undefined ? null : uit;
      } catch (e) {
        if (e instanceof Weigering) throw e.tekst;
        throw e;
      } finally {
        zendBeeld();
      }
    },
    luister(naam, f) {
      let set = luisteraars.get(naam);
      if (!set) luisteraars.set(naam, (set = new Set()));
      set.add(f);
      if (naam === 'open' && wachtendOpen) {
        const open = wachtendOpen;
        wachtendOpen = null;
        setTimeout(() => zend('open', open), 0);
      }
      return () => void set.delete(f);
    },
    autostart: {
      staatAan: async () => handlers.autostart_staat({}, klok()) as boolean,
      zet: async (aan) => {
        try {
          handlers.zet_autostart({ aan }, klok());
          return null;
        } catch (e) {
          throw e instanceof Weigering ? e.tekst : e;
        }
      },
    },
  };
}
