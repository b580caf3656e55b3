import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { zetBackendVoorTest } from '../../brug/backend';
import type { Bijwerken } from '../../typen';
import { testBeeld, toon } from '../testbron';
import { ONDERWEG_MS, vergeetOnderweg } from '../wijzig';
import { notities, versieKaart, zoekRegel } from './bijwerken';
import { huidigDeel, InstellingenScherm } from './InstellingenScherm';

afterEach(() => {
  zetBackendVoorTest(null);
  vergeetOnderweg();
  vi.useRealTimers();
});

const bijwerken = (extra: Partial<Bijwerken>): Bijwerken => ({
  kan: true, zelf: true, pagina: 'https://zindra.nl/download', stand: 'beschikbaar', versie: '1.1.0', nieuw: '', procent: null,
  fout: null, gekeken: null, vast: null, ...extra,
});

describe('update texts', () => {
  it.each([
    [{ stand: 'ophalen', procent: 140 }, 'Versie 2.0 ophalen', '100% binnen.', 'Bezig', true],
    [{ stand: 'ophalen', procent: null }, 'Versie 2.0 ophalen', '0% binnen.', 'Bezig', true],
    [{ stand: 'installeren' }, 'Versie 2.0 installeren', 'Zindra herstart zo vanzelf.', 'Bezig', true],
    [{ stand: 'klaar' }, 'Versie 2.0 is binnen', 'Installeren duurt een paar tellen; Zindra herstart daarbij even.', 'Installeer', false],
    [{ stand: 'beschikbaar' }, 'Versie 2.0 staat klaar', 'Zindra herstart daarbij even. Je rondes, je tegoed en je slot blijven zoals ze zijn.', 'Werk bij', false],
    [{ vast: 'Bijwerken kan na je ronde' }, 'Versie 2.0 staat klaar', 'Bijwerken kan na je ronde. Tot dan blijft alles zoals het is.', 'Werk bij', true],
    [{ stand: 'ophalen', procent: 5, vast: 'Bijwerken kan na je ronde' }, 'Versie 2.0 ophalen', '5% binnen.', 'Bezig', true],
    [{ zelf: false }, 'Versie 2.0 staat klaar', 'Zindra kan zichzelf op deze plek niet bijwerken. Haal de nieuwe versie op https://zindra.nl/download en zet hem over de oude heen.', null, true],
  ] as [Partial<Bijwerken>, string, string, string | null, boolean][])('%j', (extra, titel, regel, knop, uit) => {
    expect(versieKaart(bijwerken(extra), '2.0')).toMatchObject({ titel, regel, knop, uit });
  });

  it('release notes lose their bullets and blank lines, and stop after six', () => {
    const acht = '- een\n* twee\n\n  • drie  \nvier\n-vijf\nzes\nzeven\nacht';
    expect(notities(acht)).toEqual(['een', 'twee', 'drie', 'vier', 'vijf', 'zes']);
    expect(notities(null)).toEqual([]);
  });

  it.each([
    [{ fout: 'Geen verbinding.' }, 'Geen verbinding.', true],
    [{ stand: 'zoekt' }, 'Even kijken of er een nieuwe versie is.', false],
    [{ stand: 'bij', gekeken: 1_000_000 - 47 * 60_000 }, 'Je hebt de nieuwste versie. Laatst gekeken: 47 min geleden.', false],
    [{ stand: 'bij' }, 'Je hebt de nieuwste versie.', false],
    [{ stand: 'onbekend' }, 'Zindra kijkt zelf af en toe of er een nieuwe versie is, en meldt het hier.', false],
  ] as [Partial<Bijwerken>, string, boolean][])('version check line %#', (extra, tekst, fout) => {
    expect(zoekRegel(bijwerken({ versie: null, ...extra }), 1_000_000)).toEqual({ tekst, fout });
  });
});

describe('current section', () => {
  it.each([
    // The probe runs from the page's top to its bottom as the page scrolls.
    [0, 1000, [0, 400, 900], 0],
    [500, 1000, [-300, 100, 600], 1],
    [1000, 1000, [-800, -400, 99], 2],
    [0, 0, [0, 1, 2], 1], // a page that cannot scroll probes at its top; 1 px of slack
  ])('scrolled %i of %i', (scroll, max, toppen, deel) => expect(huidigDeel(0, 200, scroll, max, toppen)).toBe(deel));
});

const rij = (titel: string) => screen.getByText(titel, { selector: '.titel' }).closest('.instelling') as HTMLElement;

