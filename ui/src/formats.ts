// Texts for times, durations and codes, shared by every screen.
import { nu } from './brug/klok';
import type { Bijwerken } from './typen';

const twee = (n: number) => String(n).padStart(2, '0');

/** Remaining time until `einde`: "m:ss", or "h:mm:ss" from an hour on. */
export function aftelTekst(einde: number, nuMs: number = nu()): string {
  const s = Math.max(0, Math.ceil((einde - nuMs) / 1000));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h > 0 ? `${h}:${twee(m)}:${twee(s % 60)}` : `${m}:${twee(s % 60)}`;
}

/** A count with its noun in the singular for 1: "1 minuut", "5 minuten". */
export const telTekst = (n: number, een: string, meer: string) => `${n} ${n === 1 ? een : meer}`;
export const minutenTekst = (n: number) => telTekst(n, 'minuut', 'minuten');

export function duurTekst(minuten: number): string {
  if (minuten < 60) return `${minuten} min`;
  const h = Math.floor(minuten / 60);
  const r = minuten % 60;
  return r === 0 ? `${h} u` : `${h} u ${r} m`;
}

const klokTijd = (d: Date) => `${twee(d.getHours())}:${twee(d.getMinutes())}`;
const zelfdeDag = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
const WEEKDAGEN = ['zo', 'ma', 'di', 'wo', 'do', 'vr', 'za'];

/** A moment as its clock time, prefixed by "morgen" or the weekday when not today. */
export function momentTekst(t: number, nuMs: number = nu()): string {
  const d = new Date(t);
  const vandaag = new Date(nuMs);
  if (zelfdeDag(d, vandaag)) return klokTijd(d);
  // Calendar arithmetic, not +24 h, so daylight-saving days count as one day.
  const morgen = new Date(vandaag.getFullYear(), vandaag.getMonth(), vandaag.getDate() + 1);
  if (zelfdeDag(d, morgen)) return `morgen ${klokTijd(d)}`;
  return `${WEEKDAGEN[d.getDay()]} ${klokTijd(d)}`;
}

export function minuutTekst(m: number): string {
  return `${twee(Math.floor(m / 60) % 24)}:${twee(m % 60)}`;
}

export function geledenTekst(t: number, nuMs: number = nu()): string {
  const n = Math.floor((nuMs - t) / 60000);
  if (n < 1) return 'zojuist';
  if (n < 60) return `${n} min geleden`;
  const h = Math.floor(n / 60);
  if (h < 24) return `${h} u geleden`;
  const d = Math.floor(h / 24);
  return d === 1 ? 'gisteren' : `${d} dagen geleden`;
}

export function codeTekst(code: string): string {
  return code.length === 8 ? `${code.slice(0, 4)}-${code.slice(4)}` : code;
}

const VERSIE_STANDEN = new Set(['beschikbaar', 'ophalen', 'klaar', 'installeren']);

/** The version on offer, when there is one worth showing. */
export function nieuweVersie(b: Bijwerken | null | undefined): string | undefined {
  if (!b || !b.kan || !VERSIE_STANDEN.has(b.stand) || !b.versie) return undefined;
  return b.versie;
}
