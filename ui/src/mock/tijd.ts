// Local days, opening windows and the lock's state, as the program decides them.
import type { Configuratie, DagStats, SleutelBlokkade, SlotReden, Tijdvak } from '../typen';

export const MINUUT = 60_000;
export const UUR = 60 * MINUUT;

const twee = (n: number) => String(n).padStart(2, '0');

export function dagSleutel(t: number): string {
  const d = new Date(t);
  return `${d.getFullYear()}-${twee(d.getMonth() + 1)}-${twee(d.getDate())}`;
}

/** Local midnight `n` days after the day of `t`. */
export function middernacht(t: number, n = 0): number {
  const d = new Date(t);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n).getTime();
}

export const LEGE_DAG: DagStats = { rounds: 0, aborted: 0, focusMinutes: 0, earnedMinutes: 0, spentMinutes: 0, sleutels: 0 };

/** A window counts when it has days, a start unlike its end and lasts 15 minutes or more. */
export function tijdvakGeldig(v: Tijdvak): boolean {
  if (v.dagen.length === 0 || v.startMinuut === v.eindMinuut) return false;
  const lengte = v.eindMinuut > v.startMinuut ? v.eindMinuut - v.startMinuut : v.eindMinuut + 1440 - v.startMinuut;
  return lengte >= 15;
}

const GRENZEN = [
  ['focusMinutes', 1, 240], ['shortBreakMinutes', 1, 120], ['longBreakMinutes', 1, 240], ['earnMinutes', 1, 120],
  ['dailyGoal', 1, 24], ['sleutelMinuten', 1, 120],
] as const;

/** Holds settings to the program's limits; a vault needs a window that counts. */
export function begrensConfig(c: Configuratie): void {
  for (const [veld, min, max] of GRENZEN) c[veld] = Math.min(Math.max(c[veld], min), max);
  if (c.uitweg === 'kluis' && !c.tijdvakken.some(tijdvakGeldig)) c.uitweg = 'sommen';
}

function opDag(v: Tijdvak, n: number, t: number): [number, number] | null {
  const m = middernacht(t, n);
  if (!v.dagen.includes(new Date(m).getDay() + 1)) return null;
  const lengte = v.eindMinuut > v.startMinuut ? v.eindMinuut - v.startMinuut : v.eindMinuut + 1440 - v.startMinuut;
  const start = m + v.startMinuut * MINUUT;
  return [start, start + lengte * MINUUT];
}

export function lopendEinde(vakken: Tijdvak[], t: number): number | null {
  let einde: number | null = null;
  for (const v of vakken.filter(tijdvakGeldig)) {
    for (const n of [0, -1]) {
      const i = opDag(v, n, t);
      if (i && i[0] <= t && t < i[1]) einde = Math.max(einde ?? i[1], i[1]);
    }
  }
  return einde;
}

export function volgendeStart(vakken: Tijdvak[], t: number): number | null {
  let start: number | null = null;
  for (const v of vakken.filter(tijdvakGeldig)) {
    for (let n = 0; n <= 7; n++) {
      const i = opDag(v, n, t);
      if (i && i[0] > t) {
        start = Math.min(start ?? i[0], i[0]);
        break;
      }
    }
  }
  return start;
}

export interface SlotFeiten {
  config: Configuratie;
  phase: string;
  roundEndsAt: number | null;
  scrollEndsAt: number | null;
  volgendeSleutelVanaf: number | null;
}

/** The lock as set for the group; null when it is open. */
export function slotStand(s: SlotFeiten, t: number): SlotReden | null {
  if (s.scrollEndsAt !== null && s.scrollEndsAt > t) return null;
  if (s.config.slotModus === 'verdienen') return { soort: 'altijd' };
  if (s.phase === 'burning' && s.roundEndsAt !== null && s.roundEndsAt > t) return { soort: 'ronde', tot: s.roundEndsAt };
  if (lopendEinde(s.config.tijdvakken, t) !== null) return null;
  return { soort: 'gesloten', open: volgendeStart(s.config.tijdvakken, t) };
}

export function slotStandHier(s: SlotFeiten, bereik: string, t: number): SlotReden | null {
  if (bereik === 'altijd') return slotStand(s, t);
  return s.phase === 'burning' && s.roundEndsAt !== null && s.roundEndsAt > t ? { soort: 'ronde', tot: s.roundEndsAt } : null;
}

export function kluisDicht(s: SlotFeiten, t: number): boolean {
  return s.config.slotModus === 'schema' && s.config.uitweg === 'kluis' && slotStand(s, t) !== null;
}

export function sleutelBlokkade(s: SlotFeiten, t: number): SleutelBlokkade | null {
  if (s.config.slotModus === 'verdienen') return { soort: 'nietNodig' };
  const stand = slotStand(s, t);
  if (stand === null) return { soort: 'nietNodig' };
  if (stand.soort === 'ronde') return { soort: 'vlamBrandt' };
  if (s.config.uitweg === 'streng')
    return s.volgendeSleutelVanaf !== null && s.volgendeSleutelVanaf > t ? { soort: 'wachten', tot: s.volgendeSleutelVanaf } : null;
  if (s.config.uitweg === 'kluis') return { soort: 'kluis' };
  return null;
}

const SOMMEN = [3, 5, 8, 12, 17];
export const sommenVoorSleutel = (sleutelsVandaag: number) => SOMMEN[Math.min(Math.max(sleutelsVandaag, 0), 4)];
