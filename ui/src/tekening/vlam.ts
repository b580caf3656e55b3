// The flame engine: colour and size follow the phase and the streak, with a
// flicker drawn at most 30 (burning, waiting) or 12 frames a second.
import {
  ACCENT,
  GOUD,
  maakLaag,
  minderBeweging,
  paginaZichtbaar,
  pixelFactor,
  rgba,
  volgZichtbaarheid,
  vraagFrameNa,
  zetCanvas,
  type Rgb,
} from './canvas';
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
  /**
   * At rest the flicker dies down over half a second and the flame stands
   * still, asking for no frames until it is woken, its target changes or the
   * page is shown again; woken, the flicker comes back as softly.
   */
  rust(aan: boolean): void;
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

/** Whether the shown colours and size have come so close to the target that a further frame shows nothing new. */
export function vlamGemengd(toon: VlamToon, doel: VlamDoel): boolean {
  const d = vlamKleuren[doel.fase] ?? vlamKleuren.atHearth;
  for (const sleutel of ['boven', 'onder', 'gloed'] as const)
    for (let i = 0; i < 3; i++) if (Math.abs(d[sleutel][i] - toon[sleutel][i]) > 0.5) return false;
  const k = d.basis * doel.schaal;
  return Math.abs(k - toon.k) <= 0.001 * k;
}

// How long the flicker takes to die down at rest, and to come back.
const UITDOOF_S = 0.5;

function tongPad(ctx: CanvasRenderingContext2D, w: number, L: number, s: number, a: number) {
  const x0 = -w / 2 + s;
  const y0 = -L;
  const o = 0.86 + 0.22 * a;
  ctx.beginPath();
  ctx.moveTo(x0 + 0.5 * w, y0);
  ctx.bezierCurveTo(x0 + (0.5 + 0.58 * o) * w, y0 + 0.42 * L, x0 + (0.5 + 0.32 * o) * w, y0 + 0.92 * L, x0 + 0.5 * w, y0 + L);
  ctx.bezierCurveTo(x0 + (0.5 - 0.32 * o) * w, y0 + 0.92 * L, x0 + (0.5 - 0.58 * o) * w, y0 + 0.42 * L, x0 + 0.5 * w, y0);
  ctx.closePath();
}

function tong(ctx: CanvasRenderingContext2D, w: number, L: number, s: number, a: number, boven: string, onder: string) {
  tongPad(ctx, w, L, s, a);
  const g = ctx.createLinearGradient(0, -L, 0, 0);
  g.addColorStop(0, boven);
  g.addColorStop(1, onder);
  ctx.fillStyle = g;
  ctx.fill();
}

/** A rectangle of device pixels. */
interface Vak {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

const vereniging = (a: Vak, b: Vak | null): Vak =>
  b ? { x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1) } : a;

// The glows are redrawn when they would change by more than about two levels
// of colour: their pulse then takes about four steps a second, which no eye
// tells from a smooth one, while the rest of the canvas keeps still between.
const GLOED_STAP = 0.018; // of the glow pulse, and relative of the flame's scale

// The inner tongue's soft edge: its shadow (blur 3) is drawn once into a layer
// and copied under the tongue on every frame.
const HALO_BLUR = 3;
const HALO_RAND = 8; // device pixels around the tongue's box

