import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { QrCode } from './QrCode';
import { KOPPEL_LINK, qrVersie, qrVorm } from './qr';
import { ringDelen, ringMotor, ringStap } from './ring';
import { mengNaar, vlamKleuren, vlamMenging, vlamMotor, type VlamToon } from './vlam';

/** A canvas whose 2D context only counts the calls it gets (and keeps their arguments). */
function nepCanvas(metLagen = false) {
  const calls: string[] = [];
  const args: unknown[][] = [];
  const verloop = { addColorStop: () => {} };
  const ctx = new Proxy({} as Record<string, unknown>, {
    get(doel, naam: string) {
      if (naam in doel) return doel[naam];
      if (naam.startsWith('create')) return () => verloop;
      return (...a: unknown[]) => {
        calls.push(naam);
        args.push(a);
      };
    },
    set(doel, naam: string, w) {
      doel[naam] = w;
      return true;
    },
  });
  const lagen: string[][] = [];
  const ownerDocument = metLagen
    ? {
        createElement: () => {
          const laag = nepCanvas();
          lagen.push(laag.calls);
          return laag.canvas;
        },
      }
    : undefined;
  const canvas = { width: 0, height: 0, style: {} as Record<string, string>, getContext: () => ctx, ownerDocument };
  return { canvas: canvas as unknown as HTMLCanvasElement, calls, args, lagen };
}

