// The main window's screens load when first asked for: a window that starts
// hidden, or only ever shows the flame, parses and keeps only what it shows.
// The bundler makes each import below a chunk of its own.
import type { ComponentType } from 'react';
import { isScherm, type SchermId, type SchermProps } from './schermen';

export type SchermComponent = ComponentType<SchermProps>;

const laders: Record<SchermId, () => Promise<SchermComponent>> = {
  vlam: () => import('../schermen/Vlam').then((m) => m.VlamScherm),
  slot: () => import('../schermen/SlotScherm').then((m) => m.SlotScherm),
  inzichten: () => import('../schermen/inzichten/InzichtenScherm').then((m) => m.InzichtenScherm),
  apparaten: () => import('../schermen/apparaten/ApparatenScherm').then((m) => m.ApparatenScherm),
  instellingen: () => import('../schermen/instellingen/InstellingenScherm').then((m) => m.InstellingenScherm),
};

const geladen = new Map<SchermId, SchermComponent>();
const onderweg = new Map<SchermId, Promise<SchermComponent>>();

/** The screen's component once it has loaded, else undefined. */
export const geladenScherm = (id: SchermId): SchermComponent | undefined => geladen.get(id);

/** Loads a screen once; a failed load is tried again on the next call. */
export function laadScherm(id: SchermId): Promise<SchermComponent> {
  let p = onderweg.get(id);
  if (!p) {
    p = laders[id]().then(
      (c) => {
        geladen.set(id, c);
        return c;
      },
      (e: unknown) => {
        onderweg.delete(id);
        throw e;
      },
    );
    onderweg.set(id, p);
  }
  return p;
}

/** The first screen: the address parameter `scherm` when it names one, else the flame. */
export function eersteScherm(): SchermId {
  const s = new URLSearchParams(location.search).get('scherm');
  return isScherm(s) ? s : 'vlam';
}
