import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest, type Backend } from './backend';
import { BEELD_WACHTTIJDEN, Bron, foutTekst, pasBeeldAan, probeer as probeerZonderBron, useBeeld, useMelding, useProbeer } from './bron';
import { nu, zetKlokVerschil } from './klok';

type Luisteraar = (p: unknown) => void;

function nepBackend(vraag: (naam: string, args?: Record<string, unknown>) => Promise<unknown>) {
  const luisteraars = new Map<string, Set<Luisteraar>>();
  const b: Backend & { zend(naam: string, p: unknown): void; volgorde: string[] } = {
    venster: 'hoofd',
    volgorde: [],
    vraag: (naam, args) => {
      b.volgorde.push(`vraag ${naam}`);
      return vraag(naam, args);
    },
    luister(naam, f) {
      b.volgorde.push(`luister ${naam}`);
      if (!luisteraars.has(naam)) luisteraars.set(naam, new Set());
      luisteraars.get(naam)!.add(f);
      return () => luisteraars.get(naam)!.delete(f);
    },
    autostart: { staatAan: async () => false, zet: async () => null },
    zend: (naam, p) => luisteraars.get(naam)?.forEach((f) => f(p)),
  };
  return b;
}

const beeld = (extra: Record<string, unknown> = {}) => ({ statusRegel: 'De vlam wacht op jou', app: { klokVerschil: 0 }, ...extra });

function Status() {
  return <p>{useBeeld().statusRegel}</p>;
}

beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
afterEach(() => {
  zetBackendVoorTest(null);
  zetKlokVerschil(0);
  vi.useRealTimers();
});

describe('Bron', () => {
  it('listens before it asks; an event during the request makes the reply of unknown age, so it asks again', async () => {
    const antwoorden: ((b: unknown) => void)[] = [];
    const b = nepBackend((naam) => (naam === 'beeld' ? new Promise((r) => antwoorden.push(r)) : Promise.resolve([])));
    zetBackendVoorTest(b);
    const { container } = render(<Bron><Status /></Bron>);
    expect(b.volgorde.slice(0, 3)).toEqual(['luister beeld', 'luister bericht', 'vraag beeld']);
    // Only what changed: nothing to put it over yet.
    await act(async () => b.zend('beeld', { statusRegel: 'Focus · de vlam brandt' }));
    await act(async () => antwoorden[0](beeld()));
    expect(container.textContent).toBe('');
    expect(antwoorden).toHaveLength(2);
    await act(async () => antwoorden[1](beeld({ statusRegel: 'Focus · de vlam brandt', app: { klokVerschil: 2300 } })));
    expect(screen.getByText('Focus · de vlam brandt')).toBeTruthy();
    expect(nu()).toBe(1_002_300);
  });

  it('puts the members of each event over the view model held', async () => {
    const b = nepBackend(async (naam) => (naam === 'beeld' ? beeld({ app: { klokVerschil: 2300 } }) : []));
    zetBackendVoorTest(b);
    render(<Bron><Status /></Bron>);
    await act(async () => {});
    await act(async () => b.zend('beeld', { statusRegel: 'Focus · de vlam brandt' }));
    expect(screen.getByText('Focus · de vlam brandt')).toBeTruthy();
    expect(nu()).toBe(1_002_300); // the clock's offset was not in the event and stays
    await act(async () => b.zend('beeld', { app: { klokVerschil: 0 } }));
    expect(nu()).toBe(1_000_000);
    expect(screen.getByText('Focus · de vlam brandt')).toBeTruthy();
  });

  it('retries a failed first request with growing waits until a view model arrives', async () => {
    const tijden: number[] = [];
    let pogingen = 0;
    const b = nepBackend(async (naam) => {
      if (naam !== 'beeld') return naam === 'site_catalogus' ? [] : null;
      tijden.push(Date.now());
      if (++pogingen < 4) throw 'nog niet klaar';
      return beeld();
    });
    zetBackendVoorTest(b);
    const { container } = render(<Bron><Status /></Bron>);
    expect(container.textContent).toBe('');
    await act(async () => void (await vi.advanceTimersByTimeAsync(10_000)));
    expect(screen.getByText('De vlam wacht op jou')).toBeTruthy();
    expect(tijden.slice(1).map((t, i) => t - tijden[i])).toEqual(BEELD_WACHTTIJDEN.slice(0, 3));
    expect(b.volgorde.filter((v) => v === 'vraag log_regel')).toHaveLength(1);
    await act(async () => void (await vi.advanceTimersByTimeAsync(60_000)));
    expect(pogingen).toBe(4);
  });

  it('keeps retrying while only events came, then takes the whole view model', async () => {
    let pogingen = 0;
    const b = nepBackend(async (naam) => {
      if (naam === 'beeld') {
        if (++pogingen < 3) throw new Error('weg');
        return beeld();
      }
      return [];
    });
    zetBackendVoorTest(b);
    const { container } = render(<Bron><Status /></Bron>);
    await act(async () => void (await vi.advanceTimersByTimeAsync(100)));
    await act(async () => b.zend('beeld', { statusRegel: 'Focus · de vlam brandt' }));
    expect(container.textContent).toBe('');
    await act(async () => void (await vi.advanceTimersByTimeAsync(30_000)));
    expect(pogingen).toBe(3);
    expect(screen.getByText('De vlam wacht op jou')).toBeTruthy();
  });

  it('renders nothing until the catalogue answered, then an empty one after a failure', async () => {
    let weiger!: (f: unknown) => void;
    const b = nepBackend((naam) => (naam === 'beeld' ? Promise.resolve(beeld()) : new Promise((_, r) => (weiger = r))));
    zetBackendVoorTest(b);
    const { container } = render(<Bron><Status /></Bron>);
    await act(async () => void (await vi.advanceTimersByTimeAsync(10)));
    expect(container.textContent).toBe('');
    await act(async () => weiger('kapot'));
    expect(container.textContent).toBe('De vlam wacht op jou');
  });

  it('shows one toast at a time and removes it 3.5 s after it appeared', async () => {
    const b = nepBackend(async (naam) => (naam === 'beeld' ? beeld() : []));
    zetBackendVoorTest(b);
    render(<Bron><Status /></Bron>);
    await act(async () => void (await vi.advanceTimersByTimeAsync(10)));
    await act(async () => b.zend('bericht', { tekst: 'Eerste', stijl: 'succes' }));
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    await act(async () => b.zend('bericht', { tekst: '<b>Tweede</b>', stijl: 'waarschuwing' }));
    const toast = () => document.querySelector('.toast');
    expect(toast()?.textContent).toBe('<b>Tweede</b>');
    expect(toast()?.className).toBe('toast waarschuwing');
    expect(document.querySelectorAll('.toast')).toHaveLength(1);
    await act(async () => void (await vi.advanceTimersByTimeAsync(3199)));
    expect(toast()?.className).toBe('toast waarschuwing');
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(toast()?.className).toBe('toast waarschuwing weg');
    await act(async () => void (await vi.advanceTimersByTimeAsync(299)));
    expect(toast()).not.toBeNull();
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(toast()).toBeNull();
  });

  it('probeer: true on success, the refusal as a warning toast and false on failure', async () => {
    const b = nepBackend(async (naam) => (naam === 'beeld' ? beeld() : []));
    zetBackendVoorTest(b);
    const uitkomsten: boolean[] = [];
    let probeer!: ReturnType<typeof useProbeer>;
    let meld!: ReturnType<typeof useMelding>;
    function Knop() {
      probeer = useProbeer();
      meld = useMelding();
      return null;
    }
    render(<Bron><Knop /></Bron>);
    await act(async () => void (await vi.advanceTimersByTimeAsync(10)));
    await act(async () => void uitkomsten.push(await probeer(Promise.resolve(null))));
    expect(document.querySelector('.toast')).toBeNull();
    await act(async () => void uitkomsten.push(await probeer(Promise.reject('Er loopt al een ronde.'))));
    expect(document.querySelector('.toast.waarschuwing')?.textContent).toBe('Er loopt al een ronde.');
    await act(async () => void uitkomsten.push(await probeer(Promise.reject(''))));
    expect(document.querySelector('.toast')?.textContent).toBe('Dat lukte niet.');
    expect(uitkomsten).toEqual([true, false, false]);
    act(() => meld('Hoi'));
    expect(document.querySelector('.toast')?.className).toBe('toast');
  });

  it('probeer outside a Bron, where no toast can show, writes the refusal to the log', async () => {
    const regels: unknown[] = [];
    zetBackendVoorTest(nepBackend(async (naam, args) => void (naam === 'log_regel' && regels.push(args?.regel))));
    let probeer!: ReturnType<typeof useProbeer>;
    function Knop() {
      probeer = useProbeer();
      return null;
    }
    render(<Knop />);
    await expect(probeer(Promise.reject('Het slot is dicht.'))).resolves.toBe(false);
    await expect(probeerZonderBron(Promise.reject(new Error('Geen venster.')))).resolves.toBe(false);
    await expect(probeerZonderBron(Promise.resolve(null))).resolves.toBe(true);
    expect(regels).toEqual(['hoofd: geweigerd: Het slot is dicht.', 'hoofd: geweigerd: Geen venster.']);
  });

  it('useBeeld outside a Bron throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Status />)).toThrow('useBeeld() buiten <Bron>');
  });
});

