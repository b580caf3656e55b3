import { useEffect, useRef, type ReactNode } from 'react';
import type { Icon } from '@tabler/icons-react';

type Op = () => void;

interface GroteKnopProps {
  titel: ReactNode;
  onder?: ReactNode;
  icoon?: Icon;
  soort?: 'prominent' | 'stil' | 'glas' | 'gevaar';
  op?: Op;
  uit?: boolean;
  focus?: boolean;
}

export function GroteKnop({ titel, onder, icoon: I, soort = 'prominent', op, uit = false, focus = false }: GroteKnopProps) {
  const ref = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (focus) ref.current?.focus();
  }, [focus]);
  return (
    <button
      ref={ref}
      type="button"
      className={`knop groot ${soort}${onder !== undefined ? ' met-onder' : ''}`}
      disabled={uit}
      onClick={op}
      data-focus={focus ? '' : undefined}
    >
      {I && <I size={20} stroke={2} aria-hidden="true" />}
      <span className="stapel">
        <span>{titel}</span>
        {onder !== undefined && <small>{onder}</small>}
      </span>
    </button>
  );
}

interface KleineKnopProps {
  kleur?: 'accent' | 'goud' | 'rood';
  vol?: boolean;
  stil?: boolean;
  uit?: boolean;
  icoon?: Icon;
  op?: Op;
  children?: ReactNode;
}

export function KleineKnop({ kleur = 'accent', vol = false, stil = false, uit = false, icoon: I, op, children }: KleineKnopProps) {
  const soort = vol ? 'prominent' : stil ? 'stil' : `tint${kleur !== 'accent' ? ` ${kleur}` : ''}`;
  return (
    <button type="button" className={`knop klein ${soort}`} disabled={uit} onClick={op}>
      {I && <I size={16} stroke={2.2} aria-hidden="true" />}
      {children}
    </button>
  );
}

export function TekstKnop({ kleur, uit = false, op, children }: { kleur?: 'rood' | 'accent'; uit?: boolean; op?: Op; children: ReactNode }) {
  return (
    <button type="button" className={`knop tekst${kleur ? ` ${kleur}` : ''}`} disabled={uit} onClick={op}>
      {children}
    </button>
  );
}

export function IcoonKnop({ icoon: I, label, op, className }: { icoon: Icon; label: string; op?: Op; className?: string }) {
  return (
    <button type="button" className={`icoon-knop${className ? ` ${className}` : ''}`} aria-label={label} title={label} onClick={op}>
      <I size={18} stroke={2.4} aria-hidden="true" />
    </button>
  );
}
