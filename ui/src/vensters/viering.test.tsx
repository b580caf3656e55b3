import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest } from '../brug/backend';
import { metMock } from '../schermen/testhulp';
import {
  fonkel, knal, kroon, leeft, lichten, nieuweVonkenStaat, stapVonken, vervaging, type Deeltje,
} from '../tekening/vonkenspel';
import type { Viering as VieringPayload } from '../typen';
import { Viering } from './Viering';
import { slotRegel, tijdlijn, vieringMaten } from './viering';

const v = (p: Partial<VieringPayload>): VieringPayload => ({
  rondesVandaag: 1, doel: 4, verdiendeMinuten: 0, doelGehaald: false, langePauze: false, ...p,
});

describe('celebration timeline', () => {
  it.each([
    [v({ langePauze: true, doelGehaald: true }), 'Vier rondes! Lange pauze: 15 minuten.'],
    [v({ doelGehaald: true, rondesVandaag: 4 }), null],
    [v({ rondesVandaag: 2 }), 'Nog 2 rondes tot je dagdoel'],
    [v({ rondesVandaag: 3 }), 'Nog 1 ronde tot je dagdoel'],
    [v({ rondesVandaag: 5 }), '5 rondes vandaag'],
    [v({ rondesVandaag: 1, doel: 0 }), '1 ronde vandaag'],
  ])('line for %j', (p, regel) => expect(slotRegel(p, 15)).toBe(regel));

  it.each([
    ['plain round with a line', v({}), true, { tegoed: null, doel: null, regel: 790, einde: 2390 }],
    ['credit and a line', v({ verdiendeMinuten: 10 }), true, { tegoed: 890, doel: null, regel: 1540, einde: 3140 }],
    ['credit, goal and a long pause', v({ verdiendeMinuten: 10, doelGehaald: true, langePauze: true }), true, { tegoed: 890, doel: 1640, regel: 2290, einde: 4490 }],
    ['schedule goal without a line', v({ doelGehaald: true }), false, { tegoed: null, doel: 890, regel: null, einde: 3390 }],
    ['schedule goal with the long-pause line', v({ doelGehaald: true, langePauze: true }), true, { tegoed: null, doel: 890, einde: 3740 }],
  ])('%s', (_, p, regel, verwacht) => expect(tijdlijn(p, regel)).toMatchObject({ ronde: 140, ...verwacht }));

  it.each([
    [1100, 720, 274, 142],
    [300, 200, 190, 99],
    [2400, 1600, 320, 166],
    [400, 900, 190, 99], // a narrow window measures by its width × 1.25
  ])('a %i × %i window', (b, h, zijde, hoogte) => expect(vieringMaten(b, h)).toEqual({ zijde, hoogte }));
});

/** Draws that walk through [0, 1) without repeating too soon. */
const kansReeks = () => {
  let x = 7;
  return () => {
    x = (x * 16807) % 2147483647;
    return (x - 1) / 2147483646;
  };
};

