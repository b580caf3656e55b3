import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../brug/api';
import { zetBackendVoorTest, type Backend } from '../../brug/backend';
import { Bron, useBeeld, useProbeer } from '../../brug/bron';
import { maakMock } from '../../mock/mock';
import type { Configuratie } from '../../typen';
import { NavigatieContext } from '../../vensters/schermen';
import { SlotInstellingen, type SlotWijzig } from './SlotInstellingen';

// Wednesday 10:00: the mock's schedule opens at 12:30 on weekdays and at 20:00 every day.
const NU = new Date(2026, 2, 4, 10, 0).getTime();
vi.setConfig({ testTimeout: 30_000 });

// Like the settings' edit: changes build on the last configuration sent.
let onderweg: Configuratie | null = null;

function Proef() {
  const beeld = useBeeld();
  const probeer = useProbeer();
  const wijzig: SlotWijzig = (w) => {
    const c = onderweg ?? beeld.staat.config;
    onderweg = { ...c, ...(typeof w === 'function' ? w(c) : w) };
    return probeer(api.wijzigConfig(onderweg));
  };
  return <SlotInstellingen wijzig={wijzig} />;
}

function start(scenario: string) {
  const mock = maakMock({ scenario, platform: 'macos', venster: 'hoofd', bijwerken: null, proef: false, weiger: null, open: null }, () => Date.now());
  const configs: Configuratie[] = [];
  const b: Backend = {
    ...mock,
    vraag: (naam, args) => {
      if (naam === 'wijzig_config') configs.push(args!.config as Configuratie);
      return mock.vraag(naam, args);
    },
  };
  zetBackendVoorTest(b);
  const ga = vi.fn();
  render(
    <Bron>
      <NavigatieContext.Provider value={ga}>
        <Proef />
      </NavigatieContext.Provider>
    </Bron>,
  );
  const verder = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
  return { configs, ga, verder };
}

beforeEach(() => {
  vi.useFakeTimers({ now: NU });
  onderweg = null;
});
afterEach(() => {
  zetBackendVoorTest(null);
  vi.useRealTimers();
});

const rij = (n: number) => screen.getByRole('group', { name: `Openingstijd ${n}` });

