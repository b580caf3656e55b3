import { describe, expect, it } from 'vitest';
import type { DagStats } from '../../typen';
import {
  dagNummer, datumTekst, groteMinuten, langeDatum, LEGE_DAG, maakDagboek, niveau, periode, plaatsLabels, schaal, somOver, staafBreedte,
  trend, vanNummer, warmte, warmteMaat,
} from './dagboek';

const dag = (d: Partial<DagStats>): DagStats => ({ ...LEGE_DAG, ...d });
/** The key of the day `terug` days before `vandaag`. */
const sleutel = (vandaag: string, terug: number) => new Date((dagNummer(vandaag)! - terug) * 86_400_000).toISOString().slice(0, 10);
const rondes = (r: number) => dag({ rounds: r, focusMinutes: 25 * r });

describe('day numbers and texts', () => {
  it.each([
    ['1970-01-01', 0],
    ['2026-03-02', 20514],
    ['2024-02-29', 19782],
    ['2026-02-30', null],
    ['2026-3-02', null],
    ['20260302', null],
    ['', null],
  ])('%s is day %s', (k, n) => expect(dagNummer(k)).toBe(n));

  it('reads back weekdays and writes dates against a reference', () => {
    const n = dagNummer('2026-03-02')!;
    expect(vanNummer(n)).toEqual({ jaar: 2026, maand: 2, dag: 2, weekdag: 1 });
    expect(langeDatum(n, n)).toBe('ma 2 maart');
    expect(datumTekst(dagNummer('2025-12-31')!, n)).toBe('31 december 2025');
    expect(datumTekst(n)).toBe('2 maart');
  });

  it.each([
    [45, '45 min'],
    [5999, '99 u 59 m'],
    [6000, '100 u'],
    [6029, '100 u'],
    [6031, '101 u'],
  ])('a large count of %i minutes reads %s', (m, t) => expect(groteMinuten(m)).toBe(t));
});

describe('day book and sums', () => {
  it('the first day is the earliest with anything on record, and days after today do not count', () => {
    const boek = maakDagboek(
      {
        '2026-03-01': dag({ focusMinutes: 10 }), // minutes alone are no activity
        '2026-03-02': dag({ aborted: 1 }),
        '2026-03-04': rondes(2),
        '2026-03-09': rondes(9),
        'onzin': rondes(5),
      },
      '2026-03-05',
      0,
    );
    expect(boek.F).toBe(dagNummer('2026-03-02'));
    const s = somOver(boek, boek.T - 30, boek.T, 2);
    expect(s).toMatchObject({ dagen: 4, rondes: 2, gedoofd: 1, focus: 50, actief: 1, doelDagen: 1 });
  });

  it('only aborted rounds on record start the period chart from that day', () => {
    const boek = maakDagboek({ '2026-03-03': dag({ aborted: 2 }) }, '2026-03-05', 0);
    const p = periode(boek, 'alles', 4);
    expect(p.S).toBe(7); // at least a week
    expect(p.som).toMatchObject({ dagen: 3, gedoofd: 2 });
  });

  it('without a view-model day the page clock gives today', () => {
    expect(maakDagboek({}, '', 3 * 86_400_000 + 5).T).toBe(3);
  });
});

