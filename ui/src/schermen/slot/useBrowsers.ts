// The browsers and their permission states, shared by every screen that shows
// them: the last list and the referral flag live as long as the page.
import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { api } from '../../brug/api';
import { foutTekst, useMelding } from '../../brug/bron';
import type { BrowserRegel } from '../../typen';

export type BrowserToestand = 'goed' | 'vraag' | 'verwezen' | 'volgt' | 'slaapt' | 'geweigerd' | 'kanNiet';

interface Geheugen {
  lijst: BrowserRegel[] | undefined;
  /** Set once an Accessibility question ended without a grant: from then on the user goes to the settings. */
  verwezen: boolean;
}

let geheugen: Geheugen = { lijst: undefined, verwezen: false };
let volgnummer = 0;
const abonnees = new Set<() => void>();

function zet(w: Partial<Geheugen>) {
  geheugen = { ...geheugen, ...w };
  for (const f of [...abonnees]) f();
}
const abonneer = (f: () => void) => {
  abonnees.add(f);
  return () => void abonnees.delete(f);
};
const lees = () => geheugen;

/** For tests: forget the page-wide memory. */
export function vergeetBrowsers(): void {
  volgnummer++;
  geheugen = { lijst: undefined, verwezen: false };
}

export const POLL_MS = 1500;

/** Refreshes the list; only the answer to the latest request counts, a failure keeps the last list. */
function ververs(): void {
  const n = ++volgnummer;
  api.browsers().then(
    (l) => {
      if (n === volgnummer && Array.isArray(l)) zet({ lijst: l });
    },
    () => {
      if (n === volgnummer && geheugen.lijst === undefined) zet({ lijst: [] });
    },
  );
}

const wachtOpToegang = (b: BrowserRegel) => b.ondersteund && b.plek === 'toegankelijkheid' && b.toestemming === 'nogNietGevraagd';

/** The browser that asks the one Accessibility question for all that wait on it: the first that runs, else the first. */
export function vindVoorop(lijst: readonly BrowserRegel[] | undefined): BrowserRegel | undefined {
  const wachtend = (lijst ?? []).filter(wachtOpToegang);
  return wachtend.find((b) => b.actief) ?? wachtend[0];
}

export function browserToestand(b: BrowserRegel, verwezen: boolean, voorop: BrowserRegel | undefined): BrowserToestand {
  let t: BrowserToestand;
  if (!b.ondersteund) return 'kanNiet';
  switch (b.toestemming) {
    case 'gegeven':
    case 'nietNodig':
      return 'goed';
    case 'geweigerd':
      return 'geweigerd';
    case 'nietActief':
      return 'slaapt';
    case 'nogNietGevraagd':
      t = verwezen && b.plek === 'toegankelijkheid' ? 'verwezen' : 'vraag';
      break;
    default:
      return 'kanNiet';
  }
  return b.plek === 'toegankelijkheid' && b.id !== voorop?.id ? 'volgt' : t;
}

export interface Browsers {
  lijst: BrowserRegel[] | undefined;
  teVragen: BrowserRegel[];
  voorop: BrowserRegel | undefined;
  bezig: string | undefined;
  toestand: (b: BrowserRegel) => BrowserToestand;
  vraag: (b: BrowserRegel) => void;
  open: (b: BrowserRegel) => void;
}

export function useBrowsers(actief: boolean, kijk: boolean, sleutel: string): Browsers {
  const { lijst, verwezen } = useSyncExternalStore(abonneer, lees, lees);
  const [bezig, zetBezig] = useState<string | undefined>(undefined);

  useEffect(() => {
    if (actief) ververs();
  }, [actief, kijk, sleutel]);

  useEffect(() => {
    if (!actief || !kijk) return;
    window.addEventListener('focus', ververs);
    return () => window.removeEventListener('focus', ververs);
  }, [actief, kijk]);

  const voorop = useMemo(() => vindVoorop(lijst), [lijst]);
  const vooropId = voorop?.id;

  useEffect(() => {
    if (!actief || !kijk || !verwezen || vooropId === undefined) return;
    const timer = setInterval(() => {
      if (document.visibilityState === 'hidden') return;
      api.toestemming(vooropId).then(
        (s) => s === 'gegeven' && ververs(),
        () => {},
      );
    }, POLL_MS);
    return () => clearInterval(timer);
  }, [actief, kijk, verwezen, vooropId]);

  const toestand = useCallback((b: BrowserRegel) => browserToestand(b, verwezen, voorop), [verwezen, voorop]);
  const teVragen = useMemo(
    () => (lijst ?? []).filter((b) => {
      const t = toestand(b);
      return t === 'vraag' || t === 'verwezen';
    }),
    [lijst, toestand],
  );

  // A refusal says what the user must still do (restart a browser that ran before the switch): it is shown.
  const meld = useMelding();
  const vraag = useCallback(
    (b: BrowserRegel) => {
      zetBezig(b.id);
      api
        .vraagToestemming(b.id)
        .then(
          (s) => {
            if (b.plek === 'toegankelijkheid' && s !== 'gegeven') zet({ verwezen: true });
          },
          (fout: unknown) => meld(foutTekst(fout), 'waarschuwing'),
        )
        .finally(() => {
          zetBezig(undefined);
          ververs();
        });
    },
    [meld],
  );

  // Where no settings page is known, the program answers with what to switch on: a refusal text is shown.
  const open = useCallback(
    (b: BrowserRegel) => {
      api.openToestemmingen(b.id).catch((fout: unknown) => {
        if (typeof fout === 'string' && fout !== '') meld(fout, 'waarschuwing');
      });
    },
    [meld],
  );

  return { lijst, teVragen, voorop, bezig, toestand, vraag, open };
}
