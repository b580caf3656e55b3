import { useEffect, useRef, type CSSProperties } from 'react';
import type { Fase } from '../typen';
import { volgDrift } from './drift';

const WARMTE: Record<Fase, number> = { burning: 1, awaitingHearth: 0.85, carried: 0.6, atHearth: 0.45 };

interface Props {
  fase?: Fase;
  kracht?: number;
  warmX?: string;
  warmY?: string;
}

/** The warm, slowly drifting background of every window and sheet. */
export function Achtergrond({ fase = 'atHearth', kracht = 1, warmX, warmY }: Props) {
  const stijl = { '--warmte': (WARMTE[fase] ?? WARMTE.atHearth) * kracht } as CSSProperties & Record<string, unknown>;
  if (warmX) stijl['--warm-x'] = warmX;
  if (warmY) stijl['--warm-y'] = warmY;
  const blok = useRef<HTMLDivElement>(null);
  useEffect(() => volgDrift(blok.current!), []);
  return (
    <div ref={blok} className="achtergrond" aria-hidden="true" style={stijl}>
      <div className="laag warm">
        <div className="vlek een" />
        <div className="vlek twee" />
      </div>
      <div className="laag koel">
        <div className="vlek een" />
        <div className="vlek twee" />
      </div>
      <div className="vignet" />
      <div className="korrel" />
    </div>
  );
}
