// The devices of the fire as the linked view lists them.
import type { Apparaat, SyncBeeld } from '../../typen';

export interface ApparaatRij extends Apparaat {
  /** Shown as live: this computer while the channel is live, others by their own mark while in step. */
  nuLive: boolean;
}

/**
 * The view model's devices without those removed here; this computer added when the
 * list lacks it; this computer first, then live devices, then the latest seen.
 */
export function apparaatRijen(sync: SyncBeeld, weg: ReadonlySet<string>, eigen: { naam: string; platform: string }, nuMs: number): ApparaatRij[] {
  const live = sync.status === 'live';
  const anderenLive = live || sync.status === 'bij';
  const rijen: ApparaatRij[] = sync.apparaten
    .filter((a) => !weg.has(a.id))
    .map((a) => ({ ...a, nuLive: a.ik ? live : anderenLive && a.live }));
  if (!rijen.some((a) => a.ik))
    rijen.push({ id: 'ik', naam: eigen.naam, platform: eigen.platform, gezien: nuMs, live, ik: true, nuLive: live });
  const rang = (a: ApparaatRij) => (a.ik ? 0 : a.nuLive ? 1 : 2);
  return rijen.sort((a, b) => rang(a) - rang(b) || b.gezien - a.gezien);
}

export const apparatenTekst = (n: number) => (n === 1 ? '1 apparaat' : `${n} apparaten`);
