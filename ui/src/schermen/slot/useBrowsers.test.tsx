import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest } from '../../brug/backend';
import type { BrowserRegel, ToestemmingStand } from '../../typen';
import { testBeeld, toon } from '../testbron';
import { Browsers as BrowsersScherm } from './Browsers';
import { POLL_MS, useBrowsers, vergeetBrowsers, type Browsers } from './useBrowsers';

const regel = (id: string, toestemming: ToestemmingStand, w: Partial<BrowserRegel> = {}): BrowserRegel => ({
  id, naam: id, soort: 'firefox', ondersteund: true, actief: true, toestemming, plek: 'toegankelijkheid', ...w,
});

/** A backend whose answers the test hands out itself, in any order. */
function nep() {
  const open: { naam: string; args?: Record<string, unknown>; geef: (x: unknown) => void; weiger: (x: unknown) => void }[] = [];
  zetBackendVoorTest({
    venster: 'hoofd',
    vraag: (naam, args) => new Promise((geef, weiger) => open.push({ naam, args, geef, weiger })),
    luister: () => () => {},
    autostart: { staatAan: async () => false, zet: async () => null },
  });
  const neem = (naam: string) => {
    const i = open.findIndex((v) => v.naam === naam);
    expect(i, `${naam} gevraagd`).toBeGreaterThanOrEqual(0);
    return open.splice(i, 1)[0];
  };
  return { open, neem };
}

let laatst: Browsers;
function Haak({ sleutel = '' }: { sleutel?: string }) {
  laatst = useBrowsers(true, true, sleutel);
  return null;
}

const stil = () => act(() => vi.advanceTimersByTimeAsync(0));

beforeEach(() => {
  vi.useFakeTimers();
  vergeetBrowsers();
});
afterEach(() => {
  zetBackendVoorTest(null);
  vi.useRealTimers();
});

describe('useBrowsers', () => {
  it('only the latest answer counts; a failure keeps the list', async () => {
    const b = nep();
    const { rerender } = render(<Haak />);
    rerender(<Haak sleutel="Safari" />);
    const [eerste, tweede] = [b.neem('browsers'), b.neem('browsers')];
    await act(async () => tweede.geef([regel('nieuw', 'gegeven')]));
    await act(async () => eerste.geef([regel('oud', 'gegeven')]));
    expect(laatst.lijst?.map((x) => x.id)).toEqual(['nieuw']);
    rerender(<Haak sleutel="Zen" />);
    await act(async () => b.neem('browsers').weiger('Dit kan deze versie van Zindra nog niet.'));
    expect(laatst.lijst?.map((x) => x.id)).toEqual(['nieuw']);
  });

  it('a failure before any answer gives an empty list', async () => {
    const b = nep();
    render(<Haak />);
    expect(laatst.lijst).toBeUndefined();
    await act(async () => b.neem('browsers').weiger('Dit kan deze versie van Zindra nog niet.'));
    expect(laatst.lijst).toEqual([]);
  });

  it('an unanswered Accessibility question refers to the settings and polls until the grant', async () => {
    const b = nep();
    render(<Haak />);
    const firefox = regel('firefox', 'nogNietGevraagd');
    const zen = regel('zen', 'nogNietGevraagd', { actief: false });
    await act(async () => b.neem('browsers').geef([zen, firefox]));
    expect(laatst.voorop?.id).toBe('firefox');
    expect([laatst.toestand(firefox), laatst.toestand(zen)]).toEqual(['vraag', 'volgt']);
    expect(laatst.teVragen.map((x) => x.id)).toEqual(['firefox']);

    act(() => laatst.vraag(firefox));
    expect(laatst.bezig).toBe('firefox');
    const vraag = b.neem('vraag_toestemming');
    expect(vraag.args).toEqual({ id: 'firefox' });
    // The answer is not a grant, so from now on the user goes to the system settings.
    await act(async () => vraag.geef('nogNietGevraagd'));
    expect(laatst.bezig).toBeUndefined();
    await act(async () => b.neem('browsers').geef([zen, firefox]));
    expect(laatst.toestand(firefox)).toBe('verwezen');

    await act(() => vi.advanceTimersByTimeAsync(POLL_MS));
    await act(async () => b.neem('toestemming').geef('nogNietGevraagd'));
    expect(b.open).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(POLL_MS));
    await act(async () => b.neem('toestemming').geef('gegeven'));
    await act(async () => b.neem('browsers').geef([{ ...zen, toestemming: 'gegeven' }, { ...firefox, toestemming: 'gegeven' }]));
    expect(laatst.voorop).toBeUndefined();
    await act(() => vi.advanceTimersByTimeAsync(3 * POLL_MS));
    expect(b.open).toHaveLength(0);
  });

  it('shows the answer of a program that cannot open the settings itself', async () => {
    const tekst = 'Zet de toegankelijkheid aan in de instellingen van je bureaublad.';
    function Open() {
      const br = useBrowsers(true, true, '');
      return <button onClick={() => br.open(regel('firefox', 'nogNietGevraagd'))}>open</button>;
    }
    const t = await toon(<Open />, testBeeld('rust'), {
      browsers: () => [],
      open_toestemmingen: () => {
        throw tekst;
      },
    });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'open' })));
    expect(t.opdrachten().at(-1)).toEqual(['open_toestemmingen', { id: 'firefox' }]);
    expect(document.querySelector('.toast.waarschuwing')?.textContent).toBe(tekst);
  });

  // The grant came, but a browser that ran before it reads its tabs only after a restart:
  // the refusal says so, as text, and the row turns green with the refreshed list.
  it.each([
    ['Sluit Chromium en start de browser opnieuw: pas dan kan Zindra de tabbladen lezen.'],
    ['Sluit <b>Chromium</b> en start de browser opnieuw: pas dan kan Zindra de tabbladen lezen.'],
  ])('shows the refusal of a permission question: %s', async (tekst) => {
    const chromium = regel('chromium', 'nogNietGevraagd', { naam: 'Chromium', soort: 'chromium' });
    let gegeven = false;
    const t = await toon(<BrowsersScherm flits={false} />, testBeeld('rust'), {
      browsers: () => [{ ...chromium, toestemming: gegeven ? 'gegeven' : 'nogNietGevraagd' }],
      vraag_toestemming: () => {
        gegeven = true;
        throw tekst;
      },
    });
    await stil();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Geef toestemming' })));
    await stil();
    expect(t.opdrachten()).toContainEqual(['vraag_toestemming', { id: 'chromium' }]);
    const toast = document.querySelector('.toast.waarschuwing');
    expect(toast?.textContent).toBe(tekst);
    expect(toast?.querySelector('b')).toBeNull();
    expect(screen.getByText('Websites gaan hier op slot.')).toBeTruthy();
  });

  it('refreshes when the window gets the focus', async () => {
    const b = nep();
    render(<Haak />);
    await act(async () => b.neem('browsers').geef([]));
    window.dispatchEvent(new Event('focus'));
    await stil();
    expect(b.open.map((v) => v.naam)).toEqual(['browsers']);
  });
});
