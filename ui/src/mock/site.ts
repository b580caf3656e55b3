// Site rules from what the user typed, by the program's rules (kern/adres.cpp):
// the host in lower case without "www." or port, the path as typed.

// The white space the program trims and refuses inside an address.
const WIT = /[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]/;
const WIT_BEGIN = new RegExp(`^${WIT.source}+`);
const WIT_EIND = new RegExp(`${WIT.source}+$`);

const klein = (s: string) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());

// Escapes of unreserved characters are decoded, others stay; runs of "/" become one.
function pad(ruw: string): string {
  const ontsnapt = ruw.replace(/%([0-9A-Fa-f]{2})/g, (heel, hex: string) => {
    const c = String.fromCharCode(parseInt(hex, 16));
    return /[A-Za-z0-9\-._~]/.test(c) ? c : heel;
  });
  return `/${ontsnapt}`.replace(/\/{2,}/g, '/');
}

export function normaliseerAdres(tekst: string): { host: string; pad: string } | null {
  let s = tekst.replace(WIT_BEGIN, '').replace(WIT_EIND, '');
  if (s === '' || WIT.test(s)) return null;

  let metSchema = false;
  const p = s.indexOf('://');
  if (p > 0 && /^[A-Za-z0-9+\-.]+$/.test(s.slice(0, p))) {
    if (!['http', 'https'].includes(klein(s.slice(0, p)))) return null;
    s = s.slice(p + 3);
    metSchema = true;
  }

  const eind = s.search(/[/?#]/);
  const autoriteit = eind < 0 ? s : s.slice(0, eind);
  // Without a scheme a colon can only be a port: "about:blank" and dotless names with a port are no sites.
  if (!metSchema) {
    const dp = autoriteit.lastIndexOf(':');
    if (dp >= 0 && (!autoriteit.slice(0, dp).includes('.') || !/^[0-9]+$/.test(autoriteit.slice(dp + 1)))) return null;
  }

  let host = autoriteit.slice(autoriteit.lastIndexOf('@') + 1);
  if (host.includes(':')) host = host.slice(0, host.indexOf(':'));
  host = klein(host.replace(/\.+$/, ''));
  if (host.startsWith('www.')) {
    host = host.slice(4);
    if (host === '') return null;
  }
  if (host === '' || host.startsWith('.') || !host.includes('.')) return null;
  if (![...host].every((c) => c.charCodeAt(0) >= 0x80 || /[a-z0-9\-.]/.test(c))) return null;

  const rest = eind < 0 ? '' : s.slice(eind);
  const q = rest.search(/[?#]/);
  return { host, pad: pad(q < 0 ? rest : rest.slice(0, q)) };
}

/** The site rule for a typed address; null when it is no website. */
export function siteUitInvoer(invoer: string): string | null {
  const a = normaliseerAdres(invoer);
  return a ? a.host + a.pad.replace(/\/+$/, '') : null;
}
