import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest } from '../brug/backend';
import { CATALOGUS } from '../mock/gegevens';
import { metMock, wachtEven } from '../schermen/testhulp';
import { vergeetBrowsers } from '../schermen/slot/useBrowsers';
import { Welkom } from './Welkom';
import {
  beginKeuze, demoBeeld, demoStijging, kiesTegels, tegelWijziging, volgendeStap, vorigeStap, welkomToets, zichtbareStappen,
} from './welkom';

describe('welcome rules', () => {
  it('shows the permission step only on macOS and Linux while sites are locked', () => {
    expect(zichtbareStappen('macos', true)).toEqual(['welkom', 'werking', 'slot', 'toestemming', 'blijf', 'telefoon']);
    expect(zichtbareStappen('linux', true)).toEqual(zichtbareStappen('macos', true));
    expect(zichtbareStappen('linux', false)).not.toContain('toestemming');
    expect(zichtbareStappen('macos', false)).not.toContain('toestemming');
    expect(zichtbareStappen('windows', true)).toHaveLength(5);
    const getoond = zichtbareStappen('macos', false);
    expect(volgendeStap('slot', getoond)).toBe('blijf');
    expect(vorigeStap('blijf', getoond)).toBe('slot');
    expect(vorigeStap('welkom', getoond)).toBeNull();
    expect(volgendeStap('telefoon', getoond)).toBeNull();
  });

  it('picks twelve tiles, the known distractions first, and whole sites only after them', () => {
    const tegels = kiesTegels(CATALOGUS);
    expect(tegels.map((t) => t.naam)).toEqual([
      'Instagram', 'TikTok', 'YouTube', 'X', 'Reddit', 'Facebook', 'Netflix', 'Twitch', 'NU.nl', 'LinkedIn', 'WhatsApp Web', 'Discord',
    ]);
    const metPad = [{ naam: 'Pad', domeinen: ['voorbeeld.nl/video'], groep: 'video' as const }, ...CATALOGUS.slice(0, 2)];
    expect(kiesTegels(metPad).map((t) => t.naam)).toEqual(['Instagram', 'TikTok']);
    expect(kiesTegels([])).toEqual([]);
  });

  it('starts from the lock list when it holds sites, else from five well-known ones', () => {
    const tegels = kiesTegels(CATALOGUS);
    expect([...beginKeuze(tegels, [])]).toEqual(['Instagram', 'TikTok', 'YouTube', 'X', 'Reddit']);
    // X needs both of its domains on the list.
    expect([...beginKeuze(tegels, ['x.com', 'netflix.com', 'voorbeeld.nl'])]).toEqual(['Netflix']);
  });

  it('removes the rules of unchosen tiles that are locked and adds the chosen ones', () => {
    const tegels = kiesTegels(CATALOGUS);
    const w = tegelWijziging(tegels, new Set(['YouTube']), ['x.com', 'twitter.com', 'youtube.com', 'voorbeeld.nl']);
    expect(w).toEqual({ weg: ['x.com', 'twitter.com'], erbij: ['youtube.com'] });
  });

  it.each([
    [0, null, false, 0.3, { deel: 0, ring: 0 }],
    [1, null, false, 0.3, { deel: 1, ring: 0.3 }],
    [2, null, false, 0.3, { deel: 2, ring: 1 }],
    [2, 1, false, 0.3, { deel: 1, ring: 0.68 }],
    [0, null, true, 0, { deel: 1, ring: 0.68 }],
    [0, 2, true, 0, { deel: 2, ring: 1 }],
  ])('demonstration at part %i, held %s, reduced %s', (loopt, vast, minder, stijging, verwacht) =>
    expect(demoBeeld(loopt, vast, minder, stijging)).toEqual(verwacht),
  );

  it('fills the demonstration ring before the burning part ends', () => {
    expect(demoStijging(1900)).toBeCloseTo(0.5);
    expect(demoStijging(4000)).toBe(1);
  });

  const toets = (key: string, o: Partial<Record<'repeat' | 'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'isComposing', boolean>> = {}) => ({
    key, repeat: false, metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, isComposing: false, ...o,
  });
  it.each([
    [toets('Enter'), false, 'vooruit'],
    [toets('Enter'), true, null],
    [toets('Escape'), true, 'terug'],
    [toets('Enter', { repeat: true }), false, null],
    [toets('Enter', { shiftKey: true }), false, null],
    [toets('Escape', { metaKey: true }), false, null],
    [toets('Enter', { isComposing: true }), false, null],
    [toets('a'), false, null],
  ])('key %j with a focused button %s', (e, knop, actie) => expect(welkomToets(e, knop)).toBe(actie));
});

