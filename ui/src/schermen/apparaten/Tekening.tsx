// The header drawing of the unlinked view: an ellipse with tick marks, the
// flame above its centre and three device places on it.
import { useMemo } from 'react';
import { minderBeweging } from '../../tekening/canvas';
import { Vlamtekening } from '../../tekening/Vlamtekening';
import type { Fase } from '../../typen';
import { platformTeken } from './platform';

const B = 400;
const H = 192;
const CX = 200;
const CY = 92;
const RX = 150;
const RY = 72;
const VLAM = 96;

/** Device places on the ellipse: left, right and front. */
export const PLEKKEN = [
  { x: CX - RX, y: CY },
  { x: CX + RX, y: CY },
  { x: CX, y: CY + RY },
];

/** The tick marks along the outward normal, leaving out those near a device place. */
export function streepjes(): { x1: number; y1: number; x2: number; y2: number }[] {
  const uit = [];
  for (let i = 0; i < 60; i++) {
    const t = (2 * Math.PI * i) / 60;
    const px = CX + RX * Math.cos(t);
    const py = CY + RY * Math.sin(t);
    if (PLEKKEN.some((p) => Math.hypot(p.x - px, p.y - py) < 40)) continue;
    const nx = Math.cos(t) / RX;
    const ny = Math.sin(t) / RY;
    const l = Math.hypot(nx, ny);
    const lengte = i % 5 === 0 ? 7 : 4;
    uit.push({ x1: px + (9 * nx) / l, y1: py + (9 * ny) / l, x2: px + ((9 + lengte) * nx) / l, y2: py + ((9 + lengte) * ny) / l });
  }
  return uit;
}

const ELLIPS = `M ${CX - RX} ${CY} a ${RX} ${RY} 0 1 0 ${2 * RX} 0 a ${RX} ${RY} 0 1 0 ${-2 * RX} 0`;
const pct = (w: number, van: number) => `${(100 * w) / van}%`;

export function Tekening({ fase, platform }: { fase: Fase; platform: string }) {
  const lijnen = useMemo(streepjes, []);
  const vonken = !minderBeweging();
  const anders = platform === 'windows' ? 'macos' : 'windows';
  const plekken = [
    { ...PLEKKEN[0], platform: 'ios', klasse: 'ap-plek' },
    { ...PLEKKEN[1], platform: anders, klasse: 'ap-plek' },
    { ...PLEKKEN[2], platform, klasse: 'ap-plek hier' },
  ];
  return (
    <div className="ap-tekening" aria-hidden="true">
      <svg viewBox={`0 0 ${B} ${H}`} width="100%" height="100%">
        <defs>
          <linearGradient id="ap-ring" x1="0" y1="0" x2="0" y2="1">
            <stop offset="9%" stopColor="#fff" stopOpacity="0.5" />
            <stop offset="55%" stopColor="var(--goud)" stopOpacity="0.22" />
            <stop offset="75%" stopColor="var(--accent)" />
          </linearGradient>
        </defs>
        <ellipse cx={CX} cy={CY} rx={RX} ry={RY} fill="none" stroke="url(#ap-ring)" strokeWidth="1.5" />
        <g className="ap-streepjes">
          {lijnen.map((l, i) => (
            <line key={i} {...l} />
          ))}
        </g>
        {vonken &&
          [0, 6, 12].map((begin) => (
            <circle key={begin} r="5" className="ap-vonk" cx="0" cy="0" opacity="0">
              {/* Three laps each, then still: no animation that runs for as long as the page stays open. */}
              <animateMotion dur="18s" begin={`${begin}s`} repeatCount="3" path={ELLIPS} fill="remove" />
              <set attributeName="opacity" to="1" begin={`${begin}s`} dur="54s" />
            </circle>
          ))}
      </svg>
      <div className="ap-tekening-vlam" style={{ left: pct(CX - (VLAM * 1.55) / 2, B), top: pct(CY + 26 - VLAM * 1.1, H) }}>
        <Vlamtekening fase={fase} hoogte={VLAM} />
      </div>
      {plekken.map((p) => {
        const [I] = platformTeken(p.platform);
        return (
          <span key={p.klasse + p.platform} className={p.klasse} style={{ left: pct(p.x, B), top: pct(p.y, H) }}>
            <I size={p.klasse.endsWith('hier') ? 26 : 22} stroke={2} />
          </span>
        );
      })}
    </div>
  );
}
