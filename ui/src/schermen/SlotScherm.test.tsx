import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest, type Backend } from '../brug/backend';
import { Bron } from '../brug/bron';
import { maakMock } from '../mock/mock';
import { SlotScherm } from './SlotScherm';
import { vergeetIconen } from './slot/AppIcoon';
import { vergeetBrowsers } from './slot/useBrowsers';

const NU = new Date(2026, 2, 4, 10, 0).getTime();

// The whole screen renders at every step; a loaded machine needs more than the default.
vi.setConfig({ testTimeout: 30_000 });

/** The mock backend of a scenario, recording every command with its arguments. */
function start(scenario: string, { weiger = {} as Record<string, string>, stil = false } = {}) {
  const mock = maakMock({ scenario, platform: 'macos', venster: 'hoofd', bijwerken: null, proef: false, weiger: null, open: null }, () => Date.now());
  const gestuurd: [string, Record<string, unknown> | undefined][] = [];
  const b: Backend = {
    ...mock,
    // Quiet: the first view model stays, no later "beeld" events.
    luister: (naam, f) => (stil && naam === 'beeld' ? () => {} : mock.luister(naam, f)),
    vraag: (naam, args) => {
      gestuurd.push([naam, args]);
      return naam in weiger ? Promise.reject(weiger[naam]) : mock.vraag(naam, args);
    },
  };
  zetBackendVoorTest(b);
  const klaar = vi.fn();
  const weergave = render(
    <Bron>
      <SlotScherm actie={null} klaar={klaar} />
    </Bron>,
  );
  const verder = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
  const opdrachten = (naam: string) => gestuurd.filter(([n]) => n === naam).map(([, a]) => a);
  return { ...weergave, gestuurd, opdrachten, verder };
}

beforeEach(() => {
  vi.useFakeTimers({ now: NU });
  vergeetBrowsers();
  vergeetIconen();
});
afterEach(() => {
  zetBackendVoorTest(null);
  vi.useRealTimers();
});

const knop = (naam: string | RegExp) => screen.getByRole('button', { name: naam });
const toast = () => document.querySelector('.toast');

describe('SlotScherm websites', () => {
  it('adds sites and tells what the answer meant', async () => {
    const { verder, opdrachten } = start('rust');
    await verder(300);
    const veld = screen.getByLabelText('Voeg een website toe') as HTMLInputElement;
    expect(knop('Voeg toe').hasAttribute('disabled')).toBe(true);

    fireEvent.change(veld, { target: { value: 'instagram.com' } });
    fireEvent.submit(veld.form!);
    await verder();
    expect(veld.value).toBe('');
    expect(toast()?.textContent).toBe('instagram.com stond al op de lijst.');

    // X needs x.com (there) and twitter.com: adding the last one turns the tile on.
    fireEvent.change(veld, { target: { value: ' https://twitter.com/, ' } });
    fireEvent.submit(veld.form!);
    await verder();
    expect(opdrachten('sites_erbij').at(-1)).toEqual({ invoer: ['https://twitter.com/'] });
    expect(toast()?.textContent).toBe('X staat nu aan.');
    expect(knop('X').getAttribute('aria-pressed')).toBe('true');
    // Its rules leave the own websites (which are now none at all).
    expect(screen.queryByRole('list', { name: 'Eigen websites' })?.textContent ?? '').not.toContain('x.com');
  });

  it('a refusal shows as a warning and selects the text for correction', async () => {
    const { verder } = start('rust');
    await verder(300);
    const veld = screen.getByLabelText('Voeg een website toe') as HTMLInputElement;
    fireEvent.change(veld, { target: { value: 'geen website' } });
    const selecteer = vi.spyOn(veld, 'select');
    fireEvent.submit(veld.form!);
    await verder();
    expect(toast()?.className).toContain('waarschuwing');
    expect(toast()?.textContent).toBe('Dat is geen website. Probeer iets als youtube.com.');
    expect(veld.value).toBe('geen website');
    expect(selecteer).toHaveBeenCalled();
  });

  it('tiles and group buttons send the entry domains', async () => {
    const { verder, opdrachten } = start('rust');
    await verder(300);
    fireEvent.click(knop('Threads'));
    await verder();
    expect(opdrachten('sites_erbij').at(-1)).toEqual({ invoer: ['threads.com', 'threads.net'] });
    fireEvent.click(knop('Threads'));
    await verder();
    expect(opdrachten('sites_weg').at(-1)).toEqual({ sites: ['threads.com', 'threads.net'] });
    fireEvent.click(knop('Zet alles van Winkelen op slot'));
    await verder();
    // Amazon's three shops go along.
    expect(opdrachten('sites_erbij').at(-1)?.invoer).toHaveLength(10);
    fireEvent.click(knop('Haal alles van Winkelen van het slot'));
    await verder();
    expect(opdrachten('sites_weg').at(-1)?.sites).toHaveLength(10);
  });
});

