import type { ReactNode } from 'react';

interface PilKeuzeProps<T> {
  opties: readonly T[];
  waarde: T;
  op: (w: T) => void;
  label?: (w: T) => ReactNode;
  uit?: boolean;
  naam: string;
}

export function PilKeuze<T>({ opties, waarde, op, label = (w) => String(w), uit = false, naam }: PilKeuzeProps<T>) {
  return (
    <div className="pil-keuze" role="radiogroup" aria-label={naam}>
      {opties.map((o) => {
        const gekozen = o === waarde;
        return (
          <button
            key={String(o)}
            type="button"
            role="radio"
            aria-checked={gekozen}
            disabled={uit}
            onClick={() => !gekozen && op(o)}
          >
            {label(o)}
          </button>
        );
      })}
    </div>
  );
}

export function Schakelaar({ aan, op, label, uit = false }: { aan: boolean; op: (aan: boolean) => void; label: string; uit?: boolean }) {
  return (
    <button type="button" className="schakelaar" role="switch" aria-checked={aan} aria-label={label} disabled={uit} onClick={() => op(!aan)}>
      <span className="bol" />
    </button>
  );
}

interface StapperProps {
  waarde: number;
  op: (w: number) => void;
  min: number;
  max: number;
  stap?: number;
  toon?: (w: number) => ReactNode;
  uit?: boolean;
  label: string;
}

export function Stapper({ waarde, op, min, max, stap = 1, toon = (w) => String(w), uit = false, label }: StapperProps) {
  const klem = (w: number) => Math.min(max, Math.max(min, w));
  return (
    <div className="stapper" role="group" aria-label={label}>
      <button type="button" aria-label="Minder" disabled={uit || waarde <= min} onClick={() => op(klem(waarde - stap))}>
        −
      </button>
      <output className="cijfers">{toon(waarde)}</output>
      <button type="button" aria-label="Meer" disabled={uit || waarde >= max} onClick={() => op(klem(waarde + stap))}>
        +
      </button>
    </div>
  );
}
