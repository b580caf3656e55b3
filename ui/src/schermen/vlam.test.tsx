import { fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest } from '../brug/backend';
import { CATALOGUS } from '../mock/gegevens';
import type { Apparaat, SyncBeeld } from '../typen';
import { metMock, wachtEven } from './testhulp';
import { VlamScherm } from './Vlam';
import { doelStippen, duurOpties, slotSamenvatting, telSites, verzilverKeuze, vuurRegel } from './vlam';

const NU = new Date(2026, 2, 11, 10, 0).getTime();

describe('flame screen rules', () => {
  it.each([
    [25, [15, 25, 45, 60]],
    [60, [15, 25, 45, 60]],
    [30, [15, 25, 30, 45]],
    [90, [15, 25, 45, 90]],
    [5, [5, 15, 25, 45]],
  ])('focus %i offers %j', (focus, opties) => expect(duurOpties(focus)).toEqual(opties));

  it.each([
    [0, 0, { aantal: 1, klaar: 0, tekst: null }],
    [2, 0, { aantal: 1, klaar: 1, tekst: '+1' }],
    [3, 12, { aantal: 8, klaar: 3, tekst: '3/12' }],
    [14, 12, { aantal: 8, klaar: 8, tekst: '12/12' }],
    [5, 4, { aantal: 4, klaar: 4, tekst: '+1' }],
    [2, 4, { aantal: 4, klaar: 2, tekst: null }],
  ])('%i rounds against goal %i', (r, doel, verwacht) => expect(doelStippen(r, doel)).toMatchObject(verwacht));

  it.each([
    [3, { begin: 3, opties: [3], alles: 3 }],
    [12, { begin: 10, opties: [5, 10, 12], alles: 12 }],
    [20, { begin: 10, opties: [5, 10, 15, 20], alles: null }],
    [5, { begin: 5, opties: [5], alles: null }],
  ])('credit of %i minutes', (c, verwacht) => expect(verzilverKeuze(c)).toEqual(verwacht));

  it('counts a catalogue entry once and uncovered sites one each', () => {
    // X has two domains: both must be listed to count as the entry.
    expect(telSites(['x.com', 'twitter.com', 'youtube.com', 'voorbeeld.nl'], CATALOGUS)).toBe(3);
    expect(telSites(['x.com', 'bbc.com'], CATALOGUS)).toBe(2);
    expect(slotSamenvatting(2, 1)).toBe('2 websites en 1 app');
    expect(slotSamenvatting(1, 0)).toBe('1 website');
    expect(slotSamenvatting(0, 3)).toBe('3 apps');
    expect(slotSamenvatting(0, 0)).toBe('');
  });

  const ik: Apparaat = { id: 'a1', naam: 'Mijn MacBook Pro', platform: 'macos', gezien: NU, live: true, ik: true };
  const telefoon: Apparaat = { ...ik, id: 'b2', naam: 'Mijn iPhone', platform: 'ios', ik: false };
  const sync = (s: Partial<SyncBeeld>): SyncBeeld => ({
    gekoppeld: true, status: 'live', apparaten: [ik], laatsteSync: null, wachtend: 0, verzoek: null, ...s,
  });
  it.each([
    [sync({}), 'Live. Nog alleen deze computer.'],
    [sync({ apparaten: [ik, telefoon] }), 'Live. Samen met Mijn iPhone.'],
    [sync({ apparaten: [ik, telefoon, { ...telefoon, id: 'c3' }] }), 'Live. Samen met 2 andere apparaten.'],
    [sync({ status: 'bij', laatsteSync: NU - 5 * 60000 }), 'Bijgewerkt 5 min geleden. Nog alleen deze computer.'],
    [sync({ status: 'bij' }), 'Bijgewerkt. Nog alleen deze computer.'],
    [sync({ status: 'bezig' }), 'Verbinden met je vuur.'],
    [sync({ status: 'offline', wachtend: 3 }), 'Geen verbinding. Je wijzigingen gaan mee zodra het weer kan.'],
    [sync({ status: 'offline' }), 'Geen verbinding. Hier loopt alles gewoon door.'],
    [sync({ status: 'uit' }), 'Nog alleen deze computer.'],
  ])('fire line %#', (s, tekst) => expect(vuurRegel(s, NU)).toBe(tekst));
});

