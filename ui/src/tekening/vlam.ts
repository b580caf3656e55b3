// The flame engine: colour and size follow the phase and the streak, with a
// flicker drawn at most 30 (burning, waiting) or 12 frames a second.
import { ACCENT, GOUD, minderBeweging, rgba, vraagFrameNa, zetCanvas, type Rgb } from './canvas';
import type { Fase } from '../typen';

interface Kleuren {
  boven: Rgb;
  onder: Rgb;
  gloed: Rgb;
  basis: number;
}

export const vlamKleuren: Record<Fase, Kleuren> = {
  burning: { boven: [255, 158, 38], onder: [237, 51, 15], gloed: [255, 122, 36], basis: 1 },
  awaitingHearth: { boven: [255, 204, 71], onder: [250, 107, 20], gloed: [255, 194, 71], basis: 1 },
  atHearth: { boven: [255, 173, 77], onder: [204, 82, 26], gloed: [255, 148, 61], basis: 0.76 },
  carried: { boven: [255, 173, 77], onder: [204, 82, 26], gloed: [255, 148, 61], basis: 0.58 },
};

export interface VlamDoel {
  fase: Fase;
  schaal: number;
}

export interface VlamMotor {
  zet(doel: VlamDoel): void;
  stop(): void;
}

/** The shown state, exposed for tests of the blending. */
export interface VlamToon {
  boven: Rgb;
  onder: Rgb;
  gloed: Rgb;
  k: number;
}

/** Moves the shown colours and size towards the target by the blend b. */
export function mengNaar(toon: VlamToon, doel: VlamDoel, b: number): void {
  const d = vlamKleuren[doel.fase] ?? vlamKleuren.atHearth;
  for (const sleutel of ['boven', 'onder', 'gloed'] as const)
    for (let i = 0; i < 3; i++) toon[sleutel][i] += b * (d[sleutel][i] - toon[sleutel][i]);
  toon.k += b * (d.basis * doel.schaal - toon.k);
}

export const vlamMenging = (dt: number, eerste: boolean, rustig: boolean) => (eerste || rustig ? 1 : 1 - Math.exp(-dt / 0.18));

function tong(ctx: CanvasRenderingContext2D, w: number, L: number, s: number, a: number, boven: string, onder: string) {
  const x0 = -w / 2 + s;
  const y0 = -L;
  const o = 0.86 + 0.22 * a;
  ctx.beginPath();
  ctx.moveTo(x0 + 0.5 * w, y0);
  ctx.bezierCurveTo(x0 + (0.5 + 0.58 * o) * w, y0 + 0.42 * L, x0 + (0.5 + 0.32 * o) * w, y0 + 0.92 * L, x0 + 0.5 * w, y0 + L);
  ctx.bezierCurveTo(x0 + (0.5 - 0.32 * o) * w, y0 + 0.92 * L, x0 + (0.5 - 0.58 * o) * w, y0 + 0.42 * L, x0 + 0.5 * w, y0);
  ctx.closePath();
  const g = ctx.createLinearGradient(0, -L, 0, 0);
  g.addColorStop(0, boven);
  g.addColorStop(1, onder);
  ctx.fillStyle = g;
  ctx.fill();
}

