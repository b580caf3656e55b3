// The data provider around a window's content: the view model, the site
// catalogue and the toast, and the command guard that shows refusals.
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { api } from './api';
import { zetKlokVerschil } from './klok';
import { vulAan } from '../platform';
import type { Beeld, Bericht, CatalogusItem, Stijl } from '../typen';

export interface Toast {
  tekst: string;
  stijl: Stijl;
  id: number;
  weg: boolean;
}

type Melder = (tekst: string, stijl?: Stijl) => void;

const BeeldContext = createContext<Beeld | null>(null);
const CatalogusContext = createContext<CatalogusItem[]>([]);
// Outside a <Bron> (the lock window, the page's own drag code) no toast can show.
const MeldingContext = createContext<Melder | null>(null);
const nietsTeMelden: Melder = () => {};

/** The text of a failure as the user sees it. */
export function foutTekst(fout: unknown): string {
  if (typeof fout === 'string') return fout !== '' ? fout : 'Dat lukte niet.';
  if (fout instanceof Error && fout.message) return fout.message;
  return 'Dat lukte niet.';
}

export function useBeeld(): Beeld {
  const b = useContext(BeeldContext);
  if (!b) throw new Error('useBeeld() buiten <Bron>');
  return b;
}

export const useCatalogus = () => useContext(CatalogusContext);
export const useMelding = () => useContext(MeldingContext) ?? nietsTeMelden;

/**
 * The command guard: true when the command succeeded, else false and its
 * refusal shown as a warning toast, or written to the program's log where no
 * toast can show, so that no refusal goes unseen.
 */
export function probeer(opdracht: Promise<unknown>, meld: Melder | null = null): Promise<boolean> {
  return opdracht.then(
    () => true,
    (fout) => {
      if (meld) meld(foutTekst(fout), 'waarschuwing');
      else void api.log(`${api.venster}: geweigerd: ${foutTekst(fout)}`);
      return false;
    },
  );
}

/** The command guard of the window's <Bron>. */
export function useProbeer(): (opdracht: Promise<unknown>) => Promise<boolean> {
  const meld = useContext(MeldingContext);
  return useCallback((opdracht) => probeer(opdracht, meld), [meld]);
}

const TOAST_VERVAAGT = 3200;
const TOAST_WEG = 3500;

function useToast(): [Toast | null, Melder] {
  const [toast, zet] = useState<Toast | null>(null);
  const volgnummer = useRef(0);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const stopTimers = () => {
    timers.current.forEach(clearTimeout);
    timers.current = [];
  };
  useEffect(() => stopTimers, []);
  const meld = useCallback<Melder>((tekst, stijl = 'info') => {
    stopTimers();
    const id = ++volgnummer.current;
    zet({ tekst, stijl, id, weg: false });
    timers.current = [
      setTimeout(() => zet((t) => (t && t.id === id ? { ...t, weg: true } : t)), TOAST_VERVAAGT),
      setTimeout(() => zet((t) => (t && t.id === id ? null : t)), TOAST_WEG),
    ];
  }, []);
  return [toast, meld];
}

const isBericht = (p: unknown): p is Bericht =>
  !!p && typeof p === 'object' && typeof (p as Bericht).tekst === 'string';

/**
 * Puts the members of a "beeld" event over the view model held. The program
 * sends the whole view model once and after that only the members that
 * changed; the members that did not keep their identity, so what renders
 * from them alone need not render again.
 */
export function pasBeeldAan(gehouden: Beeld, deel: Partial<Beeld>): Beeld {
  const samen = { ...gehouden, ...deel } as Beeld;
  return 'app' in deel || 'bureaublad' in deel ? vulAan(samen) : samen;
}

/** Retries the first view-model request with growing waits until one arrives. */
export const BEELD_WACHTTIJDEN = [250, 500, 1000, 2000, 4000];

export function Bron({ children }: { children: ReactNode }) {
  const [beeld, zetBeeld] = useState<Beeld | null>(null);
  const [catalogus, zetCatalogus] = useState<CatalogusItem[] | null>(null);
  const [toast, meld] = useToast();

  useEffect(() => {
    let levend = true;
    let gehouden: Beeld | null = null;
    let vraagt = false; // a request for the whole view model is under way
    let ertussen = false; // ... and an event came meanwhile: which of the two is newer is unknown
    let timer: ReturnType<typeof setTimeout> | undefined;
    const houd = (b: Beeld) => {
      gehouden = b;
      zetKlokVerschil(b.app?.klokVerschil);
      zetBeeld(b);
    };
    // The whole view model, as the command gives it.
    const neemHeel = (b: unknown) => {
      vraagt = false;
      if (!levend || !b || typeof b !== 'object') return;
      if (ertussen) {
        // Events kept what is held up to date; with nothing held, ask again.
        ertussen = false;
        if (!gehouden) vraag(0);
        return;
      }
      houd(vulAan(b as Beeld));
    };
    // An event: the members that changed (all of them the first time).
    const neemDeel = (p: unknown) => {
      if (!levend || !p || typeof p !== 'object') return;
      if (vraagt) ertussen = true;
      if (gehouden) houd(pasBeeldAan(gehouden, p as Partial<Beeld>));
    };
    // Listeners first: an event may arrive before the first reply.
    const stopBeeld = api.op('beeld', neemDeel);
    const stopBericht = api.op('bericht', (p) => {
      if (levend && isBericht(p)) meld(p.tekst, p.stijl ?? 'info');
    });
    const vraag = (poging: number) => {
      vraagt = true;
      api.beeld().then(neemHeel, (fout) => {
        vraagt = false;
        ertussen = false;
        if (!levend || gehouden) return;
        if (poging === 0) void api.log(`${api.venster}: eerste beeld mislukt: ${foutTekst(fout)}`);
        const wacht = BEELD_WACHTTIJDEN[Math.min(poging, BEELD_WACHTTIJDEN.length - 1)];
        timer = setTimeout(() => {
          if (levend && !gehouden) vraag(poging + 1);
        }, wacht);
      });
    };
    vraag(0);
    api.siteCatalogus().then(
      (c) => levend && zetCatalogus(Array.isArray(c) ? c : []),
      () => levend && zetCatalogus([]),
    );
    return () => {
      levend = false;
      clearTimeout(timer);
      stopBeeld();
      stopBericht();
    };
  }, [meld]);

  if (!beeld || !catalogus) return null;
  return (
    <BeeldContext.Provider value={beeld}>
      <CatalogusContext.Provider value={catalogus}>
        <MeldingContext.Provider value={meld}>
          {children}
          {toast && (
            <div
              key={toast.id}
              className={`toast${toast.stijl === 'waarschuwing' ? ' waarschuwing' : ''}${toast.weg ? ' weg' : ''}`}
              role="status"
            >
              {toast.tekst}
            </div>
          )}
        </MeldingContext.Provider>
      </CatalogusContext.Provider>
    </BeeldContext.Provider>
  );
}
