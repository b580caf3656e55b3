// A time field that keeps what is typed until it is committed, and shows the
// stored minute otherwise.
import { useEffect, useRef, useState } from 'react';
import { minuutTekst } from '../../formats';
import { leesTijd } from './tijdvakken';

interface Props {
  naam: string;
  minuut: number;
  uit: boolean;
  /** The parsed typed minute for the row's verdict; null while nothing parses or nothing is typed. */
  voorbeeld: (m: number | null) => void;
  stuur: (m: number) => void;
}

export function TijdVeld({ naam, minuut, uit, voorbeeld, stuur }: Props) {
  const [getypt, zetGetypt] = useState<string | null>(null);
  // For the send on leaving: the latest values without re-running the effect.
  const laatst = useRef({ getypt, minuut, stuur });
  laatst.current = { getypt, minuut, stuur };

  const vergeet = () => {
    zetGetypt(null);
    voorbeeld(null);
  };
  const leg = () => {
    const m = getypt !== null ? leesTijd(getypt) : null;
    vergeet();
    if (m !== null && m !== minuut) stuur(m);
  };

  // A disabled field drops what was typed.
  useEffect(() => {
    if (uit) {
      laatst.current.getypt = null;
      zetGetypt(null);
      voorbeeld(null);
    }
  }, [uit, voorbeeld]);

  useEffect(
    () => () => {
      const { getypt: g, minuut: oud, stuur: s } = laatst.current;
      const m = g !== null ? leesTijd(g) : null;
      if (m !== null && m !== oud) s(m);
    },
    [],
  );

  return (
    <input
      type="time"
      className="inst-tijd cijfers"
      aria-label={naam}
      required
      disabled={uit}
      value={uit || getypt === null ? minuutTekst(minuut) : getypt}
      onChange={(e) => {
        zetGetypt(e.target.value);
        voorbeeld(leesTijd(e.target.value));
      }}
      onBlur={leg}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          leg();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          vergeet();
        }
      }}
    />
  );
}
