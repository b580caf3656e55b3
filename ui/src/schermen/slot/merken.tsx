// The small marks the lock screen's lists share: letter mark, lock mark,
// remove button and the section frame.
import type { CSSProperties, ReactNode } from 'react';
import { IconCheck, IconLock, IconPlus, IconX } from '@tabler/icons-react';
import { merkLetter, tint } from './tint';

export const KLUIS_TIP = 'Kluis: wijzigen kan tijdens een openingstijd.';

export function SlotMerk({ naam, maat = 30 }: { naam: string; maat?: number }) {
  const h = tint(naam);
  const klassen = ['slot-merk', h < 0 && 'grijs', h >= 40 && h <= 68 && 'licht'].filter(Boolean).join(' ');
  const stijl = { width: maat, height: maat, fontSize: maat / 2, borderRadius: maat * 0.3, '--tint': h < 0 ? 0 : h } as CSSProperties;
  return (
    <span className={klassen} style={stijl} aria-hidden="true">
      {merkLetter(naam)}
    </span>
  );
}

export function SlotTeken({ aan, vast = false }: { aan: boolean; vast?: boolean }) {
  const I = !aan ? IconPlus : vast ? IconLock : IconCheck;
  return (
    <span className={`slot-teken${aan ? ' aan' : ''}${aan && vast ? ' vast' : ''}`} aria-hidden="true">
      <I size={13} stroke={2.6} />
    </span>
  );
}

export function SlotWeg({ label, vast, op }: { label: string; vast: boolean; op: () => void }) {
  const naam = vast ? `${label}: kan nu niet, de kluis is dicht` : label;
  const I = vast ? IconLock : IconX;
  return (
    <button type="button" className={`slot-weg${vast ? ' vast' : ''}`} aria-label={naam} title={vast ? KLUIS_TIP : label} disabled={vast} onClick={op}>
      <I size={15} stroke={2.4} aria-hidden="true" />
    </button>
  );
}

interface SectieProps {
  id: string;
  kop: string;
  telling?: string;
  className?: string;
  children?: ReactNode;
}

export function SlotSectie({ id, kop, telling, className, children }: SectieProps) {
  const kopId = `${id}-kop`;
  return (
    <section id={id} className={`slot-sectie${className ? ` ${className}` : ''}`} aria-labelledby={kopId} tabIndex={-1}>
      <div className="slot-sectie-kop">
        <h3 className="kopje" id={kopId}>
          {kop}
        </h3>
        {telling && <span className="slot-telling cijfers">{telling}</span>}
      </div>
      {children}
    </section>
  );
}
