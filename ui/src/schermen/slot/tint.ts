// The hue of a name's letter mark: brand-like hues for the catalogue and the
// browsers, a stable hash for every other name. −1 gives a grey mark.
const TINTEN: Record<string, number> = {
  instagram: 330, tiktok: -1, x: -1, facebook: 221, reddit: 16, snapchat: 54, threads: -1, linkedin: 201,
  pinterest: 352, bluesky: 208, discord: 235, 'whatsapp web': 142, 'telegram web': 200, '9gag': -1,
  youtube: 0, 'youtube shorts': 350, netflix: 357, twitch: 264, 'disney+': 222, 'prime video': 196,
  'hbo max': 256, videoland: 340, 'npo start': 24, kick: 100, dumpert: 118,
  'nu.nl': 210, nos: 5, ad: 358, 'de telegraaf': 212, geenstijl: 8, tweakers: 345, 'hacker news': 24,
  bol: 212, amazon: 34, marktplaats: 30, vinted: 178, zalando: 22, aliexpress: 8, temu: 26, coolblue: 204,
  steam: 212, 'chess.com': 96, lichess: -1, roblox: -1, 'epic games': -1, poki: 196,
  safari: 211, 'google chrome': 48, 'microsoft edge': 190, firefox: 28, arc: 350, brave: 14, 'brave browser': 14,
  opera: 356, vivaldi: 2, 'firefox esr': 28, chromium: 214,
};

export function tint(naam: string): number {
  const sleutel = naam.trim().toLowerCase();
  const vast = TINTEN[sleutel];
  if (vast !== undefined) return vast;
  let h = 0;
  for (const c of sleutel) h = (h * 31 + c.charCodeAt(0)) % 360;
  return h;
}

/** The first letter or digit of a name, upper-cased; "?" when there is none. */
export function merkLetter(naam: string): string {
  const m = /[\p{L}\p{N}]/u.exec(naam);
  return m ? m[0].toLocaleUpperCase('nl') : '?';
}
