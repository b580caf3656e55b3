// Join codes as the user types or pastes them.

/** The characters of a code: no I, O, 0 or 1, which read alike. */
export const ALFABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
export const CODE_LENGTE = 8;

export interface GelezenCode {
  code: string;
  /** A letter or digit outside the alphabet was met. */
  vreemd: boolean;
}

/** Reads typed or pasted text into a code; a pasted join link yields its code. */
export function leesCode(tekst: string): GelezenCode {
  let t = tekst.toUpperCase();
  const link = /KOPPEL\//g;
  let laatste = -1;
  for (let m = link.exec(t); m; m = link.exec(t)) laatste = m.index + 'KOPPEL/'.length;
  if (laatste >= 0) t = t.slice(laatste);
  let code = '';
  let vreemd = false;
  for (const c of t) {
    if (ALFABET.includes(c)) code += c;
    else if (/[A-Z0-9]/.test(c)) vreemd = true;
  }
  return { code: code.slice(0, CODE_LENGTE), vreemd };
}

/** A paste: a whole code replaces the one held, anything else is added to it. */
export function plak(gehouden: string, geplakt: string): GelezenCode {
  const g = leesCode(geplakt);
  if (g.code.length === CODE_LENGTE) return g;
  return { code: (gehouden + g.code).slice(0, CODE_LENGTE), vreemd: g.vreemd };
}

/** The join link a phone's camera reads from the QR code. */
export const koppelLink = (code: string) => `zindra://koppel/${code.replace(/-/g, '')}`;
