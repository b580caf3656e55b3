// The one bridge object of the page: the program inside our shell, the mock
// backend in an ordinary browser.
import type { OpdrachtArgs } from './api';
import type { Opdrachten } from './opdrachten';
import { inShell, installeerOntvanger, luister, roepAan, vensterLabel } from './zindra';

export interface Backend {
  vraag(naam: string, args?: Record<string, unknown>): Promise<unknown>;
  luister(naam: string, f: (payload: unknown) => void): () => void;
  venster: string;
  autostart: { staatAan(): Promise<boolean>; zet(aan: boolean): Promise<unknown> };
}

let belofte: Promise<Backend> | null = null;
let klaar: Backend | null = null;

const opdracht = <N extends keyof Opdrachten>(naam: N, ...args: OpdrachtArgs<N>) => roepAan(naam, args[0]);

function echteBrug(): Backend {
  installeerOntvanger();
  return {
    vraag: roepAan,
    luister,
    venster: vensterLabel(),
    autostart: {
      staatAan: async () => (await opdracht('autostart_staat')) === true,
      zet: (aan) => opdracht('zet_autostart', { aan }),
    },
  };
}

export function startBackend(): Promise<Backend> {
  belofte ??= (async () => {
    const b = inShell() ? echteBrug() : (await import('../mock/mock')).maakMock();
    klaar = b;
    return b;
  })();
  return belofte;
}

/** The started backend; throws before `startBackend` has finished. */
export function backend(): Backend {
  if (!klaar) throw new Error('startBackend() is nog niet klaar');
  return klaar;
}

/** For tests: use this backend as if `startBackend` had made it. */
export function zetBackendVoorTest(b: Backend | null): void {
  klaar = b;
  belofte = b ? Promise.resolve(b) : null;
}
