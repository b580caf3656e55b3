import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest } from '../../brug/backend';
import type { Apparaat, SyncBeeld } from '../../typen';
import { testBeeld, toon } from '../testbron';
import { ApparatenScherm } from './ApparatenScherm';
import { leesCode, plak } from './code';
import { syncStand } from './Gekoppeld';
import { apparaatRijen } from './lijst';

afterEach(() => {
  zetBackendVoorTest(null);
  vi.useRealTimers();
});

describe('reading codes', () => {
  it.each([
    ['r4tw8hjc', 'R4TW8HJC', false],
    ['zindra://koppel/r4tw-8hjc', 'R4TW8HJC', false],
    ['koppel/AB koppel/CDEF', 'CDEF', false],
    ['K7O', 'K7', true],
    ['1-ab', 'AB', true],
    ['ab cd-ef!gh jk', 'ABCDEFGH', false],
    ['é?', '', false],
  ])('%j reads as %s (foreign %s)', (tekst, code, vreemd) => expect(leesCode(tekst)).toEqual({ code, vreemd }));

  it('a paste completes the code held, or replaces it when it is whole', () => {
    expect(plak('ABCDE', 'fgh')).toEqual({ code: 'ABCDEFGH', vreemd: false });
    expect(plak('ABCDE', 'FGHJKL')).toEqual({ code: 'ABCDEFGH', vreemd: false });
    expect(plak('ABCDE', 'zindra://koppel/R4TW8HJC')).toEqual({ code: 'R4TW8HJC', vreemd: false });
  });
});

const apparaat = (id: string, extra: Partial<Apparaat> = {}): Apparaat => ({ id, naam: id, platform: 'ios', gezien: 0, live: false, ik: false, ...extra });
const sync = (extra: Partial<SyncBeeld>): SyncBeeld => ({ gekoppeld: true, status: 'live', apparaten: [], laatsteSync: null, wachtend: 0, verzoek: null, ...extra });

describe('device list and status', () => {
  it('this computer first, then live devices, then the latest seen; removed ones left out', () => {
    const lijst = [apparaat('oud', { gezien: 1 }), apparaat('nieuw', { gezien: 5 }), apparaat('live', { gezien: 2, live: true }), apparaat('ik', { ik: true, gezien: 0 }), apparaat('weg', { gezien: 9 })];
    const rijen = apparaatRijen(sync({ apparaten: lijst }), new Set(['weg']), { naam: 'Mac', platform: 'macos' }, 100);
    expect(rijen.map((r) => r.id)).toEqual(['ik', 'live', 'nieuw', 'oud']);
  });

  it.each([
    ['live', true, true],
    ['bij', false, true],
    ['offline', false, false],
    ['bezig', false, false],
  ] as const)('with status %s this computer is live: %s, a live peer is live: %s', (status, ik, ander) => {
    const rijen = apparaatRijen(sync({ status, apparaten: [apparaat('a', { live: true })] }), new Set(), { naam: 'Mijn Mac', platform: 'macos' }, 100);
    // The list lacks this computer, so it is added.
    expect(rijen[0]).toMatchObject({ id: 'ik', naam: 'Mijn Mac', platform: 'macos', gezien: 100, ik: true, nuLive: ik });
    expect(rijen[1].nuLive).toBe(ander);
  });

  it.each([
    [sync({ status: 'live' }), true, 'Je vuur brandt', 'Nog alleen deze computer. Laat hieronder een apparaat toe.'],
    [sync({ status: 'live' }), false, 'Alles loopt gelijk', 'Wat je hier doet, zie je op je andere apparaten terug.'],
    [sync({ status: 'bij', laatsteSync: 1000 - 5 * 60_000 }), false, 'Bijgewerkt 5 min geleden', 'Zindra kijkt vanzelf of er iets nieuws is.'],
    [sync({ status: 'bij' }), false, 'Bijgewerkt', 'Zindra kijkt vanzelf of er iets nieuws is.'],
    [sync({ status: 'offline', wachtend: 1 }), true, 'Geen verbinding', 'Hier loopt alles gewoon door; je wijzigingen gaan mee zodra het weer kan. Er staat 1 wijziging klaar.'],
    [sync({ status: 'offline', wachtend: 3 }), false, 'Geen verbinding', 'Hier loopt alles gewoon door; je wijzigingen gaan mee zodra het weer kan. Er staan 3 wijzigingen klaar.'],
    [sync({ status: 'bezig' }), false, 'Verbinden met je vuur', 'Hier kun je gewoon doorwerken.'],
  ])('status card %#', (s, alleen, titel, regel) => expect(syncStand(s, alleen, 1000)).toMatchObject({ titel, regel }));
});