describe('Vonkenspel simulation', () => {
  const deeltje = (d: Partial<Deeltje>): Deeltje => ({
    soort: 'sintel', x: 100, y: 100, vx: 0, vy: 0, rem: 0, val: 0, wieg: 0, straal: 1, leven: 2, oud: 0, tint: 0, fase: 0, ...d,
  });

  it('moves with drag and fall, waits while its age is negative and drops what leaves or dies', () => {
    const s = nieuweVonkenStaat(400, 300);
    s.deeltjes.push(
      deeltje({ vx: 100, vy: 0, rem: Math.log(2), val: 10 }),
      deeltje({ oud: -0.5, vx: 100 }),
      deeltje({ y: 370, vy: 300 }), // soon more than 80 px below the canvas
      deeltje({ oud: 1.95 }), // outlives its life
    );
    stapVonken(s, 1 / 30);
    stapVonken(s, 1 / 30);
    expect(s.deeltjes).toHaveLength(3);
    const [bewogen, wacht] = [s.deeltjes.find((d) => d.rem > 0)!, s.deeltjes.find((d) => d.vx === 100 && d.rem === 0 && d.y === 100)!];
    expect(bewogen.vx).toBeCloseTo(100 * 2 ** (-2 / 30));
    expect(bewogen.vy).toBeGreaterThan(0);
    expect(wacht.x).toBe(100);
    expect(wacht.oud).toBeCloseTo(-0.5 + 2 / 30);
    for (let i = 0; i < 4; i++) stapVonken(s, 1 / 30);
    expect(s.deeltjes.find((d) => d.y > 380)).toBeUndefined();
  });

  it('emits rate × time embers from the stream and stops when nothing is left', () => {
    const s = nieuweVonkenStaat(400, 300);
    s.stroom = { x: 200, y: 200, breedte: 100, tempo: 20, rest: 0 };
    for (let i = 0; i < 30; i++) stapVonken(s, 1 / 30, kansReeks());
    expect(s.deeltjes.length).toBeGreaterThanOrEqual(19);
    expect(s.deeltjes.length).toBeLessThanOrEqual(20);
    s.stroom.tempo = 0;
    for (let i = 0; i < 200; i++) stapVonken(s, 1 / 30);
    expect(leeft(s)).toBe(false);
  });

  it('emitters make their counts, starting behind by the time since the last frame', () => {
    const s = nieuweVonkenStaat(400, 300);
    const kans = kansReeks();
    knal(s, 200, 150, { aantal: 110, bereik: 300 }, kans, 0.01);
    expect(s.deeltjes).toHaveLength(110);
    expect(s.deeltjes.every((d) => d.oud <= -0.01 && d.oud >= -0.06)).toBe(true);
    expect(new Set(s.deeltjes.map((d) => d.soort))).toEqual(new Set(['vonk', 'sintel']));
    kroon(s, 200, 150, 100, kans);
    expect(s.golven.map((g) => g.bereik)).toEqual([190, 320]);
    fonkel(s, 200, 150, 120, kans);
    lichten(s, 200, 150, 9, true, kans);
    expect(s.deeltjes).toHaveLength(110 + 90 + 14 + 9);
    const fonkels = s.deeltjes.slice(200, 214);
    expect(fonkels.every((d, i) => (i % 2 === 0 ? d.x < 140 : d.x > 260))).toBe(true);
    expect(s.deeltjes.slice(214).every((d) => d.soort === 'licht' && d.tint === 0)).toBe(true);
  });

  it.each([
    [0, 0],
    [0.03, 0.5],
    [0.06, 1],
    [1, 0],
  ])('fade at %f is %f', (n, f) => expect(vervaging(n)).toBeCloseTo(f));
});

describe('Viering', { timeout: 15_000 }, () => {
  beforeEach(() => vi.useFakeTimers({ now: new Date(2026, 2, 11, 10, 0).getTime() }));
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    zetBackendVoorTest(null);
  });

  const beweging = (minder: boolean) =>
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: minder && q.includes('reduce'), addEventListener() {}, removeEventListener() {} }));

  it('ignores a request to leave in the first 450 ms, then fades out and closes', async () => {
    beweging(false);
    const sluit = vi.fn();
    const { container } = await metMock('scenario=rust', <Viering viering={v({ verdiendeMinuten: 10 })} sluit={sluit} />);
    const wortel = container.querySelector('.viering') ?? document.querySelector('.viering')!;
    expect(wortel.querySelector('canvas.vr-vonken')).not.toBeNull();
    fireEvent.click(wortel);
    expect(wortel.className).not.toContain('weg');
    await act(async () => vi.advanceTimersByTime(500));
    expect(screen.getByText('+1 ronde').className).toContain('aan');
    expect(screen.getByText('+10 min scroll-tegoed').className).not.toContain('aan');
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(wortel.className).toContain('weg');
    expect(sluit).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(340));
    expect(sluit).toHaveBeenCalledTimes(1);
  });

  it('under reduced motion draws no sparks, closes at once and ends by itself', async () => {
    beweging(true);
    const sluit = vi.fn();
    await metMock('scenario=rust', <Viering viering={v({ rondesVandaag: 4, doelGehaald: true })} sluit={sluit} />);
    expect(document.querySelector('canvas.vr-vonken')).toBeNull();
    expect(screen.getByRole('dialog').getAttribute('aria-modal')).toBe('true');
    expect(document.activeElement?.textContent).toBe('Verder');
    await act(async () => vi.advanceTimersByTime(900));
    expect(screen.getByText('Dagdoel gehaald · 4/4').className).toContain('aan');
    await act(async () => vi.advanceTimersByTime(3390 - 900));
    expect(sluit).toHaveBeenCalledTimes(1);
  });

  it('keeps the focus and gives it back', async () => {
    beweging(true);
    const knop = document.createElement('button');
    document.body.append(knop);
    knop.focus();
    const sluit = vi.fn();
    const r = await metMock('scenario=rust', <Viering viering={v({})} sluit={sluit} />);
    const tab = new KeyboardEvent('keydown', { key: 'Tab', cancelable: true });
    window.dispatchEvent(tab);
    expect(tab.defaultPrevented).toBe(true);
    r.unmount();
    expect(document.activeElement).toBe(knop);
    knop.remove();
  });
});
