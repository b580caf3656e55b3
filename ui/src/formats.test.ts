import { describe, expect, it } from 'vitest';
import { aftelTekst, codeTekst, duurTekst, geledenTekst, minuutTekst, momentTekst, nieuweVersie } from './formats';
import type { Bijwerken } from './typen';

// Tests run in Europe/Amsterdam (vite.config.ts); local dates below are built with new Date(y, m, d, ...).
const lokaal = (...d: [number, number, number, number?, number?]) => new Date(d[0], d[1] - 1, d[2], d[3] ?? 0, d[4] ?? 0).getTime();
const MIN = 60_000;
const UUR = 60 * MIN;

describe('aftelTekst', () => {
  it.each([
    [59_200, '1:00'],
    [-5_000, '0:00'],
    [3_600_000, '1:00:00'],
    [61_000, '1:01'],
    [25 * MIN, '25:00'],
    [10 * UUR + 5 * MIN + 9_000, '10:05:09'],
    [1, '0:01'],
  ])('%i ms left gives %s', (over, tekst) => {
    expect(aftelTekst(1_000_000 + over, 1_000_000)).toBe(tekst);
  });
});

describe('duurTekst', () => {
  it.each([
    [0, '0 min'],
    [59, '59 min'],
    [60, '1 u'],
    [135, '2 u 15 m'],
    [1440, '24 u'],
  ])('%i minutes gives %s', (n, tekst) => expect(duurTekst(n)).toBe(tekst));
});

describe('minuutTekst', () => {
  it.each([
    [0, '00:00'],
    [615, '10:15'],
    [1440, '00:00'],
    [1439, '23:59'],
    [1290, '21:30'],
  ])('minute %i gives %s', (m, tekst) => expect(minuutTekst(m)).toBe(tekst));
});

describe('geledenTekst', () => {
  const nu = lokaal(2026, 3, 10, 12, 0);
  it.each([
    [-5 * MIN, 'zojuist'],
    [59_999, 'zojuist'],
    [MIN, '1 min geleden'],
    [59 * MIN, '59 min geleden'],
    [60 * MIN, '1 u geleden'],
    [23 * UUR + 59 * MIN, '23 u geleden'],
    [24 * UUR, 'gisteren'],
    [47 * UUR, 'gisteren'],
    [48 * UUR, '2 dagen geleden'],
    [26 * 24 * UUR, '26 dagen geleden'],
  ])('%i ms ago gives %s', (geleden, tekst) => expect(geledenTekst(nu - geleden, nu)).toBe(tekst));
});

describe('momentTekst', () => {
  const nu = lokaal(2026, 3, 11, 22, 15); // a Wednesday evening
  it.each([
    [lokaal(2026, 3, 11, 23, 5), '23:05'],
    [lokaal(2026, 3, 11, 0, 0), '00:00'],
    [lokaal(2026, 3, 12, 9, 5), 'morgen 09:05'],
    [lokaal(2026, 3, 13, 9, 30), 'vr 09:30'],
    [lokaal(2026, 3, 15, 12, 0), 'zo 12:00'],
    [lokaal(2026, 3, 10, 8, 0), 'di 08:00'],
  ])('%i gives %s', (t, tekst) => expect(momentTekst(t, nu)).toBe(tekst));

  it('counts the next calendar day as tomorrow across a daylight-saving change', () => {
    // 29 March 2026 has 23 hours in Amsterdam: 00:30 on the 30th is less than 24 h after 00:30 on the 29th.
    expect(momentTekst(lokaal(2026, 3, 30, 0, 30), lokaal(2026, 3, 29, 0, 30))).toBe('morgen 00:30');
    expect(momentTekst(lokaal(2026, 3, 30, 23, 30), lokaal(2026, 3, 29, 0, 30))).toBe('morgen 23:30');
  });
});

describe('codeTekst', () => {
  it.each([
    ['R4TW8HJC', 'R4TW-8HJC'],
    ['R4TW8HJ', 'R4TW8HJ'],
    ['R4TW8HJCX', 'R4TW8HJCX'],
    ['', ''],
  ])('%s gives %s', (code, tekst) => expect(codeTekst(code)).toBe(tekst));
});

describe('nieuweVersie', () => {
  const basis: Bijwerken = {
    kan: true, zelf: true, pagina: '', stand: 'beschikbaar', versie: '1.1.0', nieuw: '', procent: null,
    fout: null, gekeken: null, vast: null,
  };
  it.each([
    [{}, '1.1.0'],
    [{ stand: 'ophalen' }, '1.1.0'],
    [{ stand: 'klaar' }, '1.1.0'],
    [{ stand: 'installeren' }, '1.1.0'],
    [{ stand: 'bij' }, undefined],
    [{ stand: 'zoekt' }, undefined],
    [{ kan: false }, undefined],
    [{ versie: null }, undefined],
  ] as [Partial<Bijwerken>, string | undefined][])('%j gives %s', (anders, versie) => {
    expect(nieuweVersie({ ...basis, ...anders })).toBe(versie);
  });
});
