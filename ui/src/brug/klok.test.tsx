import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { nu, useNu, zetKlokVerschil } from './klok';

afterEach(() => {
  vi.useRealTimers();
  zetKlokVerschil(0);
});

describe('page clock', () => {
  it.each([[Number.NaN], [Infinity], ['12'], [null], [undefined]])('an offset of %s counts as 0', (v) => {
    zetKlokVerschil(500);
    zetKlokVerschil(v);
    vi.useFakeTimers({ now: 10_000 });
    expect(nu()).toBe(10_000);
  });

  it('ticks 8 ms after each whole second of the program clock', () => {
    vi.useFakeTimers({ now: 1_700_000_000_123 });
    zetKlokVerschil(2300);
    const tikken: number[] = [];
    const { result, unmount } = renderHook(() => {
      const t = useNu();
      tikken.push(Date.now());
      return t;
    });
    expect(result.current).toBe(1_700_000_000_123 + 2300);
    for (let i = 0; i < 3; i++) act(() => vi.advanceTimersToNextTimer());
    const latere = tikken.slice(1);
    expect(latere.length).toBeGreaterThanOrEqual(3);
    for (const t of latere) expect(((t % 1000) + 1000) % 1000).toBe(708);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('does not tick while inactive', () => {
    vi.useFakeTimers({ now: 5_000 });
    const { result } = renderHook(() => useNu(false));
    act(() => vi.advanceTimersByTime(5_000));
    expect(result.current).toBe(5_000);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('sleeps while the page is hidden and ticks at once when it is shown again', () => {
    vi.useFakeTimers({ now: 20_000 });
    let stand: DocumentVisibilityState = 'visible';
    const zicht = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => stand);
    const { result, unmount } = renderHook(() => useNu());
    stand = 'hidden';
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
      vi.advanceTimersByTime(10_000);
    });
    expect(result.current).toBe(20_000);
    expect(vi.getTimerCount()).toBe(0);
    stand = 'visible';
    act(() => document.dispatchEvent(new Event('visibilitychange')));
    expect(result.current).toBe(30_000);
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    zicht.mockRestore();
  });
});