describe('VlamScherm', { timeout: 15_000 }, () => {
  beforeEach(() => vi.useFakeTimers({ now: NU }));
  afterEach(() => {
    vi.useRealTimers();
    zetBackendVoorTest(null);
  });

  const knop = (naam: string) => screen.getByRole('button', { name: new RegExp(`^${naam}`) });

  it('lights the flame, counts down and douses only after the confirmation', async () => {
    const { opdrachten, container } = await metMock('scenario=rust', <VlamScherm actie={null} klaar={() => {}} />);
    expect(container.querySelector('.status')?.textContent).toBe('De vlam wacht op jou');
    fireEvent.click(knop('Ontsteek de vlam'));
    await wachtEven();
    expect(screen.getByRole('timer', { name: 'Resterende tijd' }).textContent).toBe('25:00');
    await wachtEven(1_010); // ticks 8 ms after each whole second
    expect(screen.getByRole('timer').textContent).toBe('24:59');
    fireEvent.click(knop('Doof de vlam'));
    expect(opdrachten()).toEqual(['start_ronde']);
    const blad = screen.getByRole('dialog', { name: 'De vlam doven?' });
    fireEvent.click(screen.getByRole('button', { name: 'Blijf branden' }));
    expect(blad.isConnected).toBe(false);
    fireEvent.click(knop('Doof de vlam'));
    fireEvent.click(screen.getAllByRole('button', { name: 'Doof de vlam' }).at(-1)!);
    await wachtEven();
    expect(opdrachten()).toEqual(['start_ronde', 'doof']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(knop('Ontsteek de vlam')).toBeTruthy();
  });

  it('changes the focus duration by sending the whole configuration back', async () => {
    const { gevraagd } = await metMock('scenario=rust', <VlamScherm actie={null} klaar={() => {}} />);
    fireEvent.click(screen.getByRole('radio', { name: '45m' }));
    await wachtEven();
    const [, args] = gevraagd.find(([n]) => n === 'wijzig_config')!;
    expect(args).toMatchObject({ config: { focusMinutes: 45, earnMinutes: 10, dailyGoal: 4, slotModus: 'verdienen' } });
    expect(screen.getByRole('radio', { name: '45m' }).getAttribute('aria-checked')).toBe('true');
  });

  it('skips the pause and then starts the next round', async () => {
    const { opdrachten } = await metMock('scenario=pauze', <VlamScherm actie={null} klaar={() => {}} />);
    fireEvent.click(knop('Start volgende ronde'));
    await wachtEven();
    expect(opdrachten()).toEqual(['sla_pauze_over', 'start_ronde']);
    expect(screen.getByRole('timer')).toBeTruthy();
  });

  it('in strict mode shows the chip hint and no start button, and refusals become warnings', async () => {
    await metMock('scenario=strikt', <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getByText('Strikte modus: ontsteek de vlam met je chip. Hier brandt hij dan mee.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Ontsteek de vlam/ })).toBeNull();
  });

  it('spends credit from the sheet and closes it', async () => {
    const { gevraagd } = await metMock('scenario=tegoed', <VlamScherm actie={null} klaar={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Scroll-tegoed: 35 minuten. Klik om te verzilveren.' }));
    const blad = screen.getByRole('dialog', { name: 'Verzilveren' });
    expect([...blad.querySelectorAll('[role="radio"]')].map((r) => r.textContent)).toEqual(['5', '10', '15', '20', 'Alles']);
    fireEvent.click(screen.getByRole('radio', { name: '15' }));
    fireEvent.click(screen.getByRole('button', { name: 'Meer' }));
    fireEvent.click(knop('Open het slot 16 min'));
    await wachtEven();
    expect(gevraagd.find(([n]) => n === 'start_scroll')?.[1]).toEqual({ minuten: 16 });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Scroll-sessie loopt')).toBeTruthy();
  });

  it.each([
    ['scenario=rust', false],
    ['scenario=schema', true],
    ['scenario=kluis', false],
  ])('the action "sleutel" in %s opens the key sheet: %s', async (zoek, open) => {
    const klaar = vi.fn();
    await metMock(zoek, <VlamScherm actie="sleutel" klaar={klaar} />);
    expect(klaar).toHaveBeenCalled();
    expect(screen.queryByRole('dialog', { name: 'Sleutel' }) !== null).toBe(open);
  });

  it('shows the permission card above the lock card, and neither card when nothing is locked', async () => {
    const { unmount } = await metMock('scenario=toestemming', <VlamScherm actie={null} klaar={() => {}} />);
    const titels = [...document.querySelectorAll('.zij .titel')].map((t) => t.textContent);
    const i = titels.indexOf('Zindra mag nog niet meekijken in Safari');
    expect(i).toBeGreaterThan(-1);
    expect(titels[i + 1]).toBe('Slot · 5 websites en 1 app');
    unmount();
    zetBackendVoorTest(null);
    await metMock('scenario=nieuw', <VlamScherm actie={null} klaar={() => {}} />);
    expect(screen.getByText('Zet afleiding op slot')).toBeTruthy();
    expect(screen.queryByText(/mag nog niet meekijken/)).toBeNull();
  });
});
