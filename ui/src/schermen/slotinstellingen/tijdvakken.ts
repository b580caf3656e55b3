// Opening windows as the settings edit them: days, lengths, verdicts and new ones.
import { duurTekst, minuutTekst } from '../../formats';
import type { Tijdvak } from '../../typen';

export interface Dag {
  nummer: number;
  letter: string;
  kort: string;
  naam: string;
}

/** Monday to Sunday; the numbers run 1 = Sunday to 7 = Saturday. */
export const DAGEN: readonly Dag[] = [
  { nummer: 2, letter: 'M', kort: 'ma', naam: 'maandag' },
  { nummer: 3, letter: 'D', kort: 'di', naam: 'dinsdag' },
  { nummer: 4, letter: 'W', kort: 'wo', naam: 'woensdag' },
  { nummer: 5, letter: 'D', kort: 'do', naam: 'donderdag' },
  { nummer: 6, letter: 'V', kort: 'vr', naam: 'vrijdag' },
  { nummer: 7, letter: 'Z', kort: 'za', naam: 'zaterdag' },
  { nummer: 1, letter: 'Z', kort: 'zo', naam: 'zondag' },
];

export const MIN_LENGTE = 15;

/** Minutes from start to end; an end before the start runs past midnight. */
export const lengte = (start: number, eind: number) => (eind > start ? eind - start : 1440 - start + eind);

export function telt(v: Pick<Tijdvak, 'dagen' | 'startMinuut' | 'eindMinuut'>): boolean {
  return v.dagen.length > 0 && v.startMinuut !== v.eindMinuut && lengte(v.startMinuut, v.eindMinuut) >= MIN_LENGTE;
}

const zelfde = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((x, i) => x === b[i]);

export function dagenTekst(dagen: readonly number[]): string {
  const gezet = [...new Set(dagen)].sort((a, b) => a - b);
  if (gezet.length === 0) return 'Geen dagen';
  if (gezet.length === 7) return 'Elke dag';
  if (zelfde(gezet, [2, 3, 4, 5, 6])) return 'Ma–vr';
  if (zelfde(gezet, [1, 7])) return 'Weekend';
  const tekst = DAGEN.filter((d) => gezet.includes(d.nummer)).map((d) => d.kort).join(', ');
  return tekst.charAt(0).toUpperCase() + tekst.slice(1);
}

export function controleTekst(v: Pick<Tijdvak, 'dagen' | 'startMinuut' | 'eindMinuut'>): string {
  if (v.dagen.length === 0) return 'Kies minstens één dag.';
  if (v.startMinuut === v.eindMinuut) return 'Begin en eind zijn gelijk.';
  const n = lengte(v.startMinuut, v.eindMinuut);
  if (n < MIN_LENGTE) return `Minimaal ${MIN_LENGTE} minuten open.`;
  const door = v.eindMinuut < v.startMinuut ? `, loopt door tot ${minuutTekst(v.eindMinuut)} de volgende dag` : '';
  return `${duurTekst(n)} open${door}`;
}

/** One or two digits, ":", two digits at the start of the text; null for anything else. */
export function leesTijd(tekst: string): number | null {
  const m = /^(\d{1,2}):(\d{2})/.exec(tekst);
  if (!m) return null;
  const u = Number(m[1]);
  const min = Number(m[2]);
  return u < 24 && min < 60 ? u * 60 + min : null;
}

export function wisselDag(dagen: readonly number[], dag: number): number[] {
  return dagen.includes(dag) ? dagen.filter((d) => d !== dag) : [...dagen, dag].sort((a, b) => a - b);
}

/** A random version-4 UUID. */
export function nieuweId(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** A new window on every day: at 12:00, or at 16:00 when one already starts at 12:00; 15 minutes long. */
export function nieuwTijdvak(vakken: readonly Tijdvak[], id: string = nieuweId()): Tijdvak {
  const start = vakken.some((v) => v.startMinuut === 720) ? 960 : 720;
  return { id, dagen: [1, 2, 3, 4, 5, 6, 7], startMinuut: start, eindMinuut: start + MIN_LENGTE };
}
