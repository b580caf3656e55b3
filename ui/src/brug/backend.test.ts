import { afterEach, describe, expect, it } from 'vitest';
import { backend, startBackend, zetBackendVoorTest } from './backend';

afterEach(() => {
  zetBackendVoorTest(null);
  delete window.__ZINDRA__;
  delete window.webkit;
  history.replaceState(null, '', '/');
});

describe('startBackend', () => {
  it('outside the shell makes the mock once, with the window label from the address', async () => {
    history.replaceState(null, '', '/?venster=mini&scenario=brandt');
    const [a, b] = await Promise.all([startBackend(), startBackend()]);
    expect(a).toBe(b);
    expect(await startBackend()).toBe(a);
    expect(backend()).toBe(a);
    expect(a.venster).toBe('mini');
    await expect(a.vraag('schild_stand')).resolves.toBeNull();
    expect(((await a.vraag('beeld')) as { staat: { phase: string } }).staat.phase).toBe('burning');
  });

  it('inside the shell uses the bridge and installs the event receiver', async () => {
    const berichten: string[] = [];
    window.__ZINDRA__ = { venster: 'schild' };
    window.webkit = { messageHandlers: { zindra: { postMessage: async (t: string) => (berichten.push(t), '{"ok":true}') } } };
    const b = await startBackend();
    expect(b.venster).toBe('schild');
    await expect(b.autostart.staatAan()).resolves.toBe(true);
    await b.autostart.zet(false);
    expect(berichten).toEqual([
      '{"soort":"opdracht","naam":"autostart_staat","args":{}}',
      '{"soort":"opdracht","naam":"zet_autostart","args":{"aan":false}}',
    ]);
    const gezien: unknown[] = [];
    b.luister('schild', (p) => gezien.push(p));
    window.__ZINDRA__.ontvang!('schild', 'null');
    expect(gezien).toEqual([null]);
  });
});
