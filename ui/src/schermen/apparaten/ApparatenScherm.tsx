// The devices screen: join a fire, wait for approval, or look after the fire.
import { useEffect, useId, useRef } from 'react';
import { useBeeld } from '../../brug/bron';
import type { SchermProps } from '../../vensters/schermen';
import type { CodeVeld } from './CodeVakjes';
import { Gekoppeld } from './Gekoppeld';
import { Ontkoppeld } from './Ontkoppeld';
import { useCodeInvoer } from './useCodeInvoer';
import { Wachten } from './Wachten';
import '../../stijl/apparaten.css';

export type ApparatenView = 'wachten' | 'gekoppeld' | 'ontkoppeld';

export function kiesView(sync: { verzoek: unknown; gekoppeld: boolean }): ApparatenView {
  return sync.verzoek ? 'wachten' : sync.gekoppeld ? 'gekoppeld' : 'ontkoppeld';
}

export function ApparatenScherm({ actie, klaar }: SchermProps) {
  const beeld = useBeeld();
  const view = kiesView(beeld.sync);
  const invoer = useCodeInvoer();
  const berichtId = useId();
  const pagina = useRef<HTMLDivElement>(null);
  const veld = useRef<CodeVeld>(null);

  const eerste = useRef(true);
  useEffect(() => {
    if (eerste.current) {
      eerste.current = false;
      return;
    }
    pagina.current?.scrollTo?.({ top: 0 });
  }, [view]);

  useEffect(() => {
    if (actie !== 'koppel') return;
    const doel = pagina.current?.querySelector<HTMLElement>('[data-aansluiten] button') ?? veld.current?.element() ?? null;
    doel?.scrollIntoView?.({ block: 'nearest' });
    doel?.focus();
    klaar();
  }, [actie, klaar]);

  const code = { invoer, berichtId, veld };
  return (
    <div className="pagina rol apparaten" ref={pagina}>
      {view === 'wachten' && <Wachten />}
      {view === 'ontkoppeld' && <Ontkoppeld {...code} />}
      {view === 'gekoppeld' && <Gekoppeld {...code} />}
    </div>
  );
}
