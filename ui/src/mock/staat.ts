// The mock's simulated state and the prepared scenarios.
import type {
  AppRef, Bijwerken, Configuratie, DagStats, Fase, SyncBeeld, ToestemmingStand, Voorkeuren,
} from '../typen';
import { APPS_LINUX, APPS_MACOS, APPS_WINDOWS, DOWNLOADPAGINA, VOORBEELD_BEPERKING, VOORBEELD_SITES } from './gegevens';
import { drieWeken, jaar, voegSleutelsToe } from './geschiedenis';
import { dagSleutel, MINUUT, type SlotFeiten } from './tijd';

export type MockPlatform = 'macos' | 'windows' | 'linux';

export interface MockParameters {
  scenario: string;
  platform: MockPlatform;
  venster: string;
  bijwerken: string | null;
  proef: boolean;
  weiger: string | null;
  open: string | null;
  /** False: the desktop has no tray for the program's item. */
  systeemvak?: boolean;
  /** False: the tray shows only the flame, no time beside it. */
  vakTijd?: boolean;
}

const PLATFORMS: readonly string[] = ['macos', 'windows', 'linux'] satisfies MockPlatform[];

export function leesParameters(zoek: string, userAgent: string): MockParameters {
  const p = new URLSearchParams(zoek);
  const platform = p.get('platform');
  return {
    scenario: p.get('scenario') ?? 'rust',
    platform: platform !== null && PLATFORMS.includes(platform) ? (platform as MockPlatform) : /Windows/.test(userAgent) ? 'windows' : 'macos',
    venster: p.get('venster') ?? 'hoofd',
    bijwerken: p.get('bijwerken'),
    proef: p.get('proef') !== 'uit',
    weiger: p.get('weiger'),
    open: p.get('open'),
    systeemvak: p.get('systeemvak') !== 'uit',
    // "icoon": a tray that shows the flame but no time beside it.
    vakTijd: p.get('systeemvak') !== 'uit' && p.get('systeemvak') !== 'icoon',
  };
}

export interface MockStaat {
  config: Configuratie;
  phase: Fase;
  roundStartedAt: number | null;
  roundEndsAt: number | null;
  pauseEndsAt: number | null;
  sessieStart: number | null;
  scrollEndsAt: number | null;
  streak: number;
  tegoedSeconds: number;
  totalRounds: number;
  knownRoles: string[];
  doelGevierdOp: string | null;
  volgendeSleutelVanaf: number | null;
  vangnetUitVanaf: number | null;
  stats: Record<string, DagStats>;
  sites: string[];
  appsMacos: AppRef[];
  appsWindows: AppRef[];
  appsLinux: AppRef[];
  voorkeuren: Voorkeuren;
  sync: SyncBeeld;
  bijwerken: Bijwerken;
  autostart: boolean;
  toestemmingen: Record<string, ToestemmingStand>;
  platform: MockPlatform;
  vanSchijfkopie: boolean;
  beperking: string | null;
  systeemvak: boolean;
  vakTijd: boolean;
  proef: boolean;
  scenario: string;
  meekijken: boolean;
}

export const slotFeiten = (s: MockStaat): SlotFeiten => s;

/** The lock list of the mock's own platform. */
const LIJSTEN = { macos: 'appsMacos', windows: 'appsWindows', linux: 'appsLinux' } as const;
export const eigenLijst = (s: MockStaat) => LIJSTEN[s.platform];
export const handmatig = (s: MockStaat) => !(s.config.strictChips && s.knownRoles.length > 0);

export const SCHEMA_VAKKEN = [
  { id: 'lunch', dagen: [2, 3, 4, 5, 6], startMinuut: 750, eindMinuut: 780 },
  { id: 'avond', dagen: [1, 2, 3, 4, 5, 6, 7], startMinuut: 1200, eindMinuut: 1290 },
];

