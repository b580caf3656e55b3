import { describe, expect, it } from 'vitest';
import { controleTekst, dagenTekst, leesTijd, lengte, nieuweId, nieuwTijdvak, telt, wisselDag } from './tijdvakken';

const vak = (startMinuut: number, eindMinuut: number, dagen = [1, 2, 3, 4, 5, 6, 7]) => ({ dagen, startMinuut, eindMinuut });

describe('opening windows', () => {
  it.each([
    [vak(1380, 60), true, 120, '2 u open, loopt door tot 01:00 de volgende dag'],
    [vak(720, 730), false, 10, 'Minimaal 15 minuten open.'],
    [vak(720, 735), true, 15, '15 min open'],
    [vak(1430, 5), true, 15, '15 min open, loopt door tot 00:05 de volgende dag'],
    [vak(600, 600), false, 1440, 'Begin en eind zijn gelijk.'],
    [vak(540, 1020, []), false, 480, 'Kies minstens één dag.'],
    [vak(540, 635), true, 95, '1 u 35 m open'],
  ])('%j counts %s, lasts %i minutes: "%s"', (v, geldig, n, tekst) => {
    expect(telt(v)).toBe(geldig);
    expect(lengte(v.startMinuut, v.eindMinuut)).toBe(n);
    expect(controleTekst(v)).toBe(tekst);
  });

  it.each([
    [[1, 2, 3, 4, 5, 6, 7], 'Elke dag'],
    [[6, 2, 4, 3, 5], 'Ma–vr'],
    [[7, 1], 'Weekend'],
    [[1, 2, 4], 'Ma, wo, zo'],
    [[7], 'Za'],
    [[], 'Geen dagen'],
  ])('days %j read "%s"', (dagen, tekst) => expect(dagenTekst(dagen)).toBe(tekst));

  it.each([
    ['07:50', 470], ['7:05', 425], ['00:00', 0], ['23:59', 1439], ['12:30:15', 750],
    ['24:00', null], ['12:60', null], ['', null], ['1230', null], ['12:3', null], [' 12:30', null],
  ])('"%s" reads as %s', (tekst, m) => expect(leesTijd(tekst)).toBe(m));

  it('toggles a day and keeps the list sorted', () => {
    expect(wisselDag([2, 6], 4)).toEqual([2, 4, 6]);
    expect(wisselDag([2, 4, 6], 4)).toEqual([2, 6]);
  });

  it('new windows start at 12:00, then at 16:00, and again at 16:00', () => {
    const een = nieuwTijdvak([], 'a');
    const twee = nieuwTijdvak([een], 'b');
    const drie = nieuwTijdvak([een, twee], 'c');
    expect([een, twee, drie].map((v) => [v.startMinuut, v.eindMinuut])).toEqual([[720, 735], [960, 975], [960, 975]]);
    expect(een.dagen).toEqual([1, 2, 3, 4, 5, 6, 7]);
  });

  it('makes version-4 identifiers, also without randomUUID', () => {
    const vorm = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    expect(nieuweId()).toMatch(vorm);
    // An own property hides the prototype's function; deleting it brings that back.
    Object.defineProperty(crypto, 'randomUUID', { value: undefined, configurable: true });
    try {
      expect(nieuweId()).toMatch(vorm);
      expect(nieuweId()).not.toBe(nieuweId());
    } finally {
      delete (crypto as { randomUUID?: unknown }).randomUUID;
    }
  });
});
