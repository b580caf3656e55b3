import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { IconX } from '@tabler/icons-react';
import { Achtergrond } from './Achtergrond';
import { GroteKnop, IcoonKnop } from './knoppen';

const FOCUSBAAR =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

function zichtbaar(el: HTMLElement): boolean {
  return !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length);
}

interface BladProps {
  sluit: () => void;
  breed?: boolean;
  vast?: boolean;
  label: string;
  children?: ReactNode;
}

/** The modal sheet: keeps the focus inside, closes on Escape and the backdrop unless `vast`. */
export function Blad({ sluit, breed = false, vast = false, label, children }: BladProps) {
  const blad = useRef<HTMLDivElement>(null);
  const sluitRef = useRef(sluit);
  sluitRef.current = sluit;

  useLayoutEffect(() => {
    const vorige = document.activeElement as HTMLElement | null;
    const el = blad.current;
    if (el) {
      const eerste =
        el.querySelector<HTMLElement>('[data-focus]') ??
        [...el.querySelectorAll<HTMLElement>('button, input, select, textarea')].find((x) => !x.classList.contains('sluit') && !x.hasAttribute('disabled'));
      eerste?.focus();
    }
    return () => {
      if (vorige && document.contains(vorige)) vorige.focus({ preventScroll: true });
    };
  }, []);

  useEffect(() => {
    const toets = (e: KeyboardEvent) => {
      const el = blad.current;
      if (!el) return;
      if (e.key === 'Escape') {
        e.stopPropagation();
        e.preventDefault();
        if (!vast) sluitRef.current();
        return;
      }
      if (e.key !== 'Tab') return;
      const lijst = [...el.querySelectorAll<HTMLElement>(FOCUSBAAR)].filter(zichtbaar);
      if (lijst.length === 0) return;
      const eerste = lijst[0];
      const laatste = lijst[lijst.length - 1];
      const binnen = el.contains(document.activeElement);
      if (e.shiftKey && (!binnen || document.activeElement === eerste)) {
        e.preventDefault();
        laatste.focus();
      } else if (!e.shiftKey && (!binnen || document.activeElement === laatste)) {
        e.preventDefault();
        eerste.focus();
      }
    };
    // Capture: the sheet handles keys before the page behind it.
    window.addEventListener('keydown', toets, true);
    return () => window.removeEventListener('keydown', toets, true);
  }, [vast]);

  const doel = document.querySelector('.schil') ?? document.body;
  return createPortal(
    <div
      className="blad-achter"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && !vast) sluit();
      }}
    >
      <div
        ref={blad}
        className={`blad${breed ? ' breed' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        onMouseDown={(e) => e.stopPropagation()}
        onClick={(e) => e.stopPropagation()}
        onKeyDown={(e) => e.stopPropagation()}
      >
        <Achtergrond kracht={0.6} warmY="30%" />
        {!vast && <IcoonKnop icoon={IconX} label="Sluit" op={sluit} className="sluit" />}
        <div className="inhoud rol">{children}</div>
      </div>
    </div>,
    doel,
  );
}

interface BevestigProps {
  titel: string;
  uitleg: ReactNode;
  doe: string;
  laat: string;
  op: () => void;
  sluit: () => void;
  gevaar?: boolean;
}

export function BevestigBlad({ titel, uitleg, doe, laat, op, sluit, gevaar = true }: BevestigProps) {
  return (
    <Blad sluit={sluit} label={titel}>
      <h2>{titel}</h2>
      <p className="uitleg">{uitleg}</p>
      <div className="bevestig-knoppen">
        <GroteKnop
          titel={doe}
          soort={gevaar ? 'gevaar' : 'prominent'}
          op={() => {
            sluit();
            op();
          }}
        />
        <GroteKnop titel={laat} soort="stil" op={sluit} focus />
      </div>
    </Blad>
  );
}