describe('SlotScherm under a closed vault', () => {
  it('asks before "Alles aan", and fixes what may not be loosened', async () => {
    const { verder, opdrachten } = start('kluis');
    await verder(300);
    expect(screen.getByRole('note').textContent).toBe(
      'Kluis: wijzigen kan tijdens een openingstijd. Erbij zetten kan altijd, weghalen niet. Volgende openingstijd: 12:30.',
    );
    expect(knop('Haal x.com van de lijst: kan nu niet, de kluis is dicht').hasAttribute('disabled')).toBe(true);
    expect(knop('Haal Discord van het slot: kan nu niet, de kluis is dicht').hasAttribute('disabled')).toBe(true);
    expect(knop('Instagram').hasAttribute('disabled')).toBe(true);
    expect(knop('Facebook').hasAttribute('disabled')).toBe(false);
    expect(screen.getByRole('radio', { name: /Alleen tijdens een ronde/ }).hasAttribute('disabled')).toBe(true);

    fireEvent.click(knop('Zet alles van Video op slot'));
    const vraag = screen.getByRole('dialog', { name: 'Alles van Video op slot?' });
    expect(opdrachten('sites_erbij')).toEqual([]);
    fireEvent.click(within(vraag).getByRole('button', { name: 'Zet op slot' }));
    await verder();
    // YouTube is on already; its Shorts rule goes along with the rest.
    expect(opdrachten('sites_erbij')).toEqual([{ invoer: expect.arrayContaining(['youtube.com/shorts', 'netflix.com']) }]);
    expect(opdrachten('sites_erbij')[0]?.invoer).not.toContain('youtube.com');
    expect(knop('Haal alles van Video van het slot').hasAttribute('disabled')).toBe(true);
  });
});

describe('SlotScherm status and range', () => {
  it('lists browsers lacking permission and scrolls to the browsers on the card', async () => {
    const { verder, container } = start('meekijken');
    await verder(300);
    const kaart = knop(/Zindra mag nog niet meekijken in Zen/);
    expect(kaart.textContent).toContain('Regel het');
    const scroll = vi.fn();
    (container.querySelector('#slot-browsers') as HTMLElement).scrollIntoView = scroll;
    fireEvent.click(kaart);
    await verder(20);
    expect(scroll).toHaveBeenCalledWith({ block: 'start', behavior: 'smooth' });
    expect(container.querySelector('.slot-browsers.flits')).not.toBeNull();
    await verder(1800);
    expect(container.querySelector('.slot-browsers.flits')).toBeNull();
  });

  it('moves the range focus with the arrow keys and sends the choice', async () => {
    const { verder, opdrachten } = start('rust');
    await verder(300);
    expect(screen.getByText('Dicht tot je tegoed verzilvert.')).toBeTruthy();
    expect(screen.getByText('Voor 5 websites en 1 app op deze computer.')).toBeTruthy();
    const altijd = screen.getByRole('radio', { name: /Altijd/ });
    const ronde = screen.getByRole('radio', { name: /Alleen tijdens een ronde/ });
    altijd.focus();
    fireEvent.keyDown(altijd, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(ronde);
    fireEvent.keyDown(ronde, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(altijd);
    fireEvent.click(ronde);
    await verder();
    expect(opdrachten('zet_bereik')).toEqual([{ bereik: 'ronde' }]);
    expect(screen.getByText('Gaat dicht zodra de vlam brandt.')).toBeTruthy();
    fireEvent.click(knop('Bekijk het slot'));
    await verder();
    expect(opdrachten('toon_schild_voorbeeld')).toHaveLength(1);
  });
});

describe('SlotScherm safety net', () => {
  it('a pending switch-off counts down to 0:00 and can be taken back', async () => {
    const { verder, opdrachten } = start('bedenktijd', { stil: true });
    await verder(300);
    const timer = screen.getByRole('timer', { name: 'Resterende bedenktijd' });
    expect(timer.textContent).toBe('nog 23:12:00');
    expect(screen.getByText('Je vangnet staat nog')).toBeTruthy();
    expect(screen.getByText('morgen 09:12')).toBeTruthy();
    const uit = NU + 1392 * 60_000;
    vi.setSystemTime(uit - 3000);
    await verder(1000);
    expect(timer.textContent).toMatch(/^nog 0:0[123]$/);
    await verder(3000);
    expect(timer.textContent).toBe('nog 0:00');
    fireEvent.click(knop('Laat het toch aan'));
    await verder();
    expect(opdrachten('vangnet_uit_annuleren')).toHaveLength(1);
  });

  it('switching off asks first', async () => {
    const { verder, opdrachten } = start('kluis');
    await verder(300);
    fireEvent.click(knop('Zet uit (24 uur bedenktijd)'));
    fireEvent.click(within(screen.getByRole('dialog', { name: 'Vangnet uitzetten?' })).getByRole('button', { name: 'Vraag uitzetten aan' }));
    await verder();
    expect(opdrachten('vangnet_uit_aanvragen')).toHaveLength(1);
    expect(screen.getByRole('timer').textContent).toBe('nog 24:00:00');
  });
});