export function gekoppeldeGroep(s: MockStaat, nu: number): SyncBeeld {
  const mac = s.platform === 'macos';
  return {
    gekoppeld: true, status: 'live', laatsteSync: nu, wachtend: 0, verzoek: null,
    apparaten: [
      { id: 'a1', naam: s.voorkeuren.apparaatNaam, platform: s.platform, gezien: nu, live: true, ik: true },
      { id: 'b2', naam: 'Mijn iPhone', platform: 'ios', gezien: nu - 2 * MINUUT, live: true, ik: false },
      {
        id: 'c3', naam: mac ? 'Werk-pc' : 'MacBook Air', platform: mac ? 'windows' : 'macos',
        gezien: nu - 1560 * MINUUT, live: false, ik: false,
      },
    ],
  };
}

const NOTITIES = '- Je vlam blijft nu ook na een herstart branden.\n- Het slot-venster laat zien hoe lang je nog moet wachten.\n- Kleine verbeteringen en reparaties.';

function bijwerkStaat(keuze: string | null, nu: number): Bijwerken {
  const aangeboden = keuze !== null && ['nieuw', 'klaar', 'fout', 'pagina'].includes(keuze);
  return {
    kan: keuze !== 'uit',
    zelf: keuze !== 'pagina',
    pagina: DOWNLOADPAGINA,
    stand: keuze === 'klaar' ? 'klaar' : aangeboden ? 'beschikbaar' : keuze === 'uit' ? 'onbekend' : 'bij',
    versie: aangeboden ? '1.1.0' : null,
    nieuw: aangeboden ? NOTITIES : '',
    procent: null,
    fout: keuze === 'fout' ? 'Geen verbinding. Probeer het zo nog eens.' : null,
    gekeken: keuze === 'uit' ? null : nu - 47 * MINUUT,
    vast: null,
  };
}

const APPARAATNAAM: Record<MockPlatform, string> = { macos: 'Mijn MacBook Pro', windows: 'Werk-pc', linux: 'Mijn laptop' };

export function beginStaat(p: MockParameters, nu: number): MockStaat {
  const stats = drieWeken(nu);
  const s: MockStaat = {
    config: {
      focusMinutes: 25, shortBreakMinutes: 5, longBreakMinutes: 15, earnMinutes: 10, dailyGoal: 4,
      strictChips: false, slotModus: 'verdienen', tijdvakken: [], uitweg: 'sommen', sleutelMinuten: 5, vangnet: false,
    },
    phase: 'atHearth', roundStartedAt: null, roundEndsAt: null, pauseEndsAt: null, sessieStart: null,
    scrollEndsAt: null, streak: 2, tegoedSeconds: 0, totalRounds: 0, knownRoles: [], doelGevierdOp: null,
    volgendeSleutelVanaf: null, vangnetUitVanaf: null, stats,
    sites: [...VOORBEELD_SITES],
    appsMacos: [{ id: APPS_MACOS[0].id, naam: APPS_MACOS[0].naam }],
    appsWindows: [{ id: APPS_WINDOWS[0].id, naam: APPS_WINDOWS[0].naam }],
    appsLinux: [{ id: APPS_LINUX[0].id, naam: APPS_LINUX[0].naam }],
    voorkeuren: {
      bereik: 'altijd', apparaatNaam: APPARAATNAAM[p.platform], ingewerkt: true,
      tijdInMenubalk: true, zwevendeVlam: false, meldingen: true, sneltoets: true,
    },
    sync: { gekoppeld: false, status: 'uit', apparaten: [], laatsteSync: null, wachtend: 0, verzoek: null },
    bijwerken: bijwerkStaat(p.bijwerken, nu),
    autostart: false, toestemmingen: {}, platform: p.platform, vanSchijfkopie: false, proef: p.proef,
    beperking: null, systeemvak: p.systeemvak !== false, vakTijd: p.systeemvak !== false && p.vakTijd !== false,
    scenario: p.scenario, meekijken: p.scenario === 'meekijken',
  };
  pasScenarioToe(s, p.scenario, nu);
  s.totalRounds = p.scenario === 'leeg' || p.scenario === 'nieuw' ? 0 : Object.values(s.stats).reduce((n, d) => n + d.rounds, 0);
  return s;
}

