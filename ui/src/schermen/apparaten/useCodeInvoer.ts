// The code entry of the devices screen: typing, pasting, looking up the asking
// device and letting it in. Lookups may overlap while the user types; only the
// answer to the latest one counts.
import { useCallback, useEffect, useRef, useState } from 'react';
import { api } from '../../brug/api';
import { foutTekst, useMelding } from '../../brug/bron';
import { CODE_LENGTE, leesCode, plak, type GelezenCode } from './code';

export type CodeStap =
  | { soort: 'typen'; fout?: string; toegelaten?: string }
  | { soort: 'zoeken' }
  | { soort: 'gevonden'; naam: string; platform: string; bezig: boolean };

export interface CodeInvoer {
  code: string;
  stap: CodeStap;
  vreemd: boolean;
  typ(tekst: string): void;
  plak(tekst: string): void;
  bevestig(): void;
  wis(): void;
}

interface Toestand {
  code: string;
  stap: CodeStap;
  vreemd: boolean;
}

const TYPEN: CodeStap = { soort: 'typen' };

export function useCodeInvoer(): CodeInvoer {
  const meld = useMelding();
  const [t, zetT] = useState<Toestand>({ code: '', stap: TYPEN, vreemd: false });
  const huidig = useRef(t);
  const teller = useRef(0);
  const getoond = useRef(true);

  useEffect(() => {
    getoond.current = true;
    return () => {
      getoond.current = false;
    };
  }, []);

  const zet = useCallback((w: Partial<Toestand>) => {
    huidig.current = { ...huidig.current, ...w };
    zetT(huidig.current);
  }, []);

  const zoek = useCallback(
    (code: string) => {
      const n = ++teller.current;
      zet({ stap: { soort: 'zoeken' } });
      api.bekijkCode(code).then(
        (a) => {
          if (n !== teller.current || !getoond.current) return;
          const naam = a && typeof a.naam === 'string' ? a.naam : '';
          const platform = a && typeof a.platform === 'string' ? a.platform : '';
          zet({ stap: { soort: 'gevonden', naam, platform, bezig: false } });
        },
        (fout) => {
          if (n !== teller.current || !getoond.current) return;
          zet({ stap: { soort: 'typen', fout: foutTekst(fout) } });
        },
      );
    },
    [zet],
  );

  const neem = useCallback(
    (g: GelezenCode) => {
      zet({ vreemd: g.vreemd });
      if (g.code === huidig.current.code) return;
      zet({ code: g.code });
      if (g.code.length === CODE_LENGTE) zoek(g.code);
      else {
        teller.current++;
        zet({ stap: TYPEN });
      }
    },
    [zet, zoek],
  );

  const wis = useCallback(() => {
    teller.current++;
    zet({ code: '', vreemd: false, stap: TYPEN });
  }, [zet]);

  const bevestig = useCallback(() => {
    const { code, stap } = huidig.current;
    if (stap.soort === 'typen' && code.length === CODE_LENGTE) {
      zoek(code);
      return;
    }
    if (stap.soort !== 'gevonden' || stap.bezig) return;
    zet({ stap: { ...stap, bezig: true } });
    api.keurCode(code).then(
      (antwoord) => {
        const naam = typeof antwoord === 'string' && antwoord !== '' ? antwoord : stap.naam;
        if (!getoond.current) {
          meld(`${naam} zit nu in je vuur.`, 'info');
          return;
        }
        zet({ code: '', vreemd: false, stap: { soort: 'typen', toegelaten: naam } });
      },
      (fout) => {
        meld(foutTekst(fout), 'waarschuwing');
        if (getoond.current) zet({ stap: { ...stap, bezig: false } });
      },
    );
  }, [meld, zet, zoek]);

  return {
    ...t,
    typ: useCallback((tekst: string) => neem(leesCode(tekst)), [neem]),
    plak: useCallback((tekst: string) => neem(plak(huidig.current.code, tekst)), [neem]),
    bevestig,
    wis,
  };
}
