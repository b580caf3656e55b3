// Renders a piece of the interface against the mock backend and records the commands it sends.
import { act, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { vi } from 'vitest';
import { zetBackendVoorTest } from '../brug/backend';
import { Bron } from '../brug/bron';
import { maakMock } from '../mock/mock';
import { leesParameters } from '../mock/staat';

export const wachtEven = (ms = 0) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});

interface Opties {
  /** Commands refused with the given text instead of reaching the mock. */
  weiger?: Record<string, string>;
}

export async function metMock(zoek: string, inhoud: ReactNode, { weiger = {} }: Opties = {}) {
  const mock = maakMock(leesParameters(zoek, 'Mozilla/5.0 (X11; Linux x86_64)'), () => Date.now());
  const gevraagd: [string, Record<string, unknown> | undefined][] = [];
  zetBackendVoorTest({
    ...mock,
    vraag: (naam, args) => {
      gevraagd.push([naam, args]);
      if (naam in weiger) return Promise.reject(weiger[naam]);
      return mock.vraag(naam, args);
    },
  });
  const r = render(<Bron>{inhoud}</Bron>);
  await wachtEven();
  const opdrachten = () => gevraagd.map(([n]) => n).filter((n) => n !== 'beeld' && n !== 'site_catalogus');
  return { ...r, mock, gevraagd, opdrachten };
}