function pasScenarioToe(s: MockStaat, scenario: string, nu: number): void {
  const schema = () => {
    s.config.slotModus = 'schema';
    s.config.tijdvakken = SCHEMA_VAKKEN.map((v) => ({ ...v, dagen: [...v.dagen] }));
    voegSleutelsToe(s.stats, nu);
  };
  const sessie = (tegoed: number) => {
    s.tegoedSeconds = tegoed;
    s.sessieStart = nu - MINUUT;
    s.scrollEndsAt = nu + 4 * MINUUT;
  };
  const wacht = () => {
    s.phase = 'awaitingHearth';
    s.roundStartedAt = nu - 25 * MINUUT;
    s.roundEndsAt = null;
  };
  switch (scenario) {
    case 'brandt':
      s.phase = 'burning';
      s.roundStartedAt = nu - 9 * MINUUT;
      s.roundEndsAt = nu + 16 * MINUUT;
      break;
    case 'klaar':
      wacht();
      break;
    case 'pauze':
      s.pauseEndsAt = nu + 4 * MINUUT + 12_000;
      s.tegoedSeconds = 1200;
      break;
    case 'tegoed':
      s.tegoedSeconds = 2100;
      s.streak = 5;
      break;
    case 'scroll':
      sessie(900);
      break;
    case 'schema':
      schema();
      break;
    case 'sleutel':
      schema();
      sessie(0);
      break;
    case 'kluis':
      schema();
      s.config.uitweg = 'kluis';
      s.config.vangnet = true;
      break;
    case 'leeg':
    case 'nieuw':
      s.stats = {};
      s.streak = 0;
      s.sites = [];
      s.appsMacos = [];
      s.appsWindows = [];
      s.appsLinux = [];
      if (scenario === 'nieuw') s.voorkeuren.ingewerkt = false;
      break;
    case 'bedenktijd':
      s.config.vangnet = true;
      s.vangnetUitVanaf = nu + 1392 * MINUUT;
      break;
    case 'strikt':
      s.config.strictChips = true;
      s.knownRoles = ['bureau', 'haard'];
      break;
    case 'gekoppeld':
      s.sync = gekoppeldeGroep(s, nu);
      s.tegoedSeconds = 1200;
      break;
    case 'code':
      s.sync.verzoek = { code: 'R4TW8HJC', verloopt: nu + 9 * MINUUT };
      break;
    case 'offline':
      s.sync = { ...gekoppeldeGroep(s, nu), status: 'offline', wachtend: 3, laatsteSync: nu - 41 * MINUUT };
      break;
    case 'bij':
      s.sync = { ...gekoppeldeGroep(s, nu), status: 'bij', laatsteSync: nu - 2 * MINUUT };
      break;
    case 'verbinden':
      s.sync = { ...gekoppeldeGroep(s, nu), status: 'bezig' };
      break;
    case 'jaar':
      jaar(nu, s.stats);
      s.tegoedSeconds = 2100;
      s.streak = 5;
      break;
    case 'viering':
    case 'vieringdoel':
    case 'vieringschema':
      wacht();
      if (scenario === 'vieringdoel') {
        s.stats[dagSleutel(nu)] = {
          rounds: 3, aborted: 0, focusMinutes: 75, earnedMinutes: 30, spentMinutes: 10, sleutels: 0,
        };
      }
      if (scenario === 'vieringschema') schema();
      break;
    case 'schijfkopie':
      // Only a Mac program runs from a disk image.
      s.vanSchijfkopie = s.platform !== 'linux';
      break;
    case 'beperkt':
      s.beperking = VOORBEELD_BEPERKING;
      break;
  }
}