export function vlamMotor(canvas: HTMLCanvasElement, h: number): VlamMotor {
  const W = 1.7 * h;
  const ctx = zetCanvas(canvas, W, 1.9 * h);
  const rustig = minderBeweging();
  let doel: VlamDoel = { fase: 'atHearth', schaal: 1 };
  const start = vlamKleuren.atHearth;
  const toon: VlamToon = { boven: [...start.boven], onder: [...start.onder], gloed: [...start.gloed], k: 0.76 };
  let eerste = true;
  let vorige = 0;
  let annuleer = () => {};
  let gestopt = false;
  const X = W / 2;
  const C = 0.68 * h;
  const u = h / 150;

  const teken = (t: number, dt: number, animeer: boolean) => {
    if (!ctx) return;
    mengNaar(toon, doel, vlamMenging(dt, eerste, rustig));
    eerste = false;
    const golf = (f: number) => (animeer ? f : 0);
    const m = 1 + golf(0.055 * Math.sin(8.3 * t) + 0.022 * Math.sin(21.7 * t));
    const n = 1 + golf(0.075 * Math.sin(11.1 * t + 1.7) + 0.03 * Math.sin(17.3 * t));
    const q = 1 + golf(0.1 * Math.sin(14.7 * t + 3.1));
    const v = golf(3.2 * u * Math.sin(4.6 * t));
    const adem = doel.fase === 'awaitingHearth' ? 1 + golf(0.055 * Math.sin(3.2 * t)) : 1;
    const p = 1 + golf(0.06 * Math.sin(2.1 * t));
    const x = toon.k * adem;

    ctx.clearRect(0, 0, W, 1.9 * h);
    for (const [cy, straal, a] of [[h, 0.78 * h * p, 0.42], [1.16 * h, 0.42 * h * x, 0.5]] as const) {
      const g = ctx.createRadialGradient(X, cy, 0, X, cy, Math.max(straal, 0.001));
      g.addColorStop(0, rgba(toon.gloed, a));
      g.addColorStop(1, rgba(toon.gloed, 0));
      ctx.fillStyle = g;
      ctx.fillRect(0, 0, W, 1.9 * h);
    }
    if (animeer && (doel.fase === 'burning' || doel.fase === 'awaitingHearth')) {
      const kleur = doel.fase === 'awaitingHearth' ? GOUD : ACCENT;
      for (let i = 0; i < 18; i++) {
        const s = (t / (2.2 + ((0.41 * i) % 1.8)) + 0.617 * i) % 1;
        const sx = X + Math.sin(t * (0.8 + 0.13 * i) + 2.1 * i) * (10 + 2.4 * i) * u * s;
        const sy = h + 0.432 * h - s * 1.053 * h;
        ctx.fillStyle = rgba(kleur, s < 0.12 ? (s / 0.12) * 0.6 : (1 - s) * 0.6);
        ctx.beginPath();
        ctx.arc(sx, sy, ((1.5 + (i % 3)) * u) / 2, 0, 2 * Math.PI);
        ctx.fill();
      }
    }
    ctx.save();
    ctx.translate(X, 1.5 * h);
    ctx.scale(x, x);
    ctx.save();
    ctx.beginPath();
    ctx.ellipse(0, -0.05 * C, 0.46 * C, 0.15 * C, 0, 0, 2 * Math.PI);
    ctx.clip();
    const gloeiing = ctx.createRadialGradient(0, -0.05 * C, 0, 0, -0.05 * C, 0.42 * C);
    gloeiing.addColorStop(0, rgba(GOUD, 0.75));
    gloeiing.addColorStop(1, 'rgba(242, 64, 20, 0)');
    ctx.fillStyle = gloeiing;
    ctx.fillRect(-C, -C, 2 * C, 2 * C);
    ctx.restore();
    tong(ctx, C, 0.94 * h * m, v, 1, rgba(toon.boven, 1), rgba(toon.onder, 1));
    tong(ctx, 0.62 * C, 0.62 * h * n, 0.62 * v, 0.72, rgba(GOUD, 1), rgba(ACCENT, 1));
    ctx.shadowColor = 'rgb(255, 237, 173)';
    ctx.shadowBlur = 3;
    tong(ctx, 0.32 * C, 0.35 * h * q, 0.32 * v, 0.5, 'rgb(255, 255, 255)', 'rgb(255, 237, 173)');
    ctx.restore();
  };

  const frame = (ms: number) => {
    if (gestopt) return;
    const interval = doel.fase === 'burning' || doel.fase === 'awaitingHearth' ? 1000 / 30 : 1000 / 12;
    const nogTeWachten = interval - 2 - (ms - vorige);
    if (!eerste && nogTeWachten > 0) {
      annuleer = vraagFrameNa(frame, nogTeWachten);
      return;
    }
    const dt = eerste ? 0.016 : Math.min(0.25, (ms - vorige) / 1000);
    vorige = ms;
    teken((Date.now() / 1000) % 100_000, dt, true);
    annuleer = vraagFrameNa(frame, interval - 2);
  };

  if (rustig) teken(0, 1, false);
  else annuleer = vraagFrameNa(frame, 0);

  return {
    zet(nieuw) {
      doel = { ...nieuw };
      if (rustig && !gestopt) teken(0, 1, false);
    },
    stop() {
      gestopt = true;
      annuleer();
    },
  };
}
