// What the settings screen says about updates, from the update state alone.
import { geledenTekst } from '../../formats';
import type { Bijwerken } from '../../typen';

export interface VersieKaart {
  titel: string;
  regel: string;
  /** The button's text, or none when the program cannot replace itself. */
  knop: string | null;
  bezig: boolean;
  uit: boolean;
  procent: number;
}

/** The card that offers version `versie`. */
export function versieKaart(b: Bijwerken, versie: string): VersieKaart {
  const bezig = b.stand === 'ophalen' || b.stand === 'installeren';
  const procent = Math.min(100, Math.max(0, typeof b.procent === 'number' && Number.isFinite(b.procent) ? b.procent : 0));
  let titel: string;
  let regel: string;
  let knop: string;
  if (b.stand === 'ophalen') {
    titel = `Versie ${versie} ophalen`;
    regel = `${Math.round(procent)}% binnen.`;
    knop = 'Bezig';
  } else if (b.stand === 'installeren') {
    titel = `Versie ${versie} installeren`;
    regel = 'Zindra herstart zo vanzelf.';
    knop = 'Bezig';
  } else if (b.stand === 'klaar') {
    titel = `Versie ${versie} is binnen`;
    regel = 'Installeren duurt een paar tellen; Zindra herstart daarbij even.';
    knop = 'Installeer';
  } else {
    titel = `Versie ${versie} staat klaar`;
    regel = 'Zindra herstart daarbij even. Je rondes, je tegoed en je slot blijven zoals ze zijn.';
    knop = 'Werk bij';
  }
  if (!b.zelf)
    return {
      titel, bezig, procent, uit: true, knop: null,
      regel: `Zindra kan zichzelf op deze plek niet bijwerken. Haal de nieuwe versie op ${b.pagina} en zet hem over de oude heen.`,
    };
  if (b.vast && !bezig) regel = `${b.vast}. Tot dan blijft alles zoals het is.`;
  return { titel, regel, knop, bezig, procent, uit: bezig || !!b.vast };
}

/** Release notes as at most six lines, without their bullets. */
export function notities(nieuw: string | null | undefined): string[] {
  return (nieuw ?? '')
    .split(/\r?\n/)
    .map((r) => r.trim().replace(/^[-*•]/, '').trim())
    .filter((r) => r !== '')
    .slice(0, 6);
}

/** The line of the version check, with whether it is an error (shown in gold). */
export function zoekRegel(b: Bijwerken, nuMs: number): { tekst: string; fout: boolean } {
  if (b.fout) return { tekst: b.fout, fout: true };
  if (b.stand === 'zoekt') return { tekst: 'Even kijken of er een nieuwe versie is.', fout: false };
  if (b.stand === 'bij')
    return {
      tekst: `Je hebt de nieuwste versie.${b.gekeken != null ? ` Laatst gekeken: ${geledenTekst(b.gekeken, nuMs)}.` : ''}`,
      fout: false,
    };
  return { tekst: 'Zindra kijkt zelf af en toe of er een nieuwe versie is, en meldt het hier.', fout: false };
}
