import type { CSSProperties } from 'react';
import { telTekst } from '../formats';
import type { WeekDag } from '../typen';

/** How full a day's block is: 0 without rounds, else 0.35 plus the share of the goal (a goal of 0 counts as 1). */
export const vulling = (rondes: number, doel: number) => (rondes <= 0 ? 0 : Math.min(1, 0.35 + (0.65 * rondes) / Math.max(1, doel)));

export function WeekStrip({ dagen, doel }: { dagen: WeekDag[]; doel: number }) {
  const gefocust = dagen.filter((d) => d.rondes > 0).length;
  return (
    <div className="week-strip" role="img" aria-label={`Laatste zeven dagen: op ${telTekst(gefocust, 'dag', 'dagen')} gefocust.`}>
      {dagen.map((d) => {
        const v = vulling(d.rondes, doel);
        return (
          <div key={d.dag} className={`dag${d.vandaag ? ' vandaag' : ''}`}>
            <div className={`blok${v > 0.45 ? ' vol' : ''}`} style={{ '--vulling': v } as CSSProperties}>
              {d.rondes > 0 && <span className="cijfers">{d.rondes}</span>}
            </div>
            <span className="letter">{d.letter}</span>
          </div>
        );
      })}
    </div>
  );
}
