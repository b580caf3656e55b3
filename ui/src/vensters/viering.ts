// The celebration's closing line and timeline, worked out from the payload.
import { minutenTekst } from '../formats';
import type { Viering } from '../typen';

const rondes = (n: number) => (n === 1 ? '1 ronde' : `${n} rondes`);

/** What comes next, or null when the goal was reached with this round. */
export function slotRegel(v: Viering, langePauzeMinuten: number): string | null {
  if (v.langePauze) return `Vier rondes! Lange pauze: ${minutenTekst(langePauzeMinuten)}.`;
  if (v.doelGehaald) return null;
  const nog = v.doel - v.rondesVandaag;
  if (nog > 0) return `Nog ${rondes(nog)} tot je dagdoel`;
  return `${rondes(v.rondesVandaag)} vandaag`;
}

export interface Tijdlijn {
  ronde: number;
  tegoed: number | null;
  doel: number | null;
  laatste: number;
  regel: number | null;
  einde: number;
}

export const RONDE_TEL = 140;

/** The beats in milliseconds after the overlay comes up. */
export function tijdlijn(v: Viering, heeftRegel: boolean): Tijdlijn {
  const tegoed = v.verdiendeMinuten > 0 ? 890 : null;
  const doel = v.doelGehaald ? (tegoed ?? RONDE_TEL) + 750 : null;
  const laatste = doel ?? tegoed ?? RONDE_TEL;
  const regel = heeftRegel ? laatste + 650 : null;
  const einde = laatste + (doel !== null ? 2500 : 1900) + (heeftRegel ? 350 : 0);
  return { ronde: RONDE_TEL, tegoed, doel, laatste, regel, einde };
}

/** Side of the ring and height of the flame for a window of the given size. */
export function vieringMaten(breed: number, hoog: number): { zijde: number; hoogte: number } {
  const e = Math.min(hoog, breed * 1.25);
  const zijde = Math.round(Math.min(320, Math.max(190, e * 0.38)));
  return { zijde, hoogte: Math.round(zijde * 0.52) };
}
