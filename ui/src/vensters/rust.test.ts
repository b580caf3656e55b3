import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { volgRust } from './rust';

describe('rest of a window', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('rests after the quiet time, counted from the last input, and wakes on the next input or a call', () => {
    const gezien: boolean[] = [];
    const r = volgRust((rust) => gezien.push(rust), 8000);
    vi.advanceTimersByTime(5000);
    window.dispatchEvent(new Event('pointermove'));
    vi.advanceTimersByTime(7999);
    expect(gezien).toEqual([]); // 8 s after the pointer moved, not after the start
    vi.advanceTimersByTime(1);
    expect(gezien).toEqual([true]);
    // A moving pointer costs no timer per event.
    for (const soort of ['keydown', 'pointermove', 'pointermove', 'wheel']) window.dispatchEvent(new Event(soort));
    expect(gezien).toEqual([true, false]);
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(8000);
    expect(gezien).toEqual([true, false, true]);
    r.wek();
    expect(gezien).toEqual([true, false, true, false]);
    r.stop();
    vi.advanceTimersByTime(60_000);
    window.dispatchEvent(new Event('keydown'));
    expect(gezien).toEqual([true, false, true, false]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
