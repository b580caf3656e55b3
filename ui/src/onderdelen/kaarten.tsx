import type { CSSProperties, ReactNode } from 'react';
import type { Icon } from '@tabler/icons-react';

interface KaartProps {
  gloed?: 'goud' | 'accent';
  op?: () => void;
  className?: string;
  stijl?: CSSProperties;
  children?: ReactNode;
}

export function Kaart({ gloed, op, className, stijl, children }: KaartProps) {
  const klassen = ['kaart', gloed && 'gloed', gloed === 'accent' && 'accent', className].filter(Boolean).join(' ');
  if (op)
    return (
      <button type="button" className={klassen} style={stijl} onClick={op}>
        {children}
      </button>
    );
  return (
    <div className={klassen} style={stijl}>
      {children}
    </div>
  );
}

export function IcoonRond({ icoon: I, kleur = 'goud' }: { icoon: Icon; kleur?: 'goud' | 'accent' | 'stil' }) {
  return (
    <span className={`icoon-rond${kleur !== 'goud' ? ` ${kleur}` : ''}`}>
      <I size={22} stroke={2} aria-hidden="true" />
    </span>
  );
}

function Midden({ titel, onder }: { titel: ReactNode; onder?: ReactNode }) {
  return (
    <div className="midden">
      <div className="titel">{titel}</div>
      {onder !== undefined && <div className="onder">{onder}</div>}
    </div>
  );
}

interface RegelProps {
  icoon?: Icon;
  kleur?: 'goud' | 'accent' | 'stil';
  titel: ReactNode;
  onder?: ReactNode;
  children?: ReactNode;
}

export function Regel({ icoon, kleur, titel, onder, children }: RegelProps) {
  return (
    <div className="regel">
      {icoon && <IcoonRond icoon={icoon} kleur={kleur} />}
      <Midden titel={titel} onder={onder} />
      {children}
    </div>
  );
}

export function Instelling({ titel, onder, className, children }: { titel: ReactNode; onder?: ReactNode; className?: string; children?: ReactNode }) {
  return (
    <div className={className ? `instelling ${className}` : 'instelling'}>
      <Midden titel={titel} onder={onder} />
      {children}
    </div>
  );
}

export function SectieKop({ tekst, actie }: { tekst: string; actie?: { label: string; op: () => void } }) {
  return (
    <div className="sectie-kop">
      <span className="kopje">{tekst}</span>
      {actie && (
        <button type="button" className="knop tekst accent" onClick={actie.op}>
          {actie.label}
        </button>
      )}
    </div>
  );
}

export function StatTegel({ waarde, titel, goud = false }: { waarde: ReactNode; titel: string; goud?: boolean }) {
  return (
    <div className="stat-tegel">
      <div className={`waarde cijfers${goud ? ' goud' : ''}`}>{waarde}</div>
      <div className="titel">{titel}</div>
    </div>
  );
}
