import { act, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest } from '../brug/backend';
import { schermVoorToets } from './schermen';
import { SchildVenster } from './SchildVenster';

const toets = (key: string, mods: Partial<Record<'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey', boolean>> = {}) => ({
  key, metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, ...mods,
});

describe('shortcut keys', () => {
  it.each([
    [toets('1', { metaKey: true }), 'vlam'],
    [toets('5', { ctrlKey: true }), 'instellingen'],
    [toets(',', { metaKey: true }), 'instellingen'],
    [toets('3', { ctrlKey: true }), 'inzichten'],
    [toets('1', { metaKey: true, shiftKey: true }), null],
    [toets('2', { ctrlKey: true, altKey: true }), null],
    [toets('6', { ctrlKey: true }), null],
    [toets('0', { ctrlKey: true }), null],
    [toets('2'), null],
  ])('%j goes to %s', (e, scherm) => expect(schermVoorToets(e)).toBe(scherm));
});

describe('SchildVenster', () => {
  afterEach(() => zetBackendVoorTest(null));

  it('sends one action for two quick Escapes and fetches the state again afterwards', async () => {
    const gevraagd: string[] = [];
    let klaar!: () => void;
    const stand = {
      doelwit: 'Discord', soort: 'slot', voorbeeld: false, brandt: true, rondeStart: 1, rondeEinde: 2, vlamSchaal: 1,
      klokVerschil: 0, tekst: { titel: 'Het slot is open', ondertitel: '', primair: 'Blijf hier', actie: null, open: true },
    };
    zetBackendVoorTest({
      venster: 'schild',
      vraag: async (naam, args) => {
        gevraagd.push(args?.actie ? `${naam} ${args.actie}` : naam);
        if (naam === 'schild_actie') await new Promise<void>((r) => (klaar = r));
        return naam === 'schild_stand' ? stand : null;
      },
      luister: () => () => {},
      autostart: { staatAan: async () => false, zet: async () => null },
    });
    vi.stubGlobal('matchMedia', () => ({ matches: true, addEventListener() {}, removeEventListener() {} }));
    const { container } = render(<SchildVenster />);
    await act(async () => {});
    // Open lock while a round burns: the calm flame, no ring.
    expect(container.querySelector('.ring')).toBeNull();
    expect(container.querySelector('.vlam')?.getAttribute('style')).toContain('height: 148.8px');
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.keyDown(window, { key: 'Escape' });
    await act(async () => klaar());
    expect(gevraagd.filter((g) => g.startsWith('schild_actie'))).toEqual(['schild_actie oke']);
    expect(gevraagd.at(-1)).toBe('schild_stand');
    vi.unstubAllGlobals();
  });

  it("says what this session cannot enforce, and nothing where it can", async () => {
    const lijn = 'Log opnieuw in om Zindra apps te laten verbergen: de GNOME-uitbreiding is geïnstalleerd maar nog niet actief.';
    let beperking: string | null = lijn;
    zetBackendVoorTest({
      venster: 'schild',
      vraag: async (naam) => naam === 'schild_stand' ? {
        doelwit: 'Discord', soort: 'slot', voorbeeld: false, brandt: false, rondeStart: null, rondeEinde: null,
        vlamSchaal: 1, klokVerschil: 0, beperking,
        tekst: { titel: 'Discord staat op slot', ondertitel: '', primair: 'Oké', actie: null, open: false },
      } : null,
      luister: () => () => {},
      autostart: { staatAan: async () => false, zet: async () => null },
    });
    vi.stubGlobal('matchMedia', () => ({ matches: true, addEventListener() {}, removeEventListener() {} }));
    const { container, unmount } = render(<SchildVenster />);
    await act(async () => {});
    expect(container.querySelector('.beperking')?.textContent).toBe(lijn);
    unmount();
    beperking = null;
    const tweede = render(<SchildVenster />);
    await act(async () => {});
    expect(tweede.container.querySelector('.beperking')).toBeNull();
    vi.unstubAllGlobals();
  });
});
