// The settings screen: a side index and six sections; the index follows the
// scrolling, and a jump to a section holds that choice for a moment.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { SectieKop } from '../../onderdelen/kaarten';
import type { SchermProps } from '../../vensters/schermen';
import { Chips, Computer, Gegevens, Ritme, SlotDeel } from './delen';
import { Over } from './Over';
import '../../stijl/instellingen.css';

export const DELEN = [
  { id: 'ritme', titel: 'Ritme' },
  { id: 'slot', titel: 'Hoe het slot opengaat' },
  { id: 'chips', titel: 'Chips' },
  { id: 'computer', titel: 'Deze computer' },
  { id: 'gegevens', titel: 'Gegevens' },
  { id: 'over', titel: 'Over' },
] as const;

export type DeelId = (typeof DELEN)[number]['id'];

/** Tracking pauses this long after a jump, so the smooth scroll does not move the mark. */
export const SPRONG_PAUZE_MS = 900;

const INHOUD: Record<DeelId, () => ReactNode> = {
  ritme: () => <Ritme />,
  slot: () => <SlotDeel />,
  chips: () => <Chips />,
  computer: () => <Computer />,
  gegevens: () => <Gegevens />,
  over: () => <Over />,
};

/**
 * The current section: the last one whose top is at most 1 px below a probe line
 * that runs from the top of the view to its bottom as the page scrolls down.
 */
export function huidigDeel(paginaTop: number, hoogte: number, scroll: number, maxScroll: number, toppen: number[]): number {
  const probe = paginaTop + (maxScroll > 0 ? scroll / maxScroll : 0) * hoogte;
  let huidig = 0;
  toppen.forEach((top, i) => {
    if (top <= probe + 1) huidig = i;
  });
  return huidig;
}

const minderBeweging = () => typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

export function InstellingenScherm({ actie, klaar }: SchermProps) {
  const pagina = useRef<HTMLDivElement>(null);
  const delen = useRef<(HTMLElement | null)[]>([]);
  const [huidig, zetHuidig] = useState(0);
  const gepauzeerdTot = useRef(0);

  const volg = useCallback(() => {
    const p = pagina.current;
    if (!p || Date.now() < gepauzeerdTot.current) return;
    const toppen = delen.current.map((d) => d?.getBoundingClientRect().top ?? Infinity);
    zetHuidig(huidigDeel(p.getBoundingClientRect().top, p.clientHeight, p.scrollTop, p.scrollHeight - p.clientHeight, toppen));
  }, []);

  useEffect(() => {
    const p = pagina.current;
    if (!p) return;
    let frame = 0;
    const bijScroll = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        volg();
      });
    };
    p.addEventListener('scroll', bijScroll, { passive: true });
    return () => {
      p.removeEventListener('scroll', bijScroll);
      cancelAnimationFrame(frame);
    };
  }, [volg]);

  const spring = useCallback((i: number) => {
    const d = delen.current[i];
    zetHuidig(i);
    gepauzeerdTot.current = Date.now() + SPRONG_PAUZE_MS;
    if (!d) return;
    d.scrollIntoView?.({ block: 'start', behavior: minderBeweging() ? 'auto' : 'smooth' });
    d.focus({ preventScroll: true });
  }, []);

  useEffect(() => {
    if (actie !== 'bijwerken') return;
    spring(DELEN.findIndex((d) => d.id === 'over'));
    klaar();
  }, [actie, klaar, spring]);

  return (
    <div className="pagina rol inst" ref={pagina}>
      <nav className="inst-wijzer" aria-label="Onderdelen">
        {DELEN.map((d, i) => (
          <button
            key={d.id}
            type="button"
            className={i === huidig ? 'huidig' : undefined}
            aria-current={i === huidig ? 'true' : undefined}
            onClick={() => spring(i)}
          >
            {d.titel}
          </button>
        ))}
      </nav>
      <div className="inst-kolom">
        {DELEN.map((d, i) => (
          <section
            key={d.id}
            ref={(el) => {
              delen.current[i] = el;
            }}
            className="inst-deel"
            data-deel={d.id}
            aria-label={d.titel}
            tabIndex={-1}
          >
            <div className="inst-deelkop">
              <SectieKop tekst={d.titel} />
              {d.id === 'computer' && (
                <p className="inst-deelregel">Alleen voor deze computer. Je andere apparaten houden hun eigen voorkeuren.</p>
              )}
            </div>
            {INHOUD[d.id]()}
          </section>
        ))}
      </div>
    </div>
  );
}
