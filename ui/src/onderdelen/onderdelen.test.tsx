import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Blad, BevestigBlad } from './Blad';
import { Keuzegroep, PilKeuze, Schakelaar, Stapper } from './keuzes';
import { vulling, WeekStrip } from './WeekStrip';

describe('WeekStrip', () => {
  it.each([
    [0, 4, 0],
    [1, 4, 0.35 + 0.65 / 4],
    [4, 4, 1],
    [9, 4, 1],
    [1, 0, 1], // a goal of 0 counts as 1
  ])('%i rounds with goal %i fill %f', (r, doel, v) => expect(vulling(r, doel)).toBeCloseTo(v));

  it('names the focused days and marks today', () => {
    const dagen = ['Z', 'M', 'D', 'W', 'D', 'V', 'Z'].map((letter, i) => ({
      dag: `2026-03-0${i + 1}`, letter, rondes: i % 3, focusMinuten: 25 * (i % 3), vandaag: i === 6,
    }));
    const { container } = render(<WeekStrip dagen={dagen} doel={0} />);
    expect(screen.getByRole('img').getAttribute('aria-label')).toBe('Laatste zeven dagen: op 4 dagen gefocust.');
    expect(container.querySelectorAll('.blok.vol')).toHaveLength(4);
    expect(container.querySelector('.dag.vandaag .letter')?.textContent).toBe('Z');
  });
});

describe('controls', () => {
  function TestStapper({ begin }: { begin: number }) {
    const [w, zet] = useState(begin);
    return <Stapper waarde={w} op={zet} min={5} max={90} stap={5} label="Focus" toon={(x) => `${x} min`} />;
  }

  it('Stapper clamps, disables at its ends and clamps a value given above the maximum', () => {
    render(<TestStapper begin={95} />);
    const meer = screen.getByRole('button', { name: 'Meer' }) as HTMLButtonElement;
    expect(meer.disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Minder' }));
    expect(screen.getByRole('group', { name: 'Focus' }).querySelector('output')?.textContent).toBe('90 min');
  });

  it('PilKeuze calls only for an unchecked option; Schakelaar flips', () => {
    const op = vi.fn();
    render(<PilKeuze opties={['altijd', 'ronde'] as const} waarde="altijd" op={op} naam="Bereik" />);
    fireEvent.click(screen.getByRole('radio', { name: 'altijd' }));
    fireEvent.click(screen.getByRole('radio', { name: 'ronde' }));
    expect(op.mock.calls).toEqual([['ronde']]);
    const schakel = vi.fn();
    render(<Schakelaar aan={false} op={schakel} label="Meldingen" />);
    fireEvent.click(screen.getByRole('switch', { name: 'Meldingen' }));
    expect(schakel).toHaveBeenCalledWith(true);
  });

  it('Keuzegroep: Tab reaches the chosen one, the arrows pass over what cannot be taken, a refused one is not chosen', () => {
    const kies = vi.fn();
    render(
      <Keuzegroep
        label="Uitweg"
        klasse="k"
        gekozen="b"
        kies={kies}
        keuzes={[
          { waarde: 'a', inhoud: 'A', uit: true },
          { waarde: 'b', inhoud: 'B' },
          { waarde: 'c', inhoud: 'C', kanNiet: true },
        ]}
      />,
    );
    const [a, b, c] = screen.getAllByRole('radio');
    expect([a, b, c].map((k) => k.tabIndex)).toEqual([-1, 0, -1]);
    expect(c.getAttribute('aria-disabled')).toBe('true');
    b.focus();
    fireEvent.keyDown(b, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(c);
    fireEvent.keyDown(c, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(b); // past the disabled first one
    fireEvent.keyDown(b, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(c);
    fireEvent.click(c);
    fireEvent.click(b);
    expect(kies).not.toHaveBeenCalled();
  });
});

describe('Blad', () => {
  it('closes on Escape and the backdrop, and returns the focus', () => {
    function Test() {
      const [open, zet] = useState(false);
      return (
        <>
          <button onClick={() => zet(true)}>Open</button>
          {open && (
            <Blad sluit={() => zet(false)} label="Vraag">
              <input aria-label="Naam" />
            </Blad>
          )}
        </>
      );
    }
    render(<Test />);
    const knop = screen.getByRole('button', { name: 'Open' });
    knop.focus();
    fireEvent.click(knop);
    expect(screen.getByRole('dialog', { name: 'Vraag' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Naam' }));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(knop);
    fireEvent.click(knop);
    fireEvent.mouseDown(document.querySelector('.blad-achter')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a fixed sheet has no close button and ignores Escape and the backdrop', () => {
    const sluit = vi.fn();
    render(
      <Blad sluit={sluit} label="Vast" vast>
        <button>Doe</button>
      </Blad>,
    );
    expect(screen.queryByRole('button', { name: 'Sluit' })).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(document.querySelector('.blad-achter')!);
    expect(sluit).not.toHaveBeenCalled();
  });

  it('BevestigBlad focuses the safe choice and closes before it acts', () => {
    const volgorde: string[] = [];
    render(<BevestigBlad titel="Schone lei?" uitleg="Alles gaat weg." doe="Wis alles" laat="Laat maar" op={() => volgorde.push('op')} sluit={() => volgorde.push('sluit')} />);
    expect(document.activeElement?.textContent).toBe('Laat maar');
    fireEvent.click(screen.getByRole('button', { name: 'Wis alles' }));
    expect(volgorde).toEqual(['sluit', 'op']);
    expect(screen.getByRole('button', { name: 'Wis alles' }).className).toBe('knop groot gevaar');
  });
});