describe('opening windows', () => {
  it('shows a verdict per window and sends day and time changes', async () => {
    const { configs, verder } = start('schema');
    await verder();
    expect(within(rij(1)).getByText('Ma–vr · 30 min open.')).toBeTruthy();
    expect(within(rij(2)).getByText('Elke dag · 1 u 30 m open.')).toBeTruthy();
    expect(screen.getByText(/Volgende openingstijd: 12:30/)).toBeTruthy();

    fireEvent.click(within(rij(1)).getByRole('button', { name: 'zondag' }));
    await verder();
    expect(configs.at(-1)!.tijdvakken[0].dagen).toEqual([1, 2, 3, 4, 5, 6]);

    const van = within(rij(2)).getByLabelText('Open van') as HTMLInputElement;
    fireEvent.change(van, { target: { value: '07:50' } });
    // The verdict follows what is typed before it is sent.
    expect(rij(2).querySelector('.oordeel')?.textContent).toBe('Elke dag · 13 u 40 m open.');
    fireEvent.blur(van);
    await verder();
    expect(configs.at(-1)!.tijdvakken[1]).toMatchObject({ startMinuut: 470, eindMinuut: 1290 });

    const tot = within(rij(2)).getByLabelText('Tot') as HTMLInputElement;
    const aantal = configs.length;
    fireEvent.change(tot, { target: { value: '' } });
    fireEvent.blur(tot);
    fireEvent.change(tot, { target: { value: '08:00' } });
    expect(rij(2).className).toBe('inst-vak mis');
    expect(rij(2).querySelector('.oordeel')?.textContent).toBe('Minimaal 15 minuten open. Deze openingstijd telt nu niet mee.');
    fireEvent.keyDown(tot, { key: 'Escape' });
    expect(tot.value).toBe('21:30');
    expect(rij(2).className).toBe('inst-vak');
    fireEvent.blur(tot);
    await verder();
    expect(configs.length).toBe(aantal);
  });

  it('adds windows at 12:00 and then 16:00, and removes them', async () => {
    const { configs, verder } = start('rust');
    await verder();
    expect(screen.queryByText('Je openingstijden')).toBeNull();
    fireEvent.click(screen.getByRole('radio', { name: /Openingstijden/ }));
    await verder();
    expect(screen.getByText('Nog geen openingstijd')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Openingstijd toevoegen' }));
    await verder();
    fireEvent.click(screen.getByRole('button', { name: 'Openingstijd toevoegen' }));
    await verder();
    expect(configs.at(-1)!.tijdvakken.map((v) => v.startMinuut)).toEqual([720, 960]);
    expect(screen.getByText('Een eindtijd vóór de begintijd loopt door tot na middernacht.')).toBeTruthy();
    fireEvent.click(within(rij(1)).getByRole('button', { name: 'Verwijder openingstijd' }));
    await verder();
    expect(configs.at(-1)!.tijdvakken.map((v) => v.startMinuut)).toEqual([960]);
  });

  it('a typed time is still sent when its row goes away', async () => {
    const { configs, verder } = start('schema');
    await verder();
    fireEvent.change(within(rij(1)).getByLabelText('Tot'), { target: { value: '13:15' } });
    fireEvent.click(screen.getByRole('radio', { name: /Verdienen/ }));
    await verder();
    expect(configs.map((c) => [c.slotModus, c.tijdvakken[0].eindMinuut])).toEqual([['verdienen', 780], ['verdienen', 795]]);
  });
});

describe('way out', () => {
  it('the vault needs a window that counts and asks first', async () => {
    const { configs, verder } = start('schema');
    await verder();
    const kluis = screen.getByRole('radio', { name: /Kluis/ });
    expect(kluis.getAttribute('aria-disabled')).toBeNull();
    fireEvent.click(kluis);
    const vraag = screen.getByRole('dialog', { name: 'Kluis kiezen?' });
    expect(within(vraag).getByText(/Het slot is nu dicht, dus dit gaat meteen in\. Volgende openingstijd: 12:30\.$/)).toBeTruthy();
    fireEvent.click(within(vraag).getByRole('button', { name: 'Kies de kluis' }));
    await verder();
    expect(configs.at(-1)!.uitweg).toBe('kluis');
  });

  it('without a window that counts the vault cannot be chosen', async () => {
    const { configs, verder } = start('rust');
    await verder();
    fireEvent.click(screen.getByRole('radio', { name: /Openingstijden/ }));
    await verder();
    const kluis = screen.getByRole('radio', { name: /Kluis/ });
    expect(kluis.getAttribute('aria-disabled')).toBe('true');
    expect(kluis.textContent).toContain('Kan pas als er minstens één openingstijd staat; anders kom je er nooit meer bij.');
    fireEvent.click(kluis);
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('radio', { name: /Streng/ }));
    await verder();
    expect(configs.at(-1)!.uitweg).toBe('streng');
    expect(screen.getByRole('group', { name: 'Sleutel opent: fijn afstellen' })).toBeTruthy();
  });

  it('a closed vault freezes the section and says until when', async () => {
    const { verder } = start('kluis');
    await verder();
    expect(screen.getByText('Kluis: wijzigen kan tijdens een openingstijd')).toBeTruthy();
    expect(screen.getByText('Volgende openingstijd: 12:30. Tot dan blijft dit zoals het is.')).toBeTruthy();
    expect(document.querySelector('.inst-slot.dicht')).not.toBeNull();
    for (const r of screen.getAllByRole('radio')) expect(r.hasAttribute('disabled')).toBe(true);
    expect((within(rij(1)).getByLabelText('Open van') as HTMLInputElement).disabled).toBe(true);
    expect(screen.queryByText('Sleutel opent')).toBeNull();
  });
});

describe('modes', () => {
  it('warns before leaving earn mode during a scroll session, and links to the lock screen', async () => {
    const { ga, verder } = start('scroll');
    await verder();
    expect(screen.getByRole('radio', { name: /Openingstijden/ }).textContent).toContain('Je scroll-sessie stopt dan; de resttijd gaat terug in je tegoed.');
    expect(screen.getByRole('group', { name: 'Scroll-tijd per ronde: fijn afstellen' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Naar Slot' }));
    expect(ga).toHaveBeenCalledWith('slot');
  });
});
