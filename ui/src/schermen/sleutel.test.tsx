import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../brug/api';
import { zetBackendVoorTest } from '../brug/backend';
import { beoordeel, blokkadeTekst, naSleutelUitleg, trekSom, volgendeSom, type Som } from './sleutel';
import { SleutelBlad } from './SleutelBlad';
import { metMock, wachtEven } from './testhulp';

const NU = new Date(2026, 2, 11, 10, 0).getTime();

/** Replays the given draws. */
const reeks = (...waarden: number[]) => {
  let i = 0;
  return () => waarden[i++ % waarden.length];
};

describe('sums', () => {
  it.each([
    // kind, then the operands: the lowest and highest draws reach both ends
    [[0, 0, 0.999], { tekst: '12 + 89', gesproken: '12 plus 89', antwoord: 101 }],
    [[0.34, 0.999, 0], { tekst: '99 \u2212 11', gesproken: '99 min 11', antwoord: 88 }],
    [[0.34, 0, 0.999], { tekst: '30 \u2212 29', gesproken: '30 min 29', antwoord: 1 }],
    [[0.67, 0, 0.999], { tekst: '3 \u00d7 12', gesproken: '3 keer 12', antwoord: 36 }],
  ])('draws %j as %j', (draws, som) => expect(trekSom(reeks(...draws))).toEqual(som));

  it('never shows the same text twice in a row', () => {
    const vorige = trekSom(reeks(0.67, 0, 0));
    // The first draw repeats "3 × 3"; the second differs.
    expect(volgendeSom(vorige, reeks(0.67, 0, 0, 0.67, 0, 0.1)).tekst).toBe('3 \u00d7 4');
  });

  const som = (antwoord: number): Som => ({ tekst: '', gesproken: '', antwoord });
  it.each([
    ['5', 56, false, null],
    ['57', 56, false, 'fout'],
    ['56', 56, false, 'goed'],
    ['99', 108, false, null],
    ['99', 108, true, 'fout'],
    ['108', 108, false, 'goed'],
    ['109', 108, false, 'fout'],
    ['', 56, true, null],
    ['1', 1, false, 'goed'],
  ])('"%s" for %i (Enter %s) is %s', (veld, antwoord, enter, oordeel) =>
    expect(beoordeel(veld, som(antwoord), enter)).toBe(oordeel),
  );

  it('names a block and the price of the next key', () => {
    expect(blokkadeTekst({ soort: 'wachten', tot: new Date(2026, 2, 11, 10, 35).getTime() }, NU)).toBe(
      'Streng: de volgende sleutel kan vanaf 10:35.',
    );
    expect(blokkadeTekst({ soort: 'vlamBrandt' })).toBe('De vlam brandt. Tijdens een ronde is er geen sleutel.');
    const na = {
      sleutelsVoor: 0, sleutelsNu: 1, sommen: 5, uitweg: 'streng' as const,
      scrollEndsAt: new Date(2026, 2, 11, 10, 5).getTime(), volgendeSleutelVanaf: new Date(2026, 2, 11, 10, 35).getTime(),
    };
    expect(naSleutelUitleg(na)).toBe('De volgende sleutel vandaag kost 5 sommen. En daarna wacht je eerst 30 minuten.');
    expect(naSleutelUitleg({ ...na, uitweg: 'sommen' })).toBe('De volgende sleutel vandaag kost 5 sommen.');
    expect(naSleutelUitleg({ ...na, volgendeSleutelVanaf: na.scrollEndsAt })).toBe('De volgende sleutel vandaag kost 5 sommen.');
    expect(naSleutelUitleg({ ...na, sleutelsNu: 0 })).toBe('');
  });
});

describe('SleutelBlad', { timeout: 15_000 }, () => {
  beforeEach(() => vi.useFakeTimers({ now: NU }));
  afterEach(() => {
    vi.useRealTimers();
    zetBackendVoorTest(null);
  });

  const veld = () => screen.getByRole('textbox') as HTMLInputElement;
  const antwoord = () => {
    const [a, op, b] = screen.getByRole('img', { name: /plus|min|keer/ }).getAttribute('aria-label')!.split(' ');
    const x = Number(a);
    const y = Number(b);
    return op === 'plus' ? x + y : op === 'min' ? x - y : x * y;
  };
  const typ = (tekst: string, inputType = 'insertText') =>
    fireEvent.input(veld(), { target: { value: tekst }, inputType });

  it('asks for the key after enough right answers; a wrong one keeps the count', async () => {
    const sluit = vi.fn();
    const { opdrachten } = await metMock('scenario=schema', <SleutelBlad sluit={sluit} />);
    expect(screen.getByText('Sleutel · som 1 van 3')).toBeTruthy();
    expect(screen.getByText('Goed antwoord telt meteen. Sleutel nummer 1 vandaag: 3 sommen.')).toBeTruthy();
    typ(String(antwoord()));
    expect(screen.getByRole('img', { name: '1 van 3 sommen goed' })).toBeTruthy();
    const voor = screen.getByRole('img', { name: /plus|min|keer/ }).getAttribute('data-som');
    typ(String(antwoord() + 1000).slice(0, 4)); // four digits: judged wrong at once
    expect(screen.getByText('Niet goed; nieuwe som. Rustig aan, het is geen race.')).toBeTruthy();
    expect(screen.getByRole('img', { name: /plus|min|keer/ }).getAttribute('data-som')).not.toBe(voor);
    expect(veld().className).toContain('mis');
    expect(screen.getByText('Sleutel · som 2 van 3')).toBeTruthy();
    typ(String(antwoord()));
    typ(String(antwoord()));
    await wachtEven();
    expect(opdrachten()).toEqual(['start_sleutel']);
    expect(screen.getByRole('dialog', { name: 'Sleutel gehaald' })).toBeTruthy();
    expect(screen.getByText('Het slot is 5 min open')).toBeTruthy();
    expect(screen.getByText('De volgende sleutel vandaag kost 5 sommen.')).toBeTruthy();
    expect(sluit).not.toHaveBeenCalled();
    await wachtEven(2600);
    expect(sluit).toHaveBeenCalled();
  });

  it('ignores pasted text and keeps only digits', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0); // "12 + 12"
    await metMock('scenario=schema', <SleutelBlad sluit={() => {}} />);
    vi.restoreAllMocks();
    typ('24', 'insertFromPaste');
    expect(veld().value).toBe('');
    expect(screen.getByRole('img', { name: '0 van 3 sommen goed' })).toBeTruthy();
    typ('a2');
    expect(veld().value).toBe('2');
    fireEvent.submit(veld().form!); // Enter judges what stands
    expect(screen.getByText('Niet goed; nieuwe som. Rustig aan, het is geen race.')).toBeTruthy();
  });

  it('closes with the reason when a round starts meanwhile', async () => {
    const sluit = vi.fn();
    await metMock('scenario=schema', <SleutelBlad sluit={sluit} />);
    await act(async () => {
      await api.startRonde();
    });
    expect(sluit).toHaveBeenCalled();
    expect(screen.getByText('De vlam brandt. Tijdens een ronde is er geen sleutel.')).toBeTruthy();
  });

  it('closes after a refused key, with the refusal', async () => {
    const sluit = vi.fn();
    await metMock('scenario=schema', <SleutelBlad sluit={sluit} />, { weiger: { start_sleutel: 'Er is nu geen sleutel te halen.' } });
    for (let i = 0; i < 3; i++) typ(String(antwoord()));
    await wachtEven();
    expect(sluit).toHaveBeenCalled();
    expect(screen.getByText('Er is nu geen sleutel te halen.').className).toContain('waarschuwing');
  });
});