export function vlamMotor(canvas: HTMLCanvasElement, h: number): VlamMotor {
  const W = 1.7 * h;
  const H = 1.9 * h;
  const ctx = zetCanvas(canvas, W, H);
  const r = pixelFactor();
  const BW = canvas.width;
  const BH = canvas.height;
  const rustig = minderBeweging();
  let doel: VlamDoel = { fase: 'atHearth', schaal: 1 };
  const start = vlamKleuren.atHearth;
  const toon: VlamToon = { boven: [...start.boven], onder: [...start.onder], gloed: [...start.gloed], k: 0.76 };
  let eerste = true;
  let opnieuw = false; // the next frame follows a pause: it restarts the frame clock
  let vorige = 0;
  let annuleer = () => {};
  let gestopt = false;
  let rust = false;
  let leven = 1; // the flicker's share: 1 moving, 0 still
  let slaapt = false;
  let zichtbaar = paginaZichtbaar();
  const X = W / 2;
  const C = 0.68 * h;
  const u = h / 150;

  // What does not move between frames lives in layers: the two glows (redrawn
  // in steps) and the inner tongue's halo (redrawn when the flame's size changes).
  const gloedLaag = maakLaag(canvas, BW, BH);
  let gloed = { kleur: '', p: 0, x: 0 };
  let halo: { canvas: HTMLCanvasElement; k: number; cx: number; cy: number } | null = null;
  let vorigVak: Vak | null = null;

  const tekenGloed = (c: CanvasRenderingContext2D, p: number, x: number) => {
    for (const [cy, straal, a] of [[h, 0.78 * h * p, 0.42], [1.16 * h, 0.42 * h * x, 0.5]] as const) {
      const g = c.createRadialGradient(X, cy, 0, X, cy, Math.max(straal, 0.001));
      g.addColorStop(0, rgba(toon.gloed, a));
      g.addColorStop(1, rgba(toon.gloed, 0));
      c.fillStyle = g;
      c.fillRect(0, 0, W, H);
    }
  };

  /** The shadow of the inner tongue at rest (no flicker, no sway) at size k, alone. */
  const maakHalo = (k: number) => {
    const schaal = k * r;
    const w = 0.32 * C;
    const L = 0.35 * h;
    const cx = Math.ceil(0.5 * w * schaal + HALO_RAND);
    const cy = Math.ceil(L * 1.12 * schaal + HALO_RAND);
    const laag = maakLaag(canvas, 2 * cx, cy + HALO_RAND);
    if (!laag) return null;
    const c = laag.ctx;
    // The shape itself lies far to the left; only its shadow falls on the layer.
    const weg = laag.canvas.width + 100;
    c.setTransform(schaal, 0, 0, schaal, cx - weg, cy);
    c.shadowColor = 'rgb(255, 237, 173)';
    c.shadowBlur = HALO_BLUR;
    c.shadowOffsetX = weg;
    tongPad(c, w, L, 0, 0.5);
    c.fillStyle = 'rgb(255, 237, 173)';
    c.fill();
    return { canvas: laag.canvas, k, cx, cy };
  };

  /** The device pixels that the moving parts may touch this frame. */
  const bewegendVak = (x: number, m: number, v: number, vonken: boolean): Vak => {
    // Tongues and ember: within 0.63 C of the sway and from the tip to below the ember.
    const half = (0.63 * C + Math.abs(v)) * x;
    let x0 = X - half;
    let x1 = X + half;
    let y0 = 1.5 * h - 0.94 * h * m * x;
    let y1 = 1.5 * h + 0.1 * C * x;
    if (vonken) {
      const breed = 51 * u + 3 * u;
      x0 = Math.min(x0, X - breed);
      x1 = Math.max(x1, X + breed);
      y0 = Math.min(y0, 0.379 * h - 3 * u);
      y1 = Math.max(y1, 1.432 * h + 3 * u);
    }
    const rand = HALO_RAND;
    return {
      x0: Math.max(0, Math.floor(x0 * r) - rand),
      y0: Math.max(0, Math.floor(y0 * r) - rand),
      x1: Math.min(BW, Math.ceil(x1 * r) + rand),
      y1: Math.min(BH, Math.ceil(y1 * r) + rand),
    };
  };

  const teken = (t: number, dt: number, leven: number) => {
    if (!ctx) return;
    mengNaar(toon, doel, vlamMenging(dt, eerste, rustig));
    eerste = false;
    const golf = (f: number) => f * leven;
    const m = 1 + golf(0.055 * Math.sin(8.3 * t) + 0.022 * Math.sin(21.7 * t));
    const n = 1 + golf(0.075 * Math.sin(11.1 * t + 1.7) + 0.03 * Math.sin(17.3 * t));
    const q = 1 + golf(0.1 * Math.sin(14.7 * t + 3.1));
    const v = golf(3.2 * u * Math.sin(4.6 * t));
    const adem = doel.fase === 'awaitingHearth' ? 1 + golf(0.055 * Math.sin(3.2 * t)) : 1;
    const p = 1 + golf(0.06 * Math.sin(2.1 * t));
    const x = toon.k * adem;
    const vonken = leven > 0 && (doel.fase === 'burning' || doel.fase === 'awaitingHearth');

    // The whole canvas when the glows change; otherwise only where something moves.
    const kleur = rgba(toon.gloed, 1);
    const heel =
      !gloedLaag || kleur !== gloed.kleur || Math.abs(p - gloed.p) > GLOED_STAP || Math.abs(x - gloed.x) > GLOED_STAP * gloed.x;
    if (gloedLaag && heel) {
      const g = gloedLaag.ctx;
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.clearRect(0, 0, BW, BH);
      g.setTransform(r, 0, 0, r, 0, 0);
      tekenGloed(g, p, x);
      gloed = { kleur, p, x };
    }
    const vak = bewegendVak(x, m, v, vonken);
    const gebied = heel ? { x0: 0, y0: 0, x1: BW, y1: BH } : vereniging(vak, vorigVak);
    vorigVak = vak;
    const gw = gebied.x1 - gebied.x0;
    const gh = gebied.y1 - gebied.y0;

    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(gebied.x0, gebied.y0, gw, gh);
    ctx.clip();
    ctx.clearRect(gebied.x0, gebied.y0, gw, gh);
    if (gloedLaag && gw > 0 && gh > 0) ctx.drawImage(gloedLaag.canvas, gebied.x0, gebied.y0, gw, gh, gebied.x0, gebied.y0, gw, gh);
    ctx.setTransform(r, 0, 0, r, 0, 0);
    if (!gloedLaag) tekenGloed(ctx, p, x);
    if (vonken) {
      const kleur = doel.fase === 'awaitingHearth' ? GOUD : ACCENT;
      for (let i = 0; i < 18; i++) {
        const s = (t / (2.2 + ((0.41 * i) % 1.8)) + 0.617 * i) % 1;
        const sx = X + Math.sin(t * (0.8 + 0.13 * i) + 2.1 * i) * (10 + 2.4 * i) * u * s;
        const sy = h + 0.432 * h - s * 1.053 * h;
        ctx.fillStyle = rgba(kleur, (s < 0.12 ? (s / 0.12) * 0.6 : (1 - s) * 0.6) * leven);
        ctx.beginPath();
        ctx.arc(sx, sy, ((1.5 + (i % 3)) * u) / 2, 0, 2 * Math.PI);
        ctx.fill();
      }
    }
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
    // The inner tongue's halo: the layer of its shadow at rest, stretched by the flicker.
    if (!halo || Math.abs(halo.k - toon.k) > 0.002 * toon.k) halo = maakHalo(toon.k);
    if (halo) {
      const f = 1 / (halo.k * r);
      ctx.save();
      ctx.translate(0.32 * v, 0);
      ctx.scale(1, q);
      ctx.drawImage(halo.canvas, -halo.cx * f, -halo.cy * f, halo.canvas.width * f, halo.canvas.height * f);
      ctx.restore();
    } else {
      ctx.shadowColor = 'rgb(255, 237, 173)';
      ctx.shadowBlur = HALO_BLUR;
    }
    tong(ctx, 0.32 * C, 0.35 * h * q, 0.32 * v, 0.5, 'rgb(255, 255, 255)', 'rgb(255, 237, 173)');
    ctx.restore();
  };

  const vraag = (wacht: number) => {
    slaapt = false;
    annuleer = vraagFrameNa(frame, wacht);
  };

  const frame = (ms: number) => {
    if (gestopt || !zichtbaar) return;
    const interval = doel.fase === 'burning' || doel.fase === 'awaitingHearth' ? 1000 / 30 : 1000 / 12;
    const nogTeWachten = interval - 2 - (ms - vorige);
    if (!eerste && !opnieuw && nogTeWachten > 0) {
      vraag(nogTeWachten);
      return;
    }
    const dt = eerste || opnieuw ? 0.016 : Math.min(0.25, (ms - vorige) / 1000);
    opnieuw = false;
    vorige = ms;
    leven = rust ? Math.max(0, leven - dt / UITDOOF_S) : Math.min(1, leven + dt / UITDOOF_S);
    teken((Date.now() / 1000) % 100_000, dt, leven);
    // Still and fully blended: the canvas keeps this frame, the display is left alone.
    if (rust && leven === 0 && vlamGemengd(toon, doel)) {
      annuleer = () => {};
      slaapt = true;
      return;
    }
    vraag(interval - 2);
  };

  /** Wakes a flame that stands still, for one frame at least. */
  const wek = () => {
    if (!slaapt || gestopt || !zichtbaar || rustig) return;
    opnieuw = true;
    vraag(0);
  };

  // A hidden page asks for no frames; shown again, the flame goes on where the clock stands.
  const stopVolgen = rustig
    ? () => {}
    : volgZichtbaarheid((nu) => {
        if (nu === zichtbaar || gestopt) return;
        zichtbaar = nu;
        annuleer();
        annuleer = () => {};
        if (zichtbaar) {
          opnieuw = true;
          vraag(0);
        }
      });

  if (rustig) teken(0, 1, 0);
  else if (zichtbaar) vraag(0);

  return {
    zet(nieuw) {
      doel = { ...nieuw };
      if (rustig && !gestopt) teken(0, 1, 0);
      else wek();
    },
    rust(aan) {
      if (aan === rust) return;
      rust = aan;
      if (!aan) wek();
    },
    stop() {
      gestopt = true;
      annuleer();
      stopVolgen();
    },
  };
}
