import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { zetBackendVoorTest } from '../../brug/backend';
import { testBeeld, toon } from '../testbron';
import { InzichtenScherm } from './InzichtenScherm';

afterEach(() => zetBackendVoorTest(null));

describe('InzichtenScherm', () => {
  it('without any round shows the empty state with the way to the flame focused', async () => {
    await toon(<InzichtenScherm />, testBeeld('leeg'));
    expect(screen.getByRole('heading', { name: 'Nog geen rondes' })).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('Naar de vlam');
    expect(screen.getByRole('img', { name: /^Laatste zeven dagen/ })).toBeTruthy();
  });

  it('the goal stepper sends the whole configuration; a refusal leaves the view model goal and warns', async () => {
    const beeld = testBeeld('rust');
    const t = await toon(<InzichtenScherm />, beeld, {
      wijzig_config: () => {
        throw 'De kluis is dicht.';
      },
    });
    const stapper = screen.getByRole('group', { name: 'Dagdoel' });
    expect(within(stapper).getByText('4 rondes')).toBeTruthy();
    await act(async () => fireEvent.click(within(stapper).getByRole('button', { name: 'Meer' })));
    expect(t.opdrachten()).toEqual([['wijzig_config', { config: { ...beeld.staat.config, dailyGoal: 5 } }]]);
    expect(within(stapper).getByText('4 rondes')).toBeTruthy();
    expect(document.querySelector('.toast.waarschuwing')?.textContent).toBe('De kluis is dicht.');
  });

  it('today against the goal, the tiles and the chosen period that outlives the screen', async () => {
    const t = await toon(<InzichtenScherm />, testBeeld('rust'));
    expect(screen.getByText('Nog 2 rondes tot je dagdoel')).toBeTruthy();
    expect(screen.getByText('Beste dag ooit')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: '30 dagen' }));
    t.unmount();
    await toon(<InzichtenScherm />, testBeeld('rust', (s) => (s.stats[Object.keys(s.stats).at(-1)!].rounds = 6)));
    expect(screen.getByRole('radio', { name: '30 dagen' }).getAttribute('aria-checked')).toBe('true');
    expect(screen.queryByText(/tot je dagdoel/)).toBeNull();
    expect(document.querySelector('.inz-vandaag .goud')?.textContent).toBe('Dagdoel gehaald ');
  });
});