describe('Welkom', { timeout: 15_000 }, () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date(2026, 2, 11, 10, 0).getTime() });
    vergeetBrowsers();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    zetBackendVoorTest(null);
  });

  const enter = async (o: { repeat?: boolean } = {}) => {
    fireEvent.keyDown(window, { key: 'Enter', ...o });
    await wachtEven(10);
  };
  const stap = () => document.querySelector('.welkom')?.getAttribute('data-stap');
  const voortgang = () => screen.getByRole('img', { name: /^Stap \d van \d$/ }).getAttribute('aria-label');

  it('walks through every step on macOS, locks the chosen sites, sets start at login and lights the flame', async () => {
    const klaar = vi.fn();
    const { opdrachten, gevraagd, mock } = await metMock('scenario=nieuw&platform=macos', <Welkom klaar={klaar} />);
    const zet = vi.spyOn(mock.autostart, 'zet');
    expect(voortgang()).toBe('Stap 1 van 6');
    await enter();
    await enter({ repeat: true }); // a held Enter moves one step only
    expect(stap()).toBe('werking');
    await enter();
    expect(stap()).toBe('slot');
    fireEvent.click(screen.getByRole('button', { name: 'X' })); // unchoose one of the five
    expect(screen.getByText('4 websites op slot')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /^Zet 4 websites op slot/ }));
    await wachtEven(10);
    expect(gevraagd.find(([n]) => n === 'sites_erbij')?.[1]).toEqual({
      invoer: ['instagram.com', 'tiktok.com', 'youtube.com', 'reddit.com'],
    });
    expect(stap()).toBe('toestemming');
    await wachtEven(10);
    expect(screen.getByText('Safari')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Later regelen' })).toBeTruthy();
    await enter();
    expect(stap()).toBe('blijf');
    await enter();
    expect(zet).toHaveBeenCalledWith(true);
    expect(stap()).toBe('telefoon');
    expect(screen.queryByRole('button', { name: 'Sla over' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /^Ontsteek je eerste vlam/ }));
    await wachtEven(10);
    expect(opdrachten()).toContain('start_ronde');
    expect(klaar).toHaveBeenCalledTimes(1);
  });

  it('on Linux says that the accessibility it switches on is desktop-wide and stays on, before it is switched', async () => {
    await metMock('scenario=nieuw&platform=linux', <Welkom klaar={() => {}} />);
    await enter();
    await enter();
    await enter();
    expect(stap()).toBe('toestemming');
    await wachtEven(10);
    const uitleg = screen.getByText(/toegankelijkheid van je bureaublad/);
    expect(uitleg.textContent).toContain('geldt voor je hele bureaublad en blijft aan, ook als je Zindra stopt of verwijdert.');
  });

  it('on Windows shows five steps and never asks for browser permission', async () => {
    await metMock('scenario=nieuw&platform=windows', <Welkom klaar={() => {}} />);
    expect(voortgang()).toBe('Stap 1 van 5');
    await enter();
    await enter();
    await enter();
    expect(stap()).toBe('blijf');
    expect(screen.getByText('Blijft in het systeemvak')).toBeTruthy();
    expect(screen.getByText('Ctrl')).toBeTruthy();
  });

  it('without websites skips the permission step; going back returns to the tiles', async () => {
    const { opdrachten } = await metMock('scenario=nieuw&platform=macos', <Welkom klaar={() => {}} />);
    await enter();
    await enter();
    for (const naam of ['Instagram', 'TikTok', 'YouTube', 'X', 'Reddit']) fireEvent.click(screen.getByRole('button', { name: naam }));
    expect(screen.getByText('Nog niets op slot')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Later kiezen' })).toBeNull();
    await enter();
    expect(stap()).toBe('blijf');
    expect(voortgang()).toBe('Stap 4 van 5');
    expect(opdrachten().filter((o) => o.startsWith('sites'))).toEqual([]);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(stap()).toBe('slot');
  });

  it('removes a preselected tile that is unchosen, and keeps the permission step for other sites', async () => {
    // "rust": five sample sites are locked; a site that no tile covers keeps the list non-empty.
    const { gevraagd, mock } = await metMock('scenario=rust&platform=macos', <Welkom klaar={() => {}} />);
    await act(async () => {
      await mock.vraag('sites_erbij', { invoer: ['voorbeeld.nl'] });
    });
    await enter();
    await enter();
    for (const knop of screen.getAllByRole('button', { pressed: true })) fireEvent.click(knop);
    await enter();
    const weg = gevraagd.find(([n]) => n === 'sites_weg')?.[1] as { sites: string[] };
    expect(weg.sites).toContain('instagram.com');
    expect(weg.sites).not.toContain('voorbeeld.nl');
    expect(stap()).toBe('toestemming');
  });

  it('with strict chips in use ends with "Naar je vlam" and lights nothing', async () => {
    const klaar = vi.fn();
    const { opdrachten } = await metMock('scenario=strikt&platform=windows', <Welkom klaar={klaar} />);
    for (let i = 0; i < 4; i++) await enter();
    expect(stap()).toBe('telefoon');
    expect(screen.queryByRole('button', { name: 'Eerst rondkijken' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Naar je vlam' }));
    await wachtEven(10);
    expect(klaar).toHaveBeenCalled();
    expect(opdrachten()).not.toContain('start_ronde');
  });

  it('warns when start at login cannot be set, and moves on', async () => {
    const { mock } = await metMock('scenario=nieuw&platform=windows', <Welkom klaar={() => {}} />);
    vi.spyOn(mock.autostart, 'staatAan').mockRejectedValue(new Error('geen toegang'));
    for (let i = 0; i < 4; i++) await enter();
    expect(stap()).toBe('telefoon');
    expect(screen.getByText('Meestarten instellen lukte niet. Je kunt het later aanzetten bij Instellingen.')).toBeTruthy();
  });

  it('under reduced motion the demonstration rests on the burning flame', async () => {
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: q.includes('reduce'), addEventListener() {}, removeEventListener() {} }));
    await metMock('scenario=nieuw&platform=macos', <Welkom klaar={() => {}} />);
    await enter();
    expect(document.querySelector('.welkom-bijschrift')?.textContent).toBe('Focus · de vlam brandt');
    await wachtEven(12_000);
    expect(document.querySelector('.welkom-bijschrift')?.textContent).toBe('Focus · de vlam brandt');
    expect(document.querySelector('.welkom-spel li.nu')?.textContent).toContain('Laat hem branden');
  });
});