describe('pasBeeldAan', () => {
  it('replaces the members given and keeps the others as they were', () => {
    const oud = beeld({ week: [{ dag: 'a' }], bureaublad: { sites: ['x.example'], appsLinux: [] } }) as never as Parameters<typeof pasBeeldAan>[0];
    const nieuw = pasBeeldAan(oud, { statusRegel: 'Focus · de vlam brandt' });
    expect(nieuw.statusRegel).toBe('Focus · de vlam brandt');
    expect(nieuw.week).toBe(oud.week);
    expect(nieuw.bureaublad).toBe(oud.bureaublad);
    expect(oud.statusRegel).toBe('De vlam wacht op jou');
    // A member the platform fills in is filled in when it comes anew.
    expect(pasBeeldAan(oud, { bureaublad: { sites: [] } as never }).bureaublad.appsLinux).toEqual([]);
  });
});

describe('foutTekst', () => {
  it.each([
    ['Daar is nu geen tegoed voor.', 'Daar is nu geen tegoed voor.'],
    [new Error('stuk'), 'stuk'],
    [new Error(''), 'Dat lukte niet.'],
    ['', 'Dat lukte niet.'],
    [{ fout: 'x' }, 'Dat lukte niet.'],
    [undefined, 'Dat lukte niet.'],
    [42, 'Dat lukte niet.'],
  ])('%j gives %s', (fout, tekst) => expect(foutTekst(fout)).toBe(tekst));
});

describe('BackendApi before start', () => {
  it('throws until startBackend has finished', async () => {
    const { api } = await import('./api');
    expect(() => api.beeld()).toThrow('startBackend() is nog niet klaar');
  });
});
