// Configuration edits. The record goes back whole with "wijzig_config"; quick
// successive edits (two steps of a stepper, a day toggled and a time changed)
// must build on each other, not on a view model that has not caught up yet.
import { useCallback, useRef } from 'react';
import { api } from '../brug/api';
import { useBeeld, useProbeer } from '../brug/bron';
import type { Configuratie } from '../typen';

export type Wijziging = Partial<Configuratie> | ((huidig: Configuratie) => Partial<Configuratie>);

/** How long the last configuration sent stays the base after its command has finished. */
export const ONDERWEG_MS = 300;

// One per page: the settings and lock screens edit the same record.
let onderweg: { config: Configuratie; volgnummer: number } | null = null;
let volgnummers = 0;

/** For tests: forget the configuration in flight. */
export function vergeetOnderweg(): void {
  onderweg = null;
}

/** Lays `wijziging` over the configuration in flight, or else over `basis`. */
export function legOver(basis: Configuratie, wijziging: Wijziging): Configuratie {
  const huidig = onderweg?.config ?? basis;
  const delta = typeof wijziging === 'function' ? wijziging(huidig) : wijziging;
  return { ...huidig, ...delta };
}

/** The edit function: sends the whole new configuration through the command guard. */
export function useWijzig(): (wijziging: Wijziging) => Promise<boolean> {
  const beeld = useBeeld();
  const probeer = useProbeer();
  const config = useRef(beeld.staat.config);
  config.current = beeld.staat.config;
  return useCallback(
    (wijziging) => {
      const nieuw = legOver(config.current, wijziging);
      const volgnummer = ++volgnummers;
      onderweg = { config: nieuw, volgnummer };
      return probeer(api.wijzigConfig(nieuw)).finally(() => {
        setTimeout(() => {
          if (onderweg?.volgnummer === volgnummer) onderweg = null;
        }, ONDERWEG_MS);
      });
    },
    [probeer],
  );
}