const veld = () => screen.getByRole('textbox', { name: 'Code van het nieuwe apparaat, acht tekens' }) as HTMLInputElement;
const vakjes = () => [...document.querySelectorAll('.ap-vakjes .vak')].map((v) => v.textContent).join('');
const plakIn = (tekst: string) => fireEvent.paste(veld(), { clipboardData: { getData: () => tekst } });

describe('code entry', () => {
  it('pasting the join link in lower case fills all boxes and looks the device up; "Laat toe" admits it', async () => {
    const t = await toon(<ApparatenScherm actie={null} klaar={() => {}} />, testBeeld('rust'), {
      bekijk_code: () => ({ naam: 'Mijn iPhone', platform: 'ios' }),
      keur_code: () => 'Sanne’s iPhone',
    });
    await act(async () => plakIn('zindra://koppel/r4tw8hjc'));
    expect(vakjes()).toBe('R4TW8HJC');
    expect(t.opdrachten()).toEqual([['bekijk_code', { code: 'R4TW8HJC' }]]);
    expect(screen.getByText('Mijn iPhone wil aansluiten')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Laat toe' })));
    expect(t.opdrachten().at(-1)).toEqual(['keur_code', { code: 'R4TW8HJC' }]);
    expect(screen.getByText('Sanne’s iPhone zit nu in je vuur')).toBeTruthy();
    expect(vakjes()).toBe('');
    expect(document.activeElement).toBe(veld());
  });

  it('typing a foreign letter keeps the rest and shows the hint; pasting three onto five completes the code', async () => {
    const t = await toon(<ApparatenScherm actie={null} klaar={() => {}} />, testBeeld('rust'), { bekijk_code: () => ({ naam: 'Werk-pc', platform: 'windows' }) });
    fireEvent.change(veld(), { target: { value: 'K7O' } });
    expect(vakjes()).toBe('K7');
    expect(screen.getByText('In een code komen de letters I en O en de cijfers 0 en 1 niet voor.')).toBeTruthy();
    fireEvent.change(veld(), { target: { value: 'K7ABC' } });
    expect(screen.queryByText(/In een code komen/)).toBeNull();
    await act(async () => plakIn('dEf'));
    expect(vakjes()).toBe('K7ABCDEF');
    expect(t.opdrachten()).toEqual([['bekijk_code', { code: 'K7ABCDEF' }]]);
  });

  it('only the latest lookup counts, a refusal shows in the entry with a retry, Escape clears', async () => {
    const wachtend: ((w: unknown) => void)[] = [];
    await toon(<ApparatenScherm actie={null} klaar={() => {}} />, testBeeld('rust'), {
      bekijk_code: () => new Promise((goed, fout) => wachtend.push((w) => (w instanceof Error ? fout(w.message) : goed(w)))),
    });
    await act(async () => plakIn('AAAAAAAA'));
    await act(async () => plakIn('BBBBBBBB'));
    await act(async () => wachtend[1](new Error('Die code klopt niet of is verlopen.')));
    await act(async () => wachtend[0]({ naam: 'Te laat', platform: 'ios' }));
    expect(screen.queryByText(/Te laat/)).toBeNull();
    expect(screen.getByText('Die code klopt niet of is verlopen.')).toBeTruthy();
    expect(veld().getAttribute('aria-invalid')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Probeer opnieuw' }));
    expect(wachtend).toHaveLength(3);
    fireEvent.keyDown(veld(), { key: 'Escape' });
    expect(vakjes()).toBe('');
  });
});

describe('views', () => {
  it('the waiting view shows the code, its QR link and turns the chip accent in the last minute', async () => {
    vi.useFakeTimers({ now: 1_000_000, toFake: ['Date'] });
    const beeld = testBeeld('rust');
    beeld.sync.verzoek = { code: 'R4TW8HJC', verloopt: 1_050_000 };
    await toon(<ApparatenScherm actie={null} klaar={() => {}} />, beeld);
    expect(screen.getByRole('img', { name: 'Code R 4 T W 8 H J C' })).toBeTruthy();
    const chip = screen.getByRole('timer');
    expect(chip.textContent).toBe('Nog 0:50 geldig');
    expect(chip.className).toContain('accent');
    expect(screen.getByRole('img', { name: 'QR-code om deze computer aan te sluiten' })).toBeTruthy();
  });

  it('a removed device stays out while the next view model still lists it; a refused removal brings it back', async () => {
    let weiger = false;
    const beeld = testBeeld('gekoppeld');
    const t = await toon(<ApparatenScherm actie={null} klaar={() => {}} />, beeld, {
      verwijder_apparaat: () => {
        if (weiger) throw 'Geen verbinding.';
      },
    });
    const haalWeg = async (naam: string) => {
      await act(async () => fireEvent.click(screen.getByRole('button', { name: `Haal ${naam} eruit` })));
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Haal uit je vuur' })));
    };
    await haalWeg('Werk-pc');
    expect(t.opdrachten()).toEqual([['verwijder_apparaat', { apparaat: 'c3' }]]);
    expect(document.querySelector('.toast')?.textContent).toBe('Werk-pc is uit je vuur gehaald.');
    await t.zend(JSON.parse(JSON.stringify(beeld)));
    expect(screen.queryByText('Werk-pc')).toBeNull();
    expect(screen.getByText('2 apparaten')).toBeTruthy();
    weiger = true;
    await haalWeg('Mijn iPhone');
    expect(screen.getByRole('button', { name: 'Haal Mijn iPhone eruit' })).toBeTruthy();
    expect(document.querySelector('.toast.waarschuwing')?.textContent).toBe('Geen verbinding.');
  });

  it.each([
    ['Verlaat dit vuur', 'verlaat_vuur', 'Deze computer heeft je vuur verlaten. Wat hier staat blijft staan.'],
    ['Wis het hele vuur', 'wis_vuur', 'Je vuur is gewist. Wat hier staat blijft staan.'],
  ])('"%s" asks first, then sends %s and confirms with an info toast', async (knop, opdracht, tekst) => {
    const t = await toon(<ApparatenScherm actie={null} klaar={() => {}} />, testBeeld('gekoppeld'));
    fireEvent.click(screen.getByRole('button', { name: knop }));
    expect(t.opdrachten()).toEqual([]);
    await act(async () => fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: knop })));
    expect(t.opdrachten()).toEqual([[opdracht, {}]]);
    expect(document.querySelector('.toast:not(.waarschuwing)')?.textContent).toBe(tekst);
  });

  it('the name editor sends only a changed, non-blank name', async () => {
    const t = await toon(<ApparatenScherm actie={null} klaar={() => {}} />, testBeeld('gekoppeld'));
    const bewerk = async (tekst: string, toets: string) => {
      fireEvent.click(screen.getByRole('button', { name: 'Mijn MacBook Pro. Wijzig de naam van deze computer' }));
      const naam = screen.getByRole('textbox', { name: 'Naam van deze computer' });
      fireEvent.change(naam, { target: { value: tekst } });
      await act(async () => fireEvent.keyDown(naam, { key: toets }));
    };
    await bewerk('   ', 'Enter');
    await bewerk('Mijn MacBook Pro ', 'Enter');
    await bewerk('Anders', 'Escape');
    expect(t.opdrachten()).toEqual([]);
    await bewerk('  Studio  ', 'Enter');
    expect(t.opdrachten()).toEqual([['hernoem_apparaat', { naam: 'Studio' }]]);
    expect(document.activeElement?.className).toBe('ap-naam'); // the focus is back on the button
  });

  it('a refused request to join is a warning; the view follows the view model', async () => {
    const beeld = testBeeld('rust');
    const t = await toon(<ApparatenScherm actie={null} klaar={() => {}} />, beeld, {
      vraag_code: () => {
        throw 'De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.';
      },
    });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sluit aan bij je vuur' })));
    expect(document.querySelector('.toast.waarschuwing')?.textContent).toBe('De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.');
    await t.zend({ ...beeld, sync: { ...beeld.sync, verzoek: { code: 'ABCDEFGH', verloopt: Date.now() + 600_000 } } });
    expect(screen.getByRole('heading', { name: 'Wacht op goedkeuring' })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Annuleer' })));
    expect(t.opdrachten().at(-1)).toEqual(['annuleer_code', {}]);
    const gekoppeld = testBeeld('gekoppeld');
    await t.zend(gekoppeld);
    expect(within(document.querySelector('.ap-stand')!).getByRole('heading').textContent).toBe('Alles loopt gelijk');
  });
});
