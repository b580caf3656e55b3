// The prepared history of the mock: three weeks, or a year for the insights.
import type { DagStats } from '../typen';
import { dagSleutel, middernacht } from './tijd';

export const DRIE_WEKEN = [3, 4, 2, 0, 5, 4, 1, 3, 4, 4, 2, 0, 3, 6, 4, 2, 4, 3, 0, 2, 3];

const dag = (r: number, aborted: number, spent: number, earned = 10 * r): DagStats => ({
  rounds: r, aborted, focusMinutes: 25 * r, earnedMinutes: earned, spentMinutes: spent, sleutels: 0,
});

/** Twenty-one days before today (yesterday first) and today's two rounds. */
export function drieWeken(nu: number): Record<string, DagStats> {
  const stats: Record<string, DagStats> = {};
  DRIE_WEKEN.forEach((r, plek) => {
    if (r === 0) return;
    stats[dagSleutel(middernacht(nu, -(plek + 1)) + 12 * 3600_000)] = dag(r, plek % 4 === 0 ? 1 : 0, 7 * r);
  });
  stats[dagSleutel(nu)] = { ...dag(2, 0, 10, 20) };
  return stats;
}

/** Keys on past days whose place is one more than a multiple of four. */
export function voegSleutelsToe(stats: Record<string, DagStats>, nu: number): void {
  for (let plek = 1; plek < DRIE_WEKEN.length; plek += 4) {
    const sleutel = dagSleutel(middernacht(nu, -(plek + 1)) + 12 * 3600_000);
    const d = (stats[sleutel] ??= { rounds: 0, aborted: 0, focusMinutes: 0, earnedMinutes: 0, spentMinutes: 0, sleutels: 0 });
    d.sleutels = plek % 8 === 1 ? 1 : 2;
  }
}

/** Days 22 to 318 before today from a fixed generator, so every run shows the same year. */
export function jaar(nu: number, stats: Record<string, DagStats>): void {
  let x = 7;
  const trek = () => {
    x = (x * 16807) % 2147483647;
    return (x - 1) / 2147483646;
  };
  for (let plek = 22; plek <= 318; plek++) {
    if (plek >= 152 && plek <= 166) continue;
    const t = middernacht(nu, -plek) + 12 * 3600_000;
    const weekend = [0, 6].includes(new Date(t).getDay());
    const s = 0.5 + 0.42 * (1 - plek / 318);
    if (trek() > (weekend ? 0.45 * s : s)) continue;
    const r = 1 + Math.floor(trek() ** 2 * 7);
    const spent = Math.round(10 * r * trek());
    stats[dagSleutel(t)] = dag(r, trek() > 0.86 ? 1 : 0, spent);
  }
}
