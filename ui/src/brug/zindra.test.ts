import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { doorzichtig, inShell, installeerOntvanger, luister, roepAan, vensterActie, vensterLabel } from './zindra';

let berichten: string[];
let antwoord: (bericht: Record<string, unknown>) => unknown;

beforeEach(() => {
  berichten = [];
  antwoord = () => JSON.stringify({ ok: null });
  window.__ZINDRA__ = { venster: 'mini' };
  window.webkit = {
    messageHandlers: {
      zindra: {
        postMessage: async (tekst: string) => {
          berichten.push(tekst);
          return antwoord(JSON.parse(tekst));
        },
      },
    },
  };
});

afterEach(() => {
  delete window.__ZINDRA__;
  delete window.webkit;
});

describe('see-through windows', () => {
  it.each([
    ['schild', undefined, true],
    ['mini', undefined, true],
    ['schild', true, false],
    ['hoofd', undefined, false],
  ])('%s with ondoorzichtig %s is see-through: %s', (venster, ondoorzichtig, verwacht) => {
    window.__ZINDRA__ = { venster, ondoorzichtig };
    expect(doorzichtig(venster)).toBe(verwacht);
  });
});

describe('bridge to the shell', () => {
  it('sends commands and window calls as JSON text in the agreed shape', async () => {
    antwoord = (b) => JSON.stringify({ ok: b.soort === 'opdracht' ? { rondes: 3 } : null });
    await expect(roepAan('start_scroll', { minuten: 5 })).resolves.toEqual({ rondes: 3 });
    await expect(vensterActie('sleep')).resolves.toBeNull();
    await expect(roepAan('beeld')).resolves.toEqual({ rondes: 3 });
    expect(berichten).toEqual([
      '{"soort":"opdracht","naam":"start_scroll","args":{"minuten":5}}',
      '{"soort":"venster","actie":"sleep"}',
      '{"soort":"opdracht","naam":"beeld","args":{}}',
    ]);
  });

  it.each([
    ['{"fout":"Er loopt al een ronde."}', 'Er loopt al een ronde.'],
    ['{"fout":""}', ''],
    ['{"fout":"onbekend bericht"}', 'onbekend bericht'],
  ])('rejects with the refusal text of %s', async (tekst, fout) => {
    antwoord = () => tekst;
    await expect(roepAan('start_ronde')).rejects.toBe(fout);
  });

  it.each([['niet-json'], ['42'], ['{}'], ['null']])('rejects an unreadable answer %s with an error', async (tekst) => {
    antwoord = () => tekst;
    await expect(roepAan('beeld')).rejects.toBeInstanceOf(Error);
  });

  it('takes the window label from the shell and knows when it runs outside it', () => {
    expect(inShell()).toBe(true);
    expect(vensterLabel()).toBe('mini');
    delete window.__ZINDRA__;
    expect(inShell()).toBe(false);
    expect(vensterLabel()).toBe('hoofd');
  });

  it('delivers events to listeners as parsed data and drops payloads that are not JSON', () => {
    installeerOntvanger();
    const gezien: unknown[] = [];
    const stop = luister('beeld', (p) => gezien.push(p));
    const ander = vi.fn();
    luister('bericht', ander);
    const ontvang = window.__ZINDRA__!.ontvang!;
    ontvang('beeld', '{"a":1}');
    ontvang('beeld', 'null');
    ontvang('beeld', 'alert(1)');
    ontvang('beeld', '"<img src=x onerror=alert(1)>"');
    stop();
    ontvang('beeld', '{"a":2}');
    expect(gezien).toEqual([{ a: 1 }, null, '<img src=x onerror=alert(1)>']);
    expect(ander).not.toHaveBeenCalled();
    expect(window.__ZINDRA__!.venster).toBe('mini');
  });
});
