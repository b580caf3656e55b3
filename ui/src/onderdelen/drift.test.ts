import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DRIFT_HEEN_MS, DRIFT_STAP_MS, driftStand, volgDrift, zetDriftRust } from './drift';

describe('drift', () => {
  it.each([
    [0, 0],
    [DRIFT_HEEN_MS / 2, 0.5],
    [DRIFT_HEEN_MS, 1],
    [1.5 * DRIFT_HEEN_MS, 0.5],
    [2 * DRIFT_HEEN_MS, 0],
    [-DRIFT_HEEN_MS / 2, 0.5],
  ])('stands at %f ms at %f', (ms, stand) => expect(driftStand(ms)).toBeCloseTo(stand, 10));

  it('eases: slow at the ends, fastest halfway', () => {
    expect(driftStand(1000)).toBeLessThan(0.01);
    expect(driftStand(DRIFT_HEEN_MS / 2 + 1000) - driftStand(DRIFT_HEEN_MS / 2)).toBeGreaterThan(1000 / DRIFT_HEEN_MS);
  });

  let zichtbaarheid: DocumentVisibilityState;
  let minder: boolean;
  let mediaLuisteraar: (() => void) | undefined;
  beforeEach(() => {
    vi.useFakeTimers();
    zichtbaarheid = 'visible';
    minder = false;
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => zichtbaarheid);
    vi.stubGlobal('matchMedia', () => ({
      get matches() {
        return minder;
      },
      addEventListener: (_: string, f: () => void) => (mediaLuisteraar = f),
      removeEventListener: () => (mediaLuisteraar = undefined),
    }));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('steps a few times a second, sleeps while hidden and stops under reduced motion', () => {
    const el = document.createElement('div');
    const los = volgDrift(el);
    const stand = () => el.style.getPropertyValue('--drift');
    expect(stand()).not.toBe('');
    vi.setSystemTime(DRIFT_HEEN_MS / 2);
    vi.advanceTimersByTime(DRIFT_STAP_MS);
    expect(Number(stand())).toBeCloseTo(driftStand(Date.now()), 3);

    zichtbaarheid = 'hidden';
    vi.advanceTimersByTime(DRIFT_STAP_MS);
    expect(vi.getTimerCount()).toBe(0); // nothing runs while hidden
    zichtbaarheid = 'visible';
    vi.setSystemTime(DRIFT_HEEN_MS);
    document.dispatchEvent(new Event('visibilitychange'));
    expect(Number(stand())).toBeCloseTo(1, 3);
    expect(vi.getTimerCount()).toBe(1);

    minder = true;
    mediaLuisteraar?.();
    expect(stand()).toBe('');
    expect(vi.getTimerCount()).toBe(0);

    minder = false;
    mediaLuisteraar?.();
    expect(vi.getTimerCount()).toBe(1);
    los();
    expect(vi.getTimerCount()).toBe(0);
    expect(mediaLuisteraar).toBeUndefined();
  });

  it('is shared by several backgrounds and keeps running until the last one goes', () => {
    const a = document.createElement('div');
    const b = document.createElement('div');
    const losA = volgDrift(a);
    const losB = volgDrift(b);
    expect(vi.getTimerCount()).toBe(1);
    losA();
    vi.setSystemTime(DRIFT_HEEN_MS / 3);
    vi.advanceTimersByTime(DRIFT_STAP_MS);
    expect(Number(b.style.getPropertyValue('--drift'))).toBeCloseTo(driftStand(Date.now()), 3);
    losB();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('holds still while the page rests and goes on from where it stood, not from where the wall clock is', () => {
    vi.setSystemTime(DRIFT_HEEN_MS / 4);
    const el = document.createElement('div');
    const los = volgDrift(el);
    const stand = () => Number(el.style.getPropertyValue('--drift'));
    const voor = stand();
    zetDriftRust(true);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(DRIFT_HEEN_MS / 2);
    expect(stand()).toBe(voor);
    zetDriftRust(false);
    expect(stand()).toBeCloseTo(voor, 3);
    vi.advanceTimersByTime(DRIFT_STAP_MS);
    expect(stand()).toBeCloseTo(driftStand(DRIFT_HEEN_MS / 4 + DRIFT_STAP_MS), 3);
    los();
    // The next background starts on the wall clock again.
    const nieuw = document.createElement('div');
    const losNieuw = volgDrift(nieuw);
    expect(Number(nieuw.style.getPropertyValue('--drift'))).toBeCloseTo(driftStand(Date.now()), 3);
    losNieuw();
  });

  it('does not move at all when reduced motion is asked from the start', () => {
    minder = true;
    const el = document.createElement('div');
    const los = volgDrift(el);
    expect(el.style.getPropertyValue('--drift')).toBe('');
    expect(vi.getTimerCount()).toBe(0);
    los();
  });
});