describe('InstellingenScherm', () => {
  it('quick edits build on the configuration in flight, and the controls show the view model', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const beeld = testBeeld('rust');
    const t = await toon(<InstellingenScherm actie={null} klaar={() => {}} />, beeld);
    await act(async () => fireEvent.click(within(rij('Focusduur')).getByRole('radio', { name: '45 min' })));
    await act(async () => fireEvent.click(within(rij('Korte pauze')).getByRole('button', { name: 'Meer' })));
    const configs = t.opdrachten().map(([, a]) => a.config);
    expect(configs).toEqual([
      { ...beeld.staat.config, focusMinutes: 45 },
      { ...beeld.staat.config, focusMinutes: 45, shortBreakMinutes: 6 },
    ]);
    expect(within(rij('Focusduur')).getByRole('radio', { name: '25 min' }).getAttribute('aria-checked')).toBe('true');
    // Past its time the configuration in flight no longer counts.
    await act(async () => vi.advanceTimersByTime(ONDERWEG_MS + 1));
    await act(async () => fireEvent.click(within(rij('Dagdoel')).getByRole('button', { name: 'Meer' })));
    expect(t.opdrachten().at(-1)![1].config).toEqual({ ...beeld.staat.config, dailyGoal: 5 });
  });

  it('a focus length off the pills chooses none and shows in the stepper; a burning round says when it applies', async () => {
    await toon(<InstellingenScherm actie={null} klaar={() => {}} />, testBeeld('brandt', (s) => (s.config.focusMinutes = 30)));
    const focus = rij('Focusduur');
    expect(within(focus).queryAllByRole('radio').filter((r) => r.getAttribute('aria-checked') === 'true')).toEqual([]);
    expect(within(focus).getByRole('group', { name: 'Focusduur: fijn afstellen' }).querySelector('output')?.textContent).toBe('30 min');
    expect(within(focus).getByText('De vlam brandt: een nieuwe focusduur geldt vanaf je volgende ronde.')).toBeTruthy();
  });

  it('start at login: held on by a reason it is disabled and says why; a refusal turns the switch back', async () => {
    const beeld = testBeeld('rust');
    beeld.meestartenVast = 'Blijft aan zolang je vangnet aan staat';
    const t = await toon(<InstellingenScherm actie={null} klaar={() => {}} />, { ...beeld, meestartenVast: null });
    const schakel = () => screen.getByRole('switch', { name: 'Start bij inloggen' }) as HTMLButtonElement;
    expect(schakel().getAttribute('aria-checked')).toBe('false');
    t.autostart.weiger = {};
    await act(async () => fireEvent.click(schakel()));
    expect(t.autostart.gezet).toEqual([true]);
    expect(schakel().getAttribute('aria-checked')).toBe('false');
    expect(document.querySelector('.toast.waarschuwing')?.textContent).toBe('Dat lukte niet: start bij inloggen staat nog zoals het stond.');
    // The state is asked again when the reason changes.
    t.autostart.aan = true;
    await t.zend(beeld);
    expect(schakel().getAttribute('aria-checked')).toBe('true');
    expect(schakel().disabled).toBe(true);
    expect(within(rij('Start bij inloggen')).getByText('Blijft aan zolang je vangnet aan staat. Zonder Zindra is er na een herstart geen slot.')).toBeTruthy();
  });

  it.each([
    [true, true, 'Tijd in het systeemvak', true],
    [true, false, 'Tijd bij het vlammetje', false],
    [false, false, 'Geen systeemvak', false],
  ])('a tray (%s) that can show the time (%s) is offered as "%s"', async (systeemvak, vakTijd, titel, schakelaar) => {
    const beeld = testBeeld('brandt');
    beeld.app = { ...beeld.app, platform: 'linux', systeemvak, vakTijd };
    await toon(<InstellingenScherm actie={null} klaar={() => {}} />, beeld);
    expect(rij(titel)).toBeTruthy();
    expect(screen.queryByRole('switch', { name: 'Tijd in het systeemvak' }) !== null).toBe(schakelaar);
    if (systeemvak && !vakTijd)
      expect(within(rij(titel)).getByText(/staat in het menu van het vlammetje/)).toBeTruthy();
  });

  it('preferences, the clean slate and stopping send their commands', async () => {
    const t = await toon(<InstellingenScherm actie={null} klaar={() => {}} />, testBeeld('gekoppeld'), {
      stop_app: () => {
        throw 'Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.';
      },
    });
    const sneltoets = screen.getByRole('switch', { name: 'Sneltoets Control + Option + F' });
    await act(async () => fireEvent.click(sneltoets));
    expect(screen.getByRole('img', { name: 'Control + Option + F' })).toBeTruthy();
    expect(within(rij('Schone lei')).getByText(/Instellingen blijven staan\. Geldt voor al je apparaten\.$/)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Begin opnieuw' })));
    const blad = screen.getByRole('dialog', { name: 'Alle voortgang wissen?' });
    expect(blad.textContent).toContain('Je vuur is gekoppeld: dit geldt voor al je apparaten, ook daar begint alles opnieuw.');
    await act(async () => fireEvent.click(within(blad).getByRole('button', { name: 'Begin opnieuw' })));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Bekijk' })));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Stop Zindra' })));
    expect(t.opdrachten()).toEqual([
      ['zet_voorkeur', { naam: 'sneltoets', waarde: false }],
      ['schone_lei', {}],
      ['zet_voorkeur', { naam: 'ingewerkt', waarde: false }],
      ['stop_app', {}],
    ]);
    expect(document.querySelector('.toast.waarschuwing')?.textContent).toBe('Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.');
  });

  it('the action "bijwerken" jumps to the section about the program, marks it and says it is done', async () => {
    const klaar = vi.fn();
    const beeld = testBeeld('rust');
    beeld.bijwerken = bijwerken({ nieuw: '- Sneller\n- Mooier' });
    await toon(<InstellingenScherm actie="bijwerken" klaar={klaar} />, beeld);
    expect(klaar).toHaveBeenCalledOnce();
    expect(screen.getByRole('button', { name: 'Over' }).getAttribute('aria-current')).toBe('true');
    expect(document.activeElement?.getAttribute('data-deel')).toBe('over');
    expect(screen.getByText('Versie 1.1.0 staat klaar')).toBeTruthy();
    expect([...document.querySelectorAll('.inst-nieuw li')].map((l) => l.textContent)).toEqual(['Sneller', 'Mooier']);
  });
});
