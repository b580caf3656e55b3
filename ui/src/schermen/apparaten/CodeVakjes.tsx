// Eight boxes under an invisible text field, and the message area beside them.
import { forwardRef, useEffect, useImperativeHandle, useRef, useState } from 'react';
import { IconCheck, IconLoader2 } from '@tabler/icons-react';
import { KleineKnop, TekstKnop } from '../../onderdelen/knoppen';
import { CODE_LENGTE } from './code';
import { PlatformTeken } from './platform';
import type { CodeInvoer } from './useCodeInvoer';

const SLIKT = new Set(['ArrowLeft', 'ArrowRight', 'Home', 'End']);

export interface CodeVeld {
  focus(): void;
  element(): HTMLInputElement | null;
}

export const CodeVakjes = forwardRef<CodeVeld, { invoer: CodeInvoer; berichtId: string }>(function CodeVakjes({ invoer, berichtId }, ref) {
  const veld = useRef<HTMLInputElement>(null);
  const [focus, zetFocus] = useState(false);
  const [alles, zetAlles] = useState(false);
  const { code, stap } = invoer;
  const fout = stap.soort === 'typen' && !!stap.fout;
  const bezig = stap.soort === 'gevonden' && stap.bezig;
  const toegelaten = stap.soort === 'typen' ? stap.toegelaten : undefined;

  useImperativeHandle(ref, () => ({ focus: () => veld.current?.focus(), element: () => veld.current }), []);

  const naarEind = () => {
    const v = veld.current;
    if (v) v.setSelectionRange(v.value.length, v.value.length);
  };
  // The field takes the focus back once a device has been let in.
  useEffect(() => {
    if (toegelaten) veld.current?.focus();
  }, [toegelaten]);

  const klassen = ['ap-vakjes', stap.soort === 'gevonden' && 'gevonden', fout && 'fout', stap.soort === 'zoeken' && 'zoekt', focus && alles && code && 'alles']
    .filter(Boolean)
    .join(' ');
  return (
    <div className={klassen}>
      <input
        ref={veld}
        className="ap-veld"
        value={code}
        maxLength={64}
        autoCapitalize="characters"
        autoCorrect="off"
        autoComplete="off"
        spellCheck={false}
        aria-label="Code van het nieuwe apparaat, acht tekens"
        aria-invalid={fout}
        aria-describedby={berichtId}
        disabled={bezig}
        onChange={(e) => invoer.typ(e.target.value)}
        onPaste={(e) => {
          e.preventDefault();
          invoer.plak(e.clipboardData.getData('text'));
        }}
        onKeyDown={(e) => {
          if (SLIKT.has(e.key)) e.preventDefault();
          else if (e.key === 'Enter') {
            e.preventDefault();
            invoer.bevestig();
          } else if (e.key === 'Escape' && code) {
            e.preventDefault();
            e.stopPropagation();
            invoer.wis();
          }
        }}
        onFocus={() => {
          zetFocus(true);
          requestAnimationFrame(naarEind);
        }}
        onBlur={() => zetFocus(false)}
        onClick={naarEind}
        onSelect={(e) => {
          const v = e.currentTarget;
          zetAlles(v.value.length > 0 && v.selectionStart === 0 && v.selectionEnd === v.value.length);
        }}
      />
      {Array.from({ length: CODE_LENGTE }, (_, i) => (
        <Vak key={i} teken={code[i]} nu={focus && !(alles && code) && i === code.length} streep={i === 4} zoekt={stap.soort === 'zoeken'} />
      ))}
    </div>
  );
});

function Vak({ teken, nu, streep, zoekt }: { teken?: string; nu: boolean; streep: boolean; zoekt: boolean }) {
  return (
    <>
      {streep && (zoekt ? <IconLoader2 className="draai ap-streep" size={18} aria-hidden="true" /> : <span className="ap-streep" aria-hidden="true" />)}
      <span className={`vak${teken ? ' vol' : ''}${nu ? ' nu' : ''}`} aria-hidden="true">
        {teken && (
          <span key={teken} className="teken">
            {teken}
          </span>
        )}
      </span>
    </>
  );
}

/** What the entry has to say: checking, an error, the alphabet hint, the asking device, or who was let in. */
export function CodeBericht({ invoer, id, naarVeld }: { invoer: CodeInvoer; id: string; naarVeld: () => void }) {
  const { stap, code, vreemd } = invoer;
  const kaart = useRef<HTMLDivElement>(null);
  const toon = stap.soort === 'gevonden' || (stap.soort === 'typen' && !!stap.toegelaten);
  useEffect(() => {
    if (toon) kaart.current?.scrollIntoView?.({ block: 'nearest' });
  }, [toon]);
  return (
    <div className="ap-bericht" id={id} aria-live="polite">
      {stap.soort === 'zoeken' && <span className="voor-lezer">Code controleren</span>}
      {stap.soort === 'typen' && stap.fout && (
        <p className="ap-fout">
          {stap.fout}
          {code.length === CODE_LENGTE && (
            <>
              {' '}
              <TekstKnop kleur="accent" op={invoer.bevestig}>
                Probeer opnieuw
              </TekstKnop>
            </>
          )}
        </p>
      )}
      {stap.soort === 'typen' && !stap.fout && vreemd && (
        <p className="ap-hint">In een code komen de letters I en O en de cijfers 0 en 1 niet voor.</p>
      )}
      {stap.soort === 'gevonden' && (
        <div className="kaart gloed ap-gevonden" ref={kaart}>
          <PlatformTeken platform={stap.platform} />
          <div className="midden">
            <div className="titel">{stap.naam} wil aansluiten</div>
            <div className="onder">Laat je hem toe, dan brandt je vlam ook daar.</div>
          </div>
          <KleineKnop
            stil
            uit={stap.bezig}
            op={() => {
              invoer.wis();
              naarVeld();
            }}
          >
            Niet nu
          </KleineKnop>
          <KleineKnop vol uit={stap.bezig} icoon={stap.bezig ? undefined : IconCheck} op={invoer.bevestig}>
            {stap.bezig && <IconLoader2 className="draai" size={16} aria-hidden="true" />}
            Laat toe
          </KleineKnop>
        </div>
      )}
      {stap.soort === 'typen' && stap.toegelaten && (
        <div className="kaart ap-toegelaten" ref={kaart}>
          <span className="icoon-rond groen">
            <IconCheck size={22} stroke={2.4} aria-hidden="true" />
          </span>
          <div className="midden">
            <div className="titel">{stap.toegelaten} zit nu in je vuur</div>
            <div className="onder">Je vlam, je tegoed en je instellingen gaan nu ook daarheen.</div>
          </div>
        </div>
      )}
    </div>
  );
}
