// Test set-up for the screens: a view model from the mock's scenarios and a
// backend that records every command and answers as the test says.
import { act, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { zetBackendVoorTest, type Backend } from '../brug/backend';
import { Bron } from '../brug/bron';
import { maakBeeld } from '../mock/beeld';
import { beginStaat, type MockStaat } from '../mock/staat';
import type { Beeld } from '../typen';

export function testBeeld(scenario = 'rust', pas?: (s: MockStaat) => void, nu = Date.now()): Beeld {
  const s = beginStaat({ scenario, platform: 'macos', venster: 'hoofd', bijwerken: null, proef: false, weiger: null, open: null }, nu);
  pas?.(s);
  return JSON.parse(JSON.stringify(maakBeeld(s, nu))) as Beeld;
}

type Antwoord = (args: Record<string, unknown>) => unknown;

export interface TestBron {
  gevraagd: [string, Record<string, unknown>][];
  /** The commands asked, without the view model and the catalogue. */
  opdrachten(): [string, Record<string, unknown>][];
  zend(beeld: Beeld): Promise<void>;
  autostart: { aan: boolean; weiger: unknown; gezet: boolean[] };
}

export async function toon(inhoud: ReactNode, beeld: Beeld, antwoorden: Record<string, Antwoord> = {}): Promise<TestBron & ReturnType<typeof render>> {
  let huidig = beeld;
  const luisteraars = new Set<(p: unknown) => void>();
  const gevraagd: [string, Record<string, unknown>][] = [];
  const autostart = { aan: false, weiger: undefined as unknown, gezet: [] as boolean[] };
  const backend: Backend = {
    venster: 'hoofd',
    async vraag(naam, args = {}) {
      gevraagd.push([naam, args]);
      if (naam === 'beeld') return huidig;
      if (naam === 'site_catalogus') return [];
      const a = antwoorden[naam];
      return a ? await a(args) : null;
    },
    luister(naam, f) {
      if (naam !== 'beeld') return () => {};
      luisteraars.add(f);
      return () => void luisteraars.delete(f);
    },
    autostart: {
      staatAan: async () => autostart.aan,
      zet: async (aan) => {
        autostart.gezet.push(aan);
        if (autostart.weiger !== undefined) throw autostart.weiger;
        return null;
      },
    },
  };
  zetBackendVoorTest(backend);
  const r = render(<Bron>{inhoud}</Bron>);
  await act(async () => {});
  return {
    ...r,
    gevraagd,
    autostart,
    opdrachten: () => gevraagd.filter(([n]) => n !== 'beeld' && n !== 'site_catalogus'),
    zend: async (b) => {
      huidig = b;
      await act(async () => luisteraars.forEach((f) => f(b)));
    },
  };
}