let frames: FrameRequestCallback[];
let minder: boolean;
let klok: number;
beforeEach(() => {
  frames = [];
  minder = false;
  klok = 0;
  vi.useFakeTimers();
  vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
  vi.stubGlobal('cancelAnimationFrame', () => {});
  vi.stubGlobal('matchMedia', (q: string) => ({ matches: minder && q.includes('reduce'), addEventListener() {}, removeEventListener() {} }));
  vi.stubGlobal('devicePixelRatio', 5);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** Lets the clock run to `ms` (timers included), then gives the display's refresh at `ms`. */
const draaiFrames = (ms: number) => {
  vi.advanceTimersByTime(ms - klok);
  klok = ms;
  const nu = frames.splice(0);
  nu.forEach((f) => f(ms));
  return nu.length;
};

describe('flame blending', () => {
  const start = (): VlamToon => ({ ...structuredClone(vlamKleuren.atHearth), k: 0.76 });

  it('blends towards burning over about half a second, and jumps under reduced motion', () => {
    const toon = start();
    for (let i = 0; i < 15; i++) mengNaar(toon, { fase: 'burning', schaal: 1 }, vlamMenging(1 / 30, false, false));
    // After 0.5 s with time constant 0.18 s, 1 - e^(-0.5/0.18) ≈ 94 % of the way.
    expect((toon.k - 0.76) / (1 - 0.76)).toBeCloseTo(1 - Math.exp(-0.5 / 0.18), 2);
    expect(toon.onder[1]).toBeGreaterThan(vlamKleuren.burning.onder[1]);
    const rustig = start();
    mengNaar(rustig, { fase: 'burning', schaal: 1 }, vlamMenging(1 / 30, false, true));
    expect(rustig.k).toBe(1);
    expect(rustig.boven).toEqual(vlamKleuren.burning.boven);
  });

  it('multiplies the base size by the scale', () => {
    const a = start();
    const b = start();
    mengNaar(a, { fase: 'atHearth', schaal: 1 }, 1);
    mengNaar(b, { fase: 'burning', schaal: 0.76 }, 1);
    expect(a.k).toBeCloseTo(b.k, 10);
  });

  it('under reduced motion draws once on creation and on each change, without a loop', () => {
    minder = true;
    const { canvas, calls } = nepCanvas();
    const m = vlamMotor(canvas, 100);
    expect(canvas.width).toBe(Math.round(170 * 3)); // the backing store stops at three times the CSS size
    expect(frames).toHaveLength(0);
    const eerste = calls.filter((c) => c === 'clearRect').length;
    m.zet({ fase: 'burning', schaal: 1 });
    expect(calls.filter((c) => c === 'clearRect').length).toBe(eerste + 1);
    expect(frames).toHaveLength(0);
    expect(calls).not.toContain('arc'); // no sparks without motion
  });
});

describe('flame frames', () => {
  it.each([
    ['atHearth', 12],
    ['burning', 30],
  ] as const)('%s draws about %i frames a second and asks the display for little more', (fase, perSeconde) => {
    const { canvas, calls } = nepCanvas();
    const m = vlamMotor(canvas, 100);
    m.zet({ fase, schaal: 1 });
    let gevraagd = 0;
    for (let t = 0; t <= 2000; t += 1000 / 60) gevraagd += draaiFrames(t);
    const getekend = calls.filter((c) => c === 'clearRect').length;
    expect(getekend).toBeGreaterThanOrEqual(2 * perSeconde - 2);
    expect(getekend).toBeLessThanOrEqual(2 * perSeconde + 1);
    // Not a request on every one of the 120 refreshes.
    expect(gevraagd).toBeLessThanOrEqual(getekend + 4);
    m.stop();
    draaiFrames(3000);
    expect(calls.filter((c) => c === 'clearRect').length).toBe(getekend);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('flame at rest', () => {
  it.each(['atHearth', 'burning'] as const)(
    '%s: the flicker dies down, then no frames until woken, a new target or the page shown again',
    (fase) => {
      let stand: DocumentVisibilityState = 'visible';
      const zicht = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => stand);
      const { canvas, calls } = nepCanvas();
      const m = vlamMotor(canvas, 100);
      m.zet({ fase, schaal: 1 });
      let t = 0;
      const loop = (tot: number) => {
        let gevraagd = 0;
        for (; t <= tot; t += 1000 / 60) gevraagd += draaiFrames(t);
        return gevraagd;
      };
      const getekend = () => calls.filter((c) => c === 'clearRect').length;
      loop(2000);
      m.rust(true);
      loop(3000); // half a second of dying down, then still
      const stil = getekend();
      expect(loop(10_000)).toBe(0);
      expect(getekend()).toBe(stil);
      expect(vi.getTimerCount()).toBe(0);

      // A new target blends in, then stands still again.
      m.zet({ fase: fase === 'burning' ? 'atHearth' : 'burning', schaal: 1.2 });
      loop(13_000);
      const gemengd = getekend();
      expect(gemengd).toBeGreaterThan(stil);
      expect(loop(15_000)).toBe(0);

      // Hidden and shown again at rest: one frame, and still.
      stand = 'hidden';
      document.dispatchEvent(new Event('visibilitychange'));
      stand = 'visible';
      document.dispatchEvent(new Event('visibilitychange'));
      loop(16_000);
      expect(getekend()).toBe(gemengd + 1);
      expect(vi.getTimerCount()).toBe(0);

      // Woken, it flickers at its own rate again.
      m.rust(false);
      loop(18_000);
      expect(getekend() - gemengd - 1).toBeGreaterThanOrEqual(2 * 12 - 2);
      m.stop();
      zicht.mockRestore();
    },
  );

  it('still, the flame has the shape of its flicker at rest, and sparks fade instead of vanishing', () => {
    const { canvas, calls, args } = nepCanvas();
    const m = vlamMotor(canvas, 100);
    m.zet({ fase: 'burning', schaal: 1 });
    let t = 0;
    for (; t <= 1000; t += 1000 / 60) draaiFrames(t);
    m.rust(true);
    const bogen: number[] = [];
    for (; t <= 3000; t += 1000 / 60) {
      const voor = calls.length;
      draaiFrames(t);
      if (calls.length > voor) bogen.push(calls.slice(voor).filter((c) => c === 'arc').length);
    }
    // The sparks are drawn while the flicker dies down, then no more.
    expect(bogen[0]).toBeGreaterThan(0);
    expect(bogen[bogen.length - 1]).toBe(0);
    // The last frame's outer tongue: its tip stands where a flame without motion puts it.
    const tip = (c: string[], a: unknown[][]) => a[c.indexOf('moveTo', c.lastIndexOf('clearRect'))] as number[];
    minder = true;
    const zonder = nepCanvas();
    vlamMotor(zonder.canvas, 100).zet({ fase: 'burning', schaal: 1 });
    const [x, y] = tip(calls, args);
    const [x0, y0] = tip(zonder.calls, zonder.args);
    expect(x).toBeCloseTo(x0, 1);
    expect(y).toBeCloseTo(y0, 1);
    m.stop();
  });
});

describe('flame layers', () => {
  const gewist = (calls: string[], args: unknown[][]) =>
    calls.flatMap((c, i) => (c === 'clearRect' ? [(args[i][2] as number) * (args[i][3] as number)] : []));

  it('redraws the whole canvas only when the glow has moved a step, elsewhere only where the flame moves', () => {
    vi.stubGlobal('devicePixelRatio', 1);
    const { canvas, calls, args, lagen } = nepCanvas(true);
    const m = vlamMotor(canvas, 100);
    m.zet({ fase: 'atHearth', schaal: 1 });
    for (let t = 0; t <= 3000; t += 1000 / 60) draaiFrames(t);
    const vlakken = gewist(calls, args);
    const heel = canvas.width * canvas.height;
    const heleFrames = vlakken.filter((a) => a === heel).length;
    expect(vlakken.length).toBeGreaterThanOrEqual(34);
    // The glow pulses in a few steps a second; the other frames touch under half the canvas.
    expect(heleFrames).toBeGreaterThanOrEqual(1);
    expect(heleFrames).toBeLessThanOrEqual(vlakken.length / 2);
    for (const a of vlakken) if (a !== heel) expect(a).toBeLessThan(heel / 2);
    // The inner tongue's soft edge is a layer, not a blur on every frame.
    expect(lagen.length).toBe(2);
    m.stop();
  });

  it('asks for no frames while the page is hidden and goes on when it is shown', () => {
    let stand: DocumentVisibilityState = 'visible';
    const zicht = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => stand);
    const { canvas, calls } = nepCanvas();
    const m = vlamMotor(canvas, 100);
    draaiFrames(100);
    stand = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    const voor = calls.filter((c) => c === 'clearRect').length;
    let gevraagd = 0;
    for (let t = 200; t <= 2000; t += 100) gevraagd += draaiFrames(t);
    expect(gevraagd).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    stand = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    draaiFrames(2100);
    expect(calls.filter((c) => c === 'clearRect').length).toBe(voor + 1);
    m.stop();
    zicht.mockRestore();
  });
});

describe('ring', () => {
  it.each([
    [1, true, { boog: true, kop: false }],
    [0.999, true, { boog: true, kop: false }],
    [0.5, true, { boog: true, kop: true }],
    [0.5, false, { boog: true, kop: false }],
    [0.0005, true, { boog: false, kop: false }],
    [0, true, { boog: false, kop: false }],
  ])('value %s with head %s draws %j', (v, kop, delen) => expect(ringDelen(v, kop)).toEqual(delen));

  it('eases towards the target and snaps when close', () => {
    expect(ringStap(-1, 0.7, 0.016, true, false)).toBe(0.7);
    expect(ringStap(0.2, 0.7, 0.016, false, true)).toBe(0.7);
    expect(ringStap(0, 1, 0.22, false, false)).toBeCloseTo(1 - Math.exp(-1), 10);
    expect(ringStap(0.9997, 1, 0.016, false, false)).toBe(1);
  });

  it('settles on a number, follows a function, and draws nothing once stopped', () => {
    const { canvas, calls } = nepCanvas();
    const m = ringMotor(canvas, { zijde: 100 });
    m.zet({ voortgang: 0.5, goud: false });
    let t = 0;
    while (draaiFrames((t += 16)) > 0 && t < 10_000);
    expect(t).toBeLessThan(10_000);
    expect(frames).toHaveLength(0); // settled: no more frame requests
    m.zet({ voortgang: () => 0.25, goud: true });
    const voor = calls.length;
    for (let i = 0; i < 10; i++) draaiFrames((t += 16));
    const getekend = calls.filter((c) => c === 'clearRect').length;
    expect(draaiFrames((t += 64))).toBe(1); // keeps following the clock
    expect(calls.length).toBeGreaterThan(voor);
    m.stop();
    const gestopt = calls.filter((c) => c === 'clearRect').length;
    expect(gestopt).toBeGreaterThan(getekend);
    m.zet({ voortgang: 0.9, goud: false });
    draaiFrames((t += 100));
    expect(calls.filter((c) => c === 'clearRect').length).toBe(gestopt);
    expect(frames).toHaveLength(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('passes over redraws of a clock-following ring while its arc moves less than a quarter pixel', () => {
    const { canvas, calls } = nepCanvas();
    const m = ringMotor(canvas, { zijde: 100 });
    // 0.0064 % of the circle per 64 ms: at 3 pixels per CSS pixel about a twentieth of a pixel.
    m.zet({ voortgang: () => 0.1 + klok / 1_000_000, goud: false });
    for (let t = 0; t <= 6400; t += 16) draaiFrames(t);
    const getekend = calls.filter((c) => c === 'clearRect').length;
    expect(getekend).toBeGreaterThanOrEqual(15);
    expect(getekend).toBeLessThanOrEqual(25);
    m.stop();
  });

  it('redraws a clock-following ring at most every 64 ms', () => {
    const { canvas, calls } = nepCanvas();
    const m = ringMotor(canvas, { zijde: 100 });
    m.zet({ voortgang: () => 0.3, goud: false });
    for (let t = 0; t <= 640; t += 16) draaiFrames(t);
    expect(calls.filter((c) => c === 'clearRect').length).toBeLessThanOrEqual(11);
  });
});

describe('QR code', () => {
  it('draws the join link R4TW8HJC as a version 2 code, 231 px wide', () => {
    const link = `${KOPPEL_LINK}R4TW8HJC`;
    expect(link).toHaveLength(24);
    const { n, pad } = qrVorm(link);
    expect(n).toBe(25);
    expect(qrVersie(n)).toBe(2);
    expect(pad.startsWith('M4 4h7v1h-7z')).toBe(true); // the finder pattern's top row
    const { container } = render(<QrCode inhoud={link} label="Koppelcode" />);
    const svg = container.querySelector('svg.ap-qr')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 33 33');
    expect(svg.getAttribute('width')).toBe('231');
    expect(svg.getAttribute('role')).toBe('img');
    expect(svg.getAttribute('aria-label')).toBe('Koppelcode');
    expect(svg.querySelector('rect.grond')?.getAttribute('width')).toBe('33');
    expect(svg.querySelector('path.blokjes')?.getAttribute('d')).toBe(pad);
  });

  it('grows with the text and takes characters modulo 256 in byte mode', () => {
    expect(qrVersie(qrVorm('x'.repeat(100)).n)).toBeGreaterThan(2);
    expect(() => qrVorm('zindra://koppel/Ä€')).not.toThrow();
  });
});
