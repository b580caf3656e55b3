import { fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest } from './brug/backend';
import { vulAan } from './platform';
import { InstellingenScherm } from './schermen/instellingen/InstellingenScherm';
import { naSleutelUitleg } from './schermen/sleutel';
import { vergeetBrowsers } from './schermen/slot/useBrowsers';
import { testBeeld, toon } from './schermen/testbron';
import { metMock, wachtEven } from './schermen/testhulp';
import { VlamScherm } from './schermen/Vlam';
import type { Beeld } from './typen';
import { slotRegel } from './vensters/viering';
import { Welkom } from './vensters/Welkom';

/** A view model as an older program sends it: without the Linux list, the limitation and the tray. */
function oudBeeld(): Beeld {
  const b = testBeeld('rust') as unknown as { app: Record<string, unknown>; bureaublad: Record<string, unknown> };
  delete b.app.platform;
  delete b.app.beperking;
  delete b.app.systeemvak;
  delete b.bureaublad.appsLinux;
  return b as unknown as Beeld;
}

describe('the view model of another program version', () => {
  it('fills in what an older program leaves out, and keeps what a newer one sends', () => {
    const oud = vulAan(oudBeeld());
    expect(oud.app).toMatchObject({ platform: 'macos', beperking: null, systeemvak: true, versie: '1.0.0' });
    expect(oud.bureaublad.appsLinux).toEqual([]);
    expect(oud.bureaublad.appsMacos).toHaveLength(1);

    const nieuw = testBeeld('rust');
    const linux = vulAan({
      ...nieuw,
      app: { ...nieuw.app, platform: 'linux', beperking: '  Deze sessie kan geen apps verbergen.  ', systeemvak: false },
      bureaublad: { ...nieuw.bureaublad, appsLinux: [{ id: 'steam.desktop', naam: 'Steam' }] },
    });
    expect(linux.app).toMatchObject({ platform: 'linux', beperking: 'Deze sessie kan geen apps verbergen.', systeemvak: false });
    expect(linux.bureaublad.appsLinux).toEqual([{ id: 'steam.desktop', naam: 'Steam' }]);
    expect(vulAan({ ...nieuw, app: { ...nieuw.app, beperking: ' ' } }).app.beperking).toBeNull();
  });

  it('an older program is shown as the Mac program it is', async () => {
    await toon(<InstellingenScherm actie={null} klaar={() => {}} />, oudBeeld());
    expect(screen.getByText('Zindra voor Mac')).toBeTruthy();
    expect(screen.getByRole('switch', { name: 'Tijd in de menubalk' })).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Control + Option + F' })).toBeTruthy();
  });
});

describe('a count of one', { timeout: 15_000 }, () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date(2026, 2, 11, 10, 0).getTime() });
    vergeetBrowsers();
  });
  afterEach(() => {
    vi.useRealTimers();
    zetBackendVoorTest(null);
  });

  it('reads "1 minuut" on the flame screen, the spend sheet and the welcome', async () => {
    const een = (b: Beeld): Beeld => ({ ...b, staat: { ...b.staat, config: { ...b.staat.config, focusMinutes: 1, earnMinutes: 1 } } });
    const t = await toon(<VlamScherm actie={null} klaar={() => {}} />, een(testBeeld('rust')));
    expect(screen.getByRole('button', { name: /^Ontsteek de vlam/ }).textContent).toContain('1 minuut focus');
    expect(screen.getByText('Je afleiding staat op slot. Eén gehaalde ronde = 1 minuut scroll-tijd.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /^Scroll-tegoed: 0 minuten/ }));
    expect(screen.getByText('Eén gehaalde focusronde levert 1 minuut scroll-tijd op.')).toBeTruthy();
    t.unmount();

    const mock = await metMock('scenario=nieuw&platform=linux', <Welkom klaar={() => {}} />);
    await mock.mock.vraag('wijzig_config', { config: { ...testBeeld('nieuw').staat.config, focusMinutes: 1, earnMinutes: 1 } });
    await wachtEven(10);
    fireEvent.keyDown(window, { key: 'Enter' });
    await wachtEven(10);
    expect(screen.getByText('1 minuut focus. Breek je af, dan dooft hij en begint je reeks opnieuw.')).toBeTruthy();
    expect(screen.getByText(/^Elke gehaalde ronde geeft 1 minuut scroll-tegoed/)).toBeTruthy();
  });

  it('reads "1 minuut" in the celebration and after a key, "1 som" for a single sum', () => {
    expect(slotRegel({ rondesVandaag: 4, doel: 8, verdiendeMinuten: 10, doelGehaald: false, langePauze: true }, 1)).toBe(
      'Vier rondes! Lange pauze: 1 minuut.',
    );
    const na = { sleutelsVoor: 0, sleutelsNu: 1, uitweg: 'streng' as const, scrollEndsAt: 0, volgendeSleutelVanaf: 60_000 };
    expect(naSleutelUitleg({ ...na, sommen: 1 })).toBe('De volgende sleutel vandaag kost 1 som. En daarna wacht je eerst 1 minuut.');
    expect(naSleutelUitleg({ ...na, sommen: 5, volgendeSleutelVanaf: 30 * 60_000 })).toBe(
      'De volgende sleutel vandaag kost 5 sommen. En daarna wacht je eerst 30 minuten.',
    );
  });
});
