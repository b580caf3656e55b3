// The insights' figures, computed in the page from the per-day statistics:
// day numbers, sums over days, the period's bars and the heat map's cells.
import { duurTekst } from '../../formats';
import type { DagStats } from '../../typen';

const DAG_MS = 86_400_000;

// ---- Day numbers: days since 1970-01-01 as a UTC date, free of time-zone effects.

/** The day number of a key "%Y-%m-%d", or none for anything else. */
export function dagNummer(sleutel: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(sleutel);
  if (!m) return null;
  const [j, mnd, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const t = Date.UTC(j, mnd - 1, d);
  const terug = new Date(t);
  // A date that does not exist (the 30th of February) is no day either.
  if (terug.getUTCFullYear() !== j || terug.getUTCMonth() !== mnd - 1 || terug.getUTCDate() !== d) return null;
  return t / DAG_MS;
}

export interface Dag {
  jaar: number;
  /** 0 for January. */
  maand: number;
  dag: number;
  /** 0 for Sunday. */
  weekdag: number;
}

export function vanNummer(n: number): Dag {
  const d = new Date(n * DAG_MS);
  return { jaar: d.getUTCFullYear(), maand: d.getUTCMonth(), dag: d.getUTCDate(), weekdag: d.getUTCDay() };
}

/** 0 for Monday. */
export const weekdagIndex = (n: number) => (vanNummer(n).weekdag + 6) % 7;
export const maandagVan = (n: number) => n - weekdagIndex(n);

// ---- Texts

export const MAANDEN = ['januari', 'februari', 'maart', 'april', 'mei', 'juni', 'juli', 'augustus', 'september', 'oktober', 'november', 'december'];
export const MAANDEN_KORT = ['jan', 'feb', 'mrt', 'apr', 'mei', 'jun', 'jul', 'aug', 'sep', 'okt', 'nov', 'dec'];
export const WEEKDAGEN = ['zo', 'ma', 'di', 'wo', 'do', 'vr', 'za'];

/** "3 maart", with the year when `ref` lies in another year. */
export function datumTekst(n: number, ref?: number): string {
  const d = vanNummer(n);
  const jaar = ref !== undefined && vanNummer(ref).jaar !== d.jaar ? ` ${d.jaar}` : '';
  return `${d.dag} ${MAANDEN[d.maand]}${jaar}`;
}

export const langeDatum = (n: number, ref?: number) => `${WEEKDAGEN[vanNummer(n).weekdag]} ${datumTekst(n, ref)}`;

export const telTekst = (n: number, een: string, meer: string) => `${n} ${n === 1 ? een : meer}`;
export const rondesTekst = (n: number) => telTekst(n, 'ronde', 'rondes');
export const dagenTekst = (n: number) => telTekst(n, 'dag', 'dagen');

/** A large minute count: whole hours from 6,000 minutes on. */
export const groteMinuten = (m: number) => (m >= 6000 ? `${Math.round(m / 60)} u` : duurTekst(m));

// ---- The day book

export const LEGE_DAG: DagStats = { rounds: 0, aborted: 0, focusMinutes: 0, earnedMinutes: 0, spentMinutes: 0, sleutels: 0 };

export interface Dagboek {
  /** Today. */
  T: number;
  /** The first day with anything on record, or none. */
  F: number | null;
  dagen: Map<number, DagStats>;
}

const getal = (w: unknown) => (typeof w === 'number' && Number.isFinite(w) ? w : 0);

export function maakDagboek(stats: Record<string, DagStats>, dagSleutel: string, nuMs: number): Dagboek {
  const T = dagNummer(dagSleutel) ?? Math.floor(nuMs / DAG_MS);
  const dagen = new Map<number, DagStats>();
  let F: number | null = null;
  for (const [sleutel, s] of Object.entries(stats ?? {})) {
    const n = dagNummer(sleutel);
    if (n === null || n > T || !s || typeof s !== 'object') continue;
    const d: DagStats = {
      rounds: getal(s.rounds), aborted: getal(s.aborted), focusMinutes: getal(s.focusMinutes),
      earnedMinutes: getal(s.earnedMinutes), spentMinutes: getal(s.spentMinutes), sleutels: getal(s.sleutels),
    };
    dagen.set(n, d);
    if ((d.rounds > 0 || d.aborted > 0 || d.spentMinutes > 0 || d.sleutels > 0) && (F === null || n < F)) F = n;
  }
  return { T, F, dagen };
}

export interface Som {
  dagen: number;
  rondes: number;
  gedoofd: number;
  focus: number;
  verdiend: number;
  gescrold: number;
  sleutels: number;
  actief: number;
  doelDagen: number;
}

/** The sum over the days from a to b, counted from the first day on and up to today. */
export function somOver(boek: Dagboek, a: number, b: number, doel: number): Som {
  const van = Math.max(a, boek.F ?? boek.T);
  const tot = Math.min(b, boek.T);
  const s: Som = { dagen: Math.max(0, tot - van + 1), rondes: 0, gedoofd: 0, focus: 0, verdiend: 0, gescrold: 0, sleutels: 0, actief: 0, doelDagen: 0 };
  if (s.dagen === 0) return s;
  // Walk the entries when the range is longer than the book: a long period with few days on record.
  const tel = (d: DagStats) => {
    s.rondes += d.rounds;
    s.gedoofd += d.aborted;
    s.focus += d.focusMinutes;
    s.verdiend += d.earnedMinutes;
    s.gescrold += d.spentMinutes;
    s.sleutels += d.sleutels;
    if (d.rounds > 0) s.actief++;
    if (d.rounds > 0 && d.rounds >= doel) s.doelDagen++;
  };
  if (s.dagen > boek.dagen.size) {
    for (const [n, d] of boek.dagen) if (n >= van && n <= tot) tel(d);
  } else {
    for (let n = van; n <= tot; n++) {
      const d = boek.dagen.get(n);
      if (d) tel(d);
    }
  }
  return s;
}

// ---- The period chart

export type Periode = 7 | 30 | 84 | 'alles';
export const PERIODES: Periode[] = [7, 30, 84, 'alles'];
export const periodeLabel = (p: Periode) => (p === 84 ? '12 weken' : p === 'alles' ? 'Alles' : `${p} dagen`);

export type Korrel = 'dag' | 'week' | 'maand';

export interface Staaf {
  van: number;
  tot: number;
  som: Som;
  waarde: number;
  gehaald: boolean;
  titel: string;
  label: string | null;
  korrel: Korrel;
}

export interface PeriodeBeeld {
  S: number;
  A: number;
  korrel: Korrel;
  staven: Staaf[];
  som: Som;
  voor: Som | null;
}

export function korrelVoor(S: number): Korrel {
  return S <= 92 ? 'dag' : S <= 644 ? 'week' : 'maand';
}

function laatsteVanMaand(n: number): number {
  const d = vanNummer(n);
  return Date.UTC(d.jaar, d.maand + 1, 0) / DAG_MS;
}

export function periode(boek: Dagboek, keuze: Periode, doel: number): PeriodeBeeld {
  const { T, F } = boek;
  const S = keuze === 'alles' ? (F === null ? 7 : Math.max(7, T - F + 1)) : keuze;
  const A = T - S + 1;
  const korrel = korrelVoor(S);
  const staven: Staaf[] = [];
  if (korrel === 'dag') {
    const maandagNu = maandagVan(T);
    for (let n = A; n <= T; n++) {
      const som = somOver(boek, n, n, doel);
      const d = vanNummer(n);
      let label: string | null = null;
      if (n === T) label = 'vandaag';
      else if (S <= 7) label = `${WEEKDAGEN[d.weekdag]} ${d.dag}`;
      else if (weekdagIndex(n) === 0 && (S <= 45 || ((maandagNu - n) / 7) % 2 === 0)) label = `${d.dag} ${MAANDEN_KORT[d.maand]}`;
      staven.push({ van: n, tot: n, som, waarde: som.focus, gehaald: som.rondes >= doel, titel: langeDatum(n, T), label, korrel });
    }
  } else {
    let vorigeMaand: number | null = null;
    for (let van = A; van <= T; ) {
      const eind = Math.min(korrel === 'week' ? van + 6 - weekdagIndex(van) : laatsteVanMaand(van), T);
      const som = somOver(boek, van, eind, doel);
      const per = Math.max(1, som.dagen);
      const e = vanNummer(eind);
      let label: string | null = null;
      if (eind === T) label = korrel === 'week' ? 'deze week' : 'deze maand';
      else if (e.maand !== vorigeMaand) label = e.maand === 0 ? String(e.jaar) : MAANDEN_KORT[e.maand];
      vorigeMaand = e.maand;
      const s = vanNummer(van);
      const titel = korrel === 'week' ? `Week van ${datumTekst(van, T)}` : `${MAANDEN[s.maand][0].toUpperCase()}${MAANDEN[s.maand].slice(1)} ${s.jaar}`;
      staven.push({ van, tot: eind, som, waarde: som.focus / per, gehaald: som.rondes / per >= doel, titel, label, korrel });
      van = eind + 1;
    }
  }
  const som = somOver(boek, A, T, doel);
  const voor = keuze !== 'alles' && F !== null && F < A ? somOver(boek, A - S, A - 1, doel) : null;
  return { S, A, korrel, staven, som, voor };
}

/** The trend against the period before, or none. */
export function trend(p: PeriodeBeeld, keuze: Periode): { richting: 'op' | 'neer' | 'gelijk'; tekst: string } | null {
  if (!p.voor || keuze === 'alles') return null;
  const D = p.som.focus - p.voor.focus;
  const C = `de ${periodeLabel(keuze)} ervoor`;
  if (D === 0) return { richting: 'gelijk', tekst: `Evenveel focus als ${C}` };
  return D > 0
    ? { richting: 'op', tekst: `${duurTekst(D)} meer focus dan ${C}` }
    : { richting: 'neer', tekst: `${duurTekst(-D)} minder focus dan ${C}` };
}

// ---- Chart geometry

const STAPPEN = [5, 10, 15, 30, 60, 120, 180, 240, 360, 480, 720];

/** The minute scale: step and top, for the largest value and the goal line. */
export function schaal(grootste: number, doelMinuten: number): { stap: number; top: number } {
  const M = 1.04 * Math.max(1, doelMinuten, grootste);
  const stap = STAPPEN.find((s) => M / s <= 5) ?? Math.ceil(M / 300) * 60;
  return { stap, top: Math.max(stap, Math.ceil(M / stap) * stap) };
}

export function staafBreedte(W: number, N: number): number {
  const g = W / Math.max(1, N);
  return Math.max(2, Math.min(52, g * (N <= 7 ? 0.55 : 0.7)));
}

/** Which axis labels fit, placed from the last bar backwards. */
export function plaatsLabels(labels: (string | null)[], midden: (i: number) => number): boolean[] {
  const geplaatst = labels.map(() => false);
  let grens = Infinity;
  for (let i = labels.length - 1; i >= 0; i--) {
    const l = labels[i];
    if (!l) continue;
    const half = 3.1 * l.length + 5;
    const x = midden(i);
    if (x + half > grens) continue;
    geplaatst[i] = true;
    grens = x - half;
  }
  return geplaatst;
}

// ---- The heat map

export function warmteMaat(breedte: number): { P: number; K: number } {
  const P = Math.max(15, Math.min(19, Math.floor((breedte - 22) / 53)));
  const K = Math.max(4, Math.min(53, Math.floor((breedte - 22 + 4) / P)));
  return { P, K };
}

export function niveau(rondes: number, doel: number): number {
  if (rondes <= 0) return 0;
  const q = rondes / Math.max(1, doel);
  return q < 0.5 ? 1 : q < 1 ? 2 : q < 1.5 ? 3 : 4;
}

export interface Cel {
  n: number;
  kolom: number;
  rij: number;
  niveau: number;
  toekomst: boolean;
  buiten: boolean;
  vast: boolean;
  door: boolean;
}

export interface Warmte {
  begin: number;
  cellen: Cel[];
  maanden: (string | null)[];
  gefocust: number;
}

export function warmte(boek: Dagboek, K: number, doel: number): Warmte {
  const { T, F } = boek;
  const begin = maandagVan(T) - (K - 1) * 7;
  const rondes = (n: number) => boek.dagen.get(n)?.rounds ?? 0;
  const cellen: Cel[] = [];
  for (let kolom = 0; kolom < K; kolom++)
    for (let rij = 0; rij < 7; rij++) {
      const n = begin + kolom * 7 + rij;
      const toekomst = n > T;
      const r = toekomst ? 0 : rondes(n);
      const vast = r > 0 && rondes(n - 1) > 0;
      const door = rij === 6 && n + 1 <= T && rondes(n + 1) > 0 && r > 0;
      cellen.push({ n, kolom, rij, niveau: toekomst ? 0 : niveau(r, doel), toekomst, buiten: toekomst || F === null || n < F, vast, door });
    }
  let vorige: number | null = null;
  const maanden = Array.from({ length: K }, (_, k) => {
    const m = vanNummer(begin + k * 7 + 6).maand;
    const label = m !== vorige ? MAANDEN_KORT[m] : null;
    vorige = m;
    return label;
  });
  const tweede = maanden.findIndex((l, i) => i > 0 && l !== null);
  if (maanden[0] !== null && tweede > 0 && tweede < 3) maanden[0] = null;
  return { begin, cellen, maanden, gefocust: cellen.filter((c) => c.niveau > 0).length };
}