describe('period chart', () => {
  const T = '2026-03-05'; // a Thursday

  it('"Alles" over 100 days gives weekly bars with averages per counted day', () => {
    const boek = maakDagboek({ [sleutel(T, 99)]: rondes(2), [sleutel(T, 0)]: rondes(4) }, T, 0);
    const p = periode(boek, 'alles', 3);
    expect(p.korrel).toBe('week');
    expect(p.S).toBe(100);
    const laatste = p.staven.at(-1)!;
    expect(laatste.label).toBe('deze week');
    expect(laatste.van).toBe(dagNummer('2026-03-02')); // Monday to today
    expect(laatste.som.dagen).toBe(4);
    expect(laatste.waarde).toBe(25); // 100 minutes over four days
    expect(laatste.gehaald).toBe(false); // one round a day against a goal of 3
    const eerste = p.staven[0];
    expect(eerste.van).toBe(boek.F);
    expect(eerste.tot - eerste.van).toBe(6 - ((vanNummer(eerste.van).weekdag + 6) % 7));
    expect(eerste.titel).toMatch(/^Week van \d+ \w+( 2025)?$/);
  });

  it('"Alles" over 700 days gives monthly bars, January labelled with its year', () => {
    const boek = maakDagboek({ [sleutel(T, 699)]: rondes(1), [sleutel(T, 3)]: rondes(1) }, T, 0);
    const p = periode(boek, 'alles', 4);
    expect(p.korrel).toBe('maand');
    const labels = p.staven.map((s) => s.label);
    expect(labels).toContain('2025');
    expect(labels).toContain('2026');
    expect(labels).not.toContain('jan');
    expect(labels.at(-1)).toBe('deze maand');
    expect(p.staven.find((s) => s.label === '2026')?.titel).toBe('Januari 2026');
  });

  it('a period whose first activity lies inside it has no trend; one with history before it has', () => {
    const binnen = maakDagboek({ [sleutel(T, 10)]: rondes(2) }, T, 0);
    expect(trend(periode(binnen, 30, 4), 30)).toBeNull();
    const ervoor = maakDagboek({ [sleutel(T, 40)]: rondes(2), [sleutel(T, 10)]: rondes(4) }, T, 0);
    expect(trend(periode(ervoor, 30, 4), 30)).toEqual({ richting: 'op', tekst: '50 min meer focus dan de 30 dagen ervoor' });
    const minder = maakDagboek({ [sleutel(T, 10)]: rondes(1), [sleutel(T, 90)]: rondes(4) }, T, 0);
    expect(trend(periode(minder, 84, 4), 84)?.tekst).toBe('1 u 15 m minder focus dan de 12 weken ervoor');
    const gelijk = maakDagboek({ [sleutel(T, 10)]: rondes(1), [sleutel(T, 3)]: rondes(1) }, T, 0);
    expect(trend(periode(gelijk, 7, 4), 7)?.tekst).toBe('Evenveel focus als de 7 dagen ervoor');
  });

  it('labels days: weekdays for a week, Mondays for a month, every other Monday for twelve weeks', () => {
    const boek = maakDagboek({ [sleutel(T, 200)]: rondes(1) }, T, 0);
    expect(periode(boek, 7, 4).staven.map((s) => s.label)).toEqual(['vr 27', 'za 28', 'zo 1', 'ma 2', 'di 3', 'wo 4', 'vandaag']);
    expect(periode(boek, 30, 4).staven.map((s) => s.label).filter(Boolean)).toEqual(['9 feb', '16 feb', '23 feb', '2 mrt', 'vandaag']);
    const twaalf = periode(boek, 84, 4).staven.map((s) => s.label).filter(Boolean);
    expect(twaalf.at(-2)).toBe('2 mrt'); // the Monday of this week counts
    expect(twaalf).not.toContain('23 feb');
    expect(twaalf).toContain('16 feb');
  });

  it('a goal of 12 rounds of 25 minutes puts the top at 360 in steps of 120', () => {
    expect(schaal(280, 12 * 25)).toEqual({ stap: 120, top: 360 });
  });

  it.each([
    [0, 0, 5, 5],
    [40, 0, 10, 50],
    [100, 25, 30, 120],
    [4000, 0, 840, 4200],
  ])('largest %i and goal %i give step %i and top %i', (m, d, stap, top) => expect(schaal(m, d)).toEqual({ stap, top }));

  it('bar widths and labels that would overlap', () => {
    expect(staafBreedte(700, 7)).toBe(52);
    expect(staafBreedte(70, 30)).toBe(2);
    expect(staafBreedte(600, 30)).toBeCloseTo(14);
    // From the right: "vandaag" is placed, "9 mrt" would overlap it, "2 mrt" fits again.
    expect(plaatsLabels(['2 mrt', null, '9 mrt', 'vandaag'], (i) => i * 30)).toEqual([true, false, false, true]);
  });
});

describe('heat map', () => {
  it.each([
    [600, 15, 38],
    [1030, 19, 53],
    [100, 15, 5],
    [40, 15, 4],
  ])('%i px wide: pitch %i, %i weeks', (b, P, K) => expect(warmteMaat(b)).toEqual({ P, K }));

  it.each([
    [0, 4, 0],
    [1, 4, 1],
    [3, 4, 2],
    [4, 4, 3],
    [5, 4, 3],
    [6, 4, 4],
    [1, 0, 3], // a goal of 0 counts as 1
  ])('%i rounds against a goal of %i give level %i', (r, g, n) => expect(niveau(r, g)).toBe(n));

  it('cells, connectors, dimmed days and month labels', () => {
    const T = '2026-03-05'; // a Thursday
    const boek = maakDagboek(
      { [sleutel(T, 4)]: rondes(2), [sleutel(T, 3)]: rondes(1), [sleutel(T, 1)]: rondes(4), [sleutel(T, 0)]: rondes(1) },
      T,
      0,
    );
    const w = warmte(boek, 5, 4);
    expect(w.begin).toBe(dagNummer('2026-02-02'));
    expect(w.cellen).toHaveLength(35);
    const cel = (k: string) => w.cellen.find((c) => c.n === dagNummer(k))!;
    // Sunday, the first active day; Monday follows on, so Sunday joins it below.
    expect(cel('2026-03-01')).toMatchObject({ rij: 6, niveau: 2, door: true, buiten: false, vast: false });
    expect(cel('2026-03-02')).toMatchObject({ rij: 0, vast: true });
    expect(cel('2026-02-28').buiten).toBe(true);
    expect(cel('2026-03-06')).toMatchObject({ toekomst: true, niveau: 0, buiten: true });
    expect(cel('2026-03-04')).toMatchObject({ niveau: 3, vast: false });
    expect(cel('2026-03-05')).toMatchObject({ vast: true });
    expect(w.gefocust).toBe(4);
    // Weeks end 8, 15, 22 Feb, 1 and 8 Mar: "feb" then "mrt" three weeks on.
    expect(w.maanden).toEqual(['feb', null, null, 'mrt', null]);
  });

  it('the first month label goes when the second follows within three weeks', () => {
    // Weeks end 22 Feb, 1, 8 Mar ...: "feb" then "mrt" one week on.
    const w = warmte(maakDagboek({}, '2026-03-19', 0), 5, 4);
    expect(w.maanden).toEqual([null, 'mrt', null, null, null]);
  });
});
