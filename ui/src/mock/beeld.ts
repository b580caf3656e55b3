// The view model the mock sends, derived from its state by the program's rules.
import type { Beeld, DagStats, ToestemmingStand, WeekDag } from '../typen';
import type { MockStaat } from './staat';
import { eigenLijst, handmatig, slotFeiten } from './staat';
import { BROWSERS_LINUX } from './gegevens';
import { vlamSchaal } from './schild';
import {
  dagSleutel, kluisDicht, LEGE_DAG, lopendEinde, middernacht, sleutelBlokkade, slotStand, slotStandHier,
  sommenVoorSleutel, volgendeStart,
} from './tijd';

const LETTERS = 'ZMDWDVZ';
const dagVan = (nu: number, n: number) => dagSleutel(middernacht(nu, n) + 12 * 3600_000);

export function statusRegel(s: MockStaat, nu: number): string {
  const haard = s.knownRoles.includes('haard');
  switch (s.phase) {
    case 'burning':
      return 'Focus · de vlam brandt';
    case 'awaitingHearth':
      return haard ? 'Ronde klaar · breng de vlam naar de haard' : 'Ronde klaar · haal je beloning op';
    case 'carried':
      return 'Je draagt de vlam · breng hem naar je bureau';
    default:
      if (s.pauseEndsAt !== null && s.pauseEndsAt > nu) return 'Pauze · de vlam rust bij de haard';
      return haard ? 'De vlam wacht bij de haard' : 'De vlam wacht op jou';
  }
}

function reeksen(stats: Record<string, DagStats>, nu: number) {
  const metRondes = (k: string) => (stats[k]?.rounds ?? 0) > 0;
  let dagReeks = 0;
  for (let n = metRondes(dagSleutel(nu)) ? 0 : -1; metRondes(dagVan(nu, n)); n--) dagReeks++;
  const dagen = Object.keys(stats).filter(metRondes).sort();
  let langste = 0;
  let lopend = 0;
  let vorige: number | null = null;
  for (const k of dagen) {
    const [j, m, d] = k.split('-').map(Number);
    const t = new Date(j, m - 1, d, 12).getTime();
    lopend = vorige !== null && dagSleutel(middernacht(vorige, 1) + 12 * 3600_000) === k ? lopend + 1 : 1;
    langste = Math.max(langste, lopend);
    vorige = t;
  }
  return { dagReeks, langsteDagReeks: langste };
}

