// The sums of the key sheet: drawing them, judging answers and the sheet's texts.
import { minutenTekst, momentTekst, telTekst } from '../formats';
import type { SleutelBlokkade, Uitweg } from '../typen';

export interface Som {
  tekst: string;
  gesproken: string;
  antwoord: number;
}

/** A random number in [0, 1), as Math.random gives. */
export type Kans = () => number;

const tussen = (a: number, b: number, kans: Kans) => a + Math.floor(kans() * (b - a + 1));

export function trekSom(kans: Kans = Math.random): Som {
  const soort = tussen(0, 2, kans);
  if (soort === 0) {
    const a = tussen(12, 89, kans);
    const b = tussen(12, 89, kans);
    return { tekst: `${a} + ${b}`, gesproken: `${a} plus ${b}`, antwoord: a + b };
  }
  if (soort === 1) {
    const a = tussen(30, 99, kans);
    const b = tussen(11, a - 1, kans);
    return { tekst: `${a} \u2212 ${b}`, gesproken: `${a} min ${b}`, antwoord: a - b };
  }
  const a = tussen(3, 12, kans);
  const b = tussen(3, 12, kans);
  return { tekst: `${a} \u00d7 ${b}`, gesproken: `${a} keer ${b}`, antwoord: a * b };
}

/** The next sum: never the same text twice in a row. */
export function volgendeSom(vorige: Som, kans: Kans = Math.random): Som {
  for (;;) {
    const som = trekSom(kans);
    if (som.tekst !== vorige.tekst) return som;
  }
}

export type Oordeel = 'goed' | 'fout';

/**
 * The verdict on what stands in the field: right at once; wrong on Enter or once
 * as many digits stand as the answer has; otherwise none yet (still typing).
 */
export function beoordeel(veld: string, som: Som, viaEnter: boolean): Oordeel | null {
  if (veld === '') return null;
  if (Number(veld) === som.antwoord) return 'goed';
  if (viaEnter || veld.length >= String(som.antwoord).length) return 'fout';
  return null;
}

/** Only digits, at most four. */
export const alleenCijfers = (tekst: string) => tekst.replace(/[^0-9]/g, '').slice(0, 4);

export function blokkadeTekst(b: SleutelBlokkade, nuMs?: number): string {
  switch (b.soort) {
    case 'kluis':
      return 'Kluis dicht. Geen sleutel; dat was de afspraak.';
    case 'vlamBrandt':
      return 'De vlam brandt. Tijdens een ronde is er geen sleutel.';
    case 'wachten':
      return `Streng: de volgende sleutel kan vanaf ${momentTekst(b.tot, nuMs)}.`;
    default:
      return 'Het slot is open. Er is nu geen sleutel nodig.';
  }
}

export const sommenTekst = (n: number) => telTekst(n, 'som', 'sommen');

export interface NaSleutel {
  sleutelsVoor: number;
  sleutelsNu: number;
  sommen: number;
  uitweg: Uitweg;
  volgendeSleutelVanaf: number | null;
  scrollEndsAt: number | null;
}

/** The explanation under "Sleutel gehaald": the next key's price and, when strict, the wait. */
export function naSleutelUitleg(n: NaSleutel): string {
  if (n.sleutelsNu <= n.sleutelsVoor) return '';
  let tekst = `De volgende sleutel vandaag kost ${sommenTekst(n.sommen)}.`;
  if (n.uitweg === 'streng' && n.volgendeSleutelVanaf !== null && n.scrollEndsAt !== null) {
    const wacht = Math.round((n.volgendeSleutelVanaf - n.scrollEndsAt) / 60000);
    if (wacht > 0) tekst += ` En daarna wacht je eerst ${minutenTekst(wacht)}.`;
  }
  return tekst;
}
