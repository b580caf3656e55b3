import { useRef, type KeyboardEvent, type ReactNode } from 'react';

/** One choice of a Keuzegroep, drawn by the screen it stands on. */
export interface Keuze<T> {
  waarde: T;
  inhoud: ReactNode;
  klasse?: string;
  /** Cannot be chosen now (disabled). */
  uit?: boolean;
  /** Shown among the others but refused: announced as unavailable, a click does nothing. */
  kanNiet?: boolean;
}

interface KeuzegroepProps<T> {
  label: string;
  klasse: string;
  keuzes: readonly Keuze<T>[];
  gekozen: T;
  kies: (w: T) => void;
  /** The whole group disabled. */
  uit?: boolean;
}

const STAPPEN: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

/**
 * A group of which one choice holds (radio semantics): Tab reaches the chosen
 * one, the arrow keys move to the next choice that can be taken, a click on
 * another choice calls `kies`.
 */
export function Keuzegroep<T>({ label, klasse, keuzes, gekozen, kies, uit = false }: KeuzegroepProps<T>) {
  const groep = useRef<HTMLDivElement>(null);
  const ergens = keuzes.some((k) => k.waarde === gekozen);
  const toets = (e: KeyboardEvent) => {
    const stap = STAPPEN[e.key];
    if (!stap || !groep.current) return;
    e.preventDefault();
    const knoppen = [...groep.current.querySelectorAll<HTMLButtonElement>('button[role="radio"]')];
    const hier = knoppen.indexOf(document.activeElement as HTMLButtonElement);
    for (let i = 1; i <= knoppen.length; i++) {
      const k = knoppen[(((hier + stap * i) % knoppen.length) + knoppen.length) % knoppen.length];
      if (!k.disabled) {
        k.focus();
        return;
      }
    }
  };
  return (
    <div className={klasse} role="radiogroup" aria-label={label} ref={groep} onKeyDown={toets}>
      {keuzes.map((k, i) => {
        const aan = k.waarde === gekozen;
        return (
          <button
            key={String(k.waarde)}
            type="button"
            role="radio"
            aria-checked={aan}
            aria-disabled={k.kanNiet || undefined}
            tabIndex={aan || (!ergens && i === 0) ? 0 : -1}
            disabled={uit || k.uit}
            className={k.klasse}
            onClick={() => !aan && !k.kanNiet && kies(k.waarde)}
          >
            {k.inhoud}
          </button>
        );
      })}
    </div>
  );
}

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
    <Keuzegroep
      label={naam}
      klasse="pil-keuze"
      keuzes={opties.map((o) => ({ waarde: o, inhoud: label(o) }))}
      gekozen={waarde}
      kies={op}
      uit={uit}
    />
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
