// The celebration of a counted round over the whole main window.
import { useEffect, useId, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { IconFlame } from '@tabler/icons-react';
import { useBeeld } from '../brug/bron';
import { Achtergrond } from '../onderdelen/Achtergrond';
import { TekstKnop } from '../onderdelen/knoppen';
import { minderBeweging } from '../tekening/canvas';
import { Ringtekening } from '../tekening/Ringtekening';
import { Vlamtekening } from '../tekening/Vlamtekening';
import { maakVonkenspel, type Vonkenspel } from '../tekening/vonkenspel';
import type { Viering as VieringPayload } from '../typen';
import { slotRegel, tijdlijn, vieringMaten } from './viering';
import '../stijl/viering.css';

const WEG_NA = 450;
const VERVAAG = 340;

const klem = (x: number, a: number, b: number) => Math.min(b, Math.max(a, x));

export function Viering({ viering, sluit }: { viering: VieringPayload; sluit: () => void }) {
  const beeld = useBeeld();
  const sluitRef = useRef(sluit);
  sluitRef.current = sluit;
  const titelId = useId();
  const tekstId = useId();

  // Fixed when the overlay comes up.
  const [vast] = useState(() => {
    const regel = slotRegel(viering, beeld.staat.config.longBreakMinutes);
    return {
      regel,
      lijn: tijdlijn(viering, regel !== null),
      begin: performance.now(),
      minder: minderBeweging(),
      ...vieringMaten(window.innerWidth, window.innerHeight),
    };
  });
  const { regel, lijn, minder, zijde: z, hoogte: h } = vast;
  const [tel, zetTel] = useState(0);
  const [weg, zetWeg] = useState(false);

  const wortel = useRef<HTMLDivElement>(null);
  const podium = useRef<HTMLDivElement>(null);
  const tegoedRegel = useRef<HTMLDivElement>(null);
  const doek = useRef<HTMLCanvasElement>(null);
  const spel = useRef<Vonkenspel | null>(null);
  const wegTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const isWeg = useRef(false);

  const vraagWeg = () => {
    if (isWeg.current || performance.now() - vast.begin < WEG_NA) return;
    isWeg.current = true;
    zetWeg(true);
    if (vast.minder) sluitRef.current();
    else wegTimer.current = setTimeout(() => sluitRef.current(), VERVAAG);
  };
  const vraagWegRef = useRef(vraagWeg);
  vraagWegRef.current = vraagWeg;

  useEffect(() => {
    if (!doek.current) return;
    const s = maakVonkenspel(doek.current);
    spel.current = s;
    const pas = () => s.pasAan();
    window.addEventListener('resize', pas);
    return () => {
      s.stop();
      spel.current = null;
      window.removeEventListener('resize', pas);
    };
  }, []);

  // The steps of the timeline.
  useEffect(() => {
    const midden = () => {
      const o = wortel.current?.getBoundingClientRect();
      const p = podium.current?.getBoundingClientRect();
      if (!o || !p || p.width === 0) return { x: window.innerWidth / 2, y: window.innerHeight * 0.4 };
      return { x: p.left - o.left + p.width / 2, y: p.top - o.top + p.height / 2 };
    };
    const stappen: [number, () => void][] = [
      [
        lijn.ronde,
        () => {
          const p = midden();
          spel.current?.lichten(p.x, p.y, 9);
          spel.current?.knal(p.x, p.y + 0.12 * h, { aantal: 110, bereik: 1.35 * z });
          spel.current?.stroom(p.x, p.y + 0.25 * h, 0.5 * z, 20);
        },
      ],
      [lijn.ronde + 520, () => {}],
      [lijn.einde - 500, () => spel.current?.stroom(0, 0, 0, 0)],
      [lijn.einde, () => vraagWegRef.current()],
    ];
    if (lijn.tegoed !== null)
      stappen.push([
        lijn.tegoed,
        () => {
          const o = wortel.current?.getBoundingClientRect();
          const r = tegoedRegel.current?.getBoundingClientRect();
          if (o && r) spel.current?.fonkel(r.left - o.left + r.width / 2, r.top - o.top + r.height / 2, r.width);
        },
      ]);
    if (lijn.doel !== null) {
      stappen.push(
        [
          lijn.doel,
          () => {
            const p = midden();
            spel.current?.lichten(p.x, p.y, 14, true);
            spel.current?.knal(p.x, p.y + 0.12 * h, { aantal: 150, bereik: 1.8 * z, goud: true });
            spel.current?.kroon(p.x, p.y, z / 2);
          },
        ],
        [lijn.doel + 640, () => {}],
      );
    }
    if (lijn.regel !== null) stappen.push([lijn.regel, () => {}]);
    const timers = stappen.map(([tijd, doe]) =>
      setTimeout(
        () => {
          zetTel((t) => Math.max(t, tijd));
          doe();
        },
        Math.max(0, tijd - (performance.now() - vast.begin)),
      ),
    );
    return () => timers.forEach(clearTimeout);
  }, [lijn, h, z, vast.begin]);

  useEffect(() => () => clearTimeout(wegTimer.current), []);

  // Keys go to the overlay first; the focus stays on "Verder" and returns afterwards.
  useLayoutEffect(() => {
    const vorige = document.activeElement as HTMLElement | null;
    wortel.current?.querySelector<HTMLButtonElement>('.vr-voet button')?.focus({ preventScroll: true });
    const toets = (e: KeyboardEvent) => {
      if (e.key === 'Tab') {
        e.preventDefault();
        e.stopImmediatePropagation();
        return;
      }
      if (e.key !== 'Enter' && e.key !== ' ' && e.key !== 'Escape') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (!e.repeat) vraagWegRef.current();
    };
    window.addEventListener('keydown', toets, true);
    return () => {
      window.removeEventListener('keydown', toets, true);
      if (vorige && document.contains(vorige)) vorige.focus({ preventScroll: true });
    };
  }, []);

  const { rondesVandaag: r } = viering;
  const doel = Math.max(1, viering.doel);
  const f = klem(beeld.vlamSchaal, 0.92, 1.16);
  const na = (t: number | null) => t !== null && tel >= t;
  const goudTijd = na(lijn.doel);
  const alGehaald = r - 1 >= doel;
  let schaal: number;
  if (!na(lijn.ronde)) schaal = f - 0.14;
  else if (goudTijd) schaal = tel < lijn.doel! + 640 ? 1.36 : f + 0.08;
  else schaal = tel < lijn.ronde + 520 ? f + 0.2 : f;
  const voortgang = klem((na(lijn.ronde) ? r : r - 1) / doel, 0, 1);
  const aan = (t: number | null) => (na(t) ? ' aan' : '');

  return (
    <div
      ref={wortel}
      className={`viering${weg ? ' weg' : ''}`}
      role="dialog"
      aria-modal="true"
      aria-labelledby={titelId}
      aria-describedby={tekstId}
      onClick={() => vraagWeg()}
    >
      <Achtergrond fase="awaitingHearth" kracht={goudTijd || alGehaald ? 1.3 : 1.1} warmX="50%" warmY="41%" />
      {!minder && <canvas ref={doek} className="vr-vonken" aria-hidden="true" />}
      <div className="vr-toneel">
        <div ref={podium} className="vr-podium" style={{ width: z, height: z }}>
          {na(lijn.ronde) && <div key="ronde" className="vr-flits" />}
          {goudTijd && <div key="doel" className="vr-flits goud" />}
          <Ringtekening zijde={z} lijn={8} kop={false} voortgang={voortgang} goud={goudTijd || alGehaald} />
          <div className="vr-vlam" style={{ '--h': `${h}px` } as CSSProperties}>
            <Vlamtekening fase={na(lijn.ronde) ? 'awaitingHearth' : 'burning'} schaal={schaal} hoogte={h} />
          </div>
        </div>
        <div className="vr-tekst" id={tekstId}>
          <div className={`vr-ronde verloop-tekst${aan(lijn.ronde)}`} id={titelId}>
            +1 ronde
          </div>
          {lijn.tegoed !== null && (
            <div ref={tegoedRegel} className={`vr-tegoed cijfers${aan(lijn.tegoed)}`}>
              +{viering.verdiendeMinuten} min scroll-tegoed
            </div>
          )}
          {lijn.doel !== null && (
            <div className={`vr-doel chip cijfers${aan(lijn.doel)}`}>
              <IconFlame size={16} stroke={2.2} aria-hidden="true" />
              Dagdoel gehaald · {r}/{viering.doel}
            </div>
          )}
          {regel !== null && <div className={`vr-slot cijfers${aan(lijn.regel)}`}>{regel}</div>}
        </div>
      </div>
      <div className={`vr-voet${aan(lijn.ronde)}`}>
        <TekstKnop op={vraagWeg}>Verder</TekstKnop>
      </div>
    </div>
  );
}