export function maakBeeld(s: MockStaat, nu: number): Beeld {
  const f = slotFeiten(s);
  const vandaagSleutel = dagSleutel(nu);
  const vandaag = { ...LEGE_DAG, ...s.stats[vandaagSleutel] };
  let besteDag: Beeld['besteDag'] = null;
  let totaalFocus = 0;
  for (const [dag, d] of Object.entries(s.stats).sort(([a], [b]) => a.localeCompare(b))) {
    totaalFocus += d.focusMinutes;
    if (d.rounds > 0 && (!besteDag || d.rounds >= besteDag.rondes)) besteDag = { dag, rondes: d.rounds, focusMinuten: d.focusMinutes };
  }
  const week: WeekDag[] = [];
  for (let n = -6; n <= 0; n++) {
    const dag = dagVan(nu, n);
    const d = s.stats[dag];
    week.push({ dag, letter: LETTERS[new Date(middernacht(nu, n)).getDay()], rondes: d?.rounds ?? 0, focusMinuten: d?.focusMinutes ?? 0, vandaag: n === 0 });
  }
  const schema = s.config.slotModus === 'schema';
  const brandt = s.phase === 'burning';
  const dicht = kluisDicht(f, nu);
  const toestemmingNodig: string[] = [];
  if (s.platform === 'macos') {
    const safari = s.toestemmingen['com.apple.Safari'] ?? standaardSafari(s);
    if (safari !== 'gegeven') toestemmingNodig.push('Safari');
    if (s.meekijken && s.toestemmingen['app.zen-browser.zen'] !== 'gegeven') toestemmingNodig.push('Zen');
  }
  if (s.platform === 'linux' && toegang(s) !== 'gegeven')
    toestemmingNodig.push(...BROWSERS_LINUX.filter((b) => b.actief).map((b) => b.naam));
  return {
    staat: {
      phase: s.phase, roundStartedAt: s.roundStartedAt, roundEndsAt: s.roundEndsAt, pauseEndsAt: s.pauseEndsAt,
      scrollEndsAt: s.scrollEndsAt, streak: s.streak, totalRounds: s.totalRounds, stats: s.stats,
      knownRoles: s.knownRoles, volgendeSleutelVanaf: s.volgendeSleutelVanaf, vangnetUitVanaf: s.vangnetUitVanaf,
      config: s.config,
    },
    statusRegel: statusRegel(s, nu),
    vlamSchaal: vlamSchaal(s.streak),
    vandaag,
    dagSleutel: vandaagSleutel,
    ...reeksen(s.stats, nu),
    besteDag,
    totaalFocusMinuten: totaalFocus,
    scrollActief: s.scrollEndsAt !== null && s.scrollEndsAt > nu,
    pauzeActief: s.pauseEndsAt !== null && s.pauseEndsAt > nu,
    tegoedMinuten: Math.floor(s.tegoedSeconds / 60),
    verdientTegoed: !schema,
    chipsInGebruik: s.knownRoles.length > 0,
    handmatig: handmatig(s),
    slot: {
      reden: slotStand(f, nu),
      hier: slotStandHier(f, s.voorkeuren.bereik, nu),
      kluisDicht: dicht,
      sleutelBlokkade: sleutelBlokkade(f, nu),
      sommenVoorSleutel: sommenVoorSleutel(vandaag.sleutels),
      lopendTijdvakEinde: lopendEinde(s.config.tijdvakken, nu),
      volgendTijdvakStart: volgendeStart(s.config.tijdvakken, nu),
      vangnetActief: s.config.vangnet,
    },
    week,
    bureaublad: { sites: s.sites, appsMacos: s.appsMacos, appsWindows: s.appsWindows, appsLinux: s.appsLinux },
    apps: s[eigenLijst(s)],
    toestemmingNodig,
    meestartenVast: meestartReden(s, nu),
    bijwerken: { ...s.bijwerken, vast: brandt ? 'Bijwerken kan na je ronde' : dicht ? 'Bijwerken kan als de kluis open is' : null },
    voorkeuren: s.voorkeuren,
    sync: s.sync,
    app: {
      versie: '1.0.0', platform: s.platform, vanSchijfkopie: s.vanSchijfkopie, klokVerschil: 0, proef: s.proef,
      beperking: s.beperking, systeemvak: s.systeemvak, vakTijd: s.vakTijd,
    },
  };
}

/** Why start at login must stay on; null when it may be switched off. */
export function meestartReden(s: MockStaat, nu: number): string | null {
  if (s.config.vangnet) return 'Blijft aan zolang je vangnet aan staat';
  if (s.config.slotModus === 'schema' && s.config.uitweg === 'kluis') return 'Blijft aan zolang je slot een kluis is';
  if (s.phase === 'burning' && s.roundEndsAt !== null && s.roundEndsAt > nu) return 'Uitzetten kan na je ronde';
  return null;
}

export function standaardSafari(s: MockStaat): 'gegeven' | 'nogNietGevraagd' | 'geweigerd' {
  return s.scenario === 'toestemming' || s.scenario === 'nieuw' ? 'nogNietGevraagd' : s.scenario === 'geweigerd' ? 'geweigerd' : 'gegeven';
}

/** Linux: the desktop's accessibility, one switch for every browser; an answer given earlier wins. */
export const TOEGANG = 'toegankelijkheid';
export function toegang(s: MockStaat): ToestemmingStand {
  if (s.toestemmingen[TOEGANG]) return s.toestemmingen[TOEGANG];
  return ['toestemming', 'nieuw', 'meekijken'].includes(s.scenario) ? 'nogNietGevraagd' : s.scenario === 'geweigerd' ? 'geweigerd' : 'gegeven';
}
