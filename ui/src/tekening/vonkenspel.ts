// A small particle engine on a canvas for the celebration: embers, sparks,
// glints, soft lights and expanding rings, drawn additively. The simulation
// (`stapVonken`) is separate from the drawing so it can be tested on its own.
import type { Rgb } from './canvas';

export type Soort = 'sintel' | 'vonk' | 'glinster' | 'licht';

export interface Deeltje {
  soort: Soort;
  x: number;
  y: number;
  vx: number;
  vy: number;
  rem: number;
  val: number;
  wieg: number;
  straal: number;
  leven: number;
  oud: number;
  tint: number;
  fase: number;
}

export interface Golf {
  x: number;
  y: number;
  straal: number;
  bereik: number;
  leven: number;
  oud: number;
}

export interface Stroom {
  x: number;
  y: number;
  breedte: number;
  tempo: number;
  rest: number;
}

export interface VonkenStaat {
  deeltjes: Deeltje[];
  golven: Golf[];
  stroom: Stroom;
  breedte: number;
  hoogte: number;
  klok: number;
}

export type Kans = () => number;

export const GOUD = 0;
export const ORANJE = 1;
export const DIEP = 2;
export const BLEEK = 3;
export const PALET: Rgb[] = [
  [255, 194, 71],
  [255, 138, 61],
  [242, 64, 20],
  [255, 237, 173],
];

const MARGE = 80;
const MAX_INHAAL = 4;
const PLAK = 1 / 30;
const FRAME_MS = 1000 / 62;

export function nieuweVonkenStaat(breedte = 0, hoogte = 0): VonkenStaat {
  return { deeltjes: [], golven: [], stroom: { x: 0, y: 0, breedte: 0, tempo: 0, rest: 0 }, breedte, hoogte, klok: 0 };
}

const tussen = (kans: Kans, a: number, b: number) => a + (b - a) * kans();

function verwijder<T>(lijst: T[], i: number): void {
  // Order does not matter: swap with the last instead of shifting.
  lijst[i] = lijst[lijst.length - 1];
  lijst.pop();
}

/** One slice of `dt` seconds. */
export function stapVonken(s: VonkenStaat, dt: number, kans: Kans = Math.random): void {
  s.klok += dt;
  const st = s.stroom;
  if (st.tempo > 0) {
    st.rest += st.tempo * dt;
    while (st.rest >= 1) {
      st.rest -= 1;
      s.deeltjes.push({
        soort: 'sintel',
        x: st.x + tussen(kans, -0.5, 0.5) * st.breedte,
        y: st.y + tussen(kans, -8, 8),
        vx: tussen(kans, -16, 16),
        vy: -tussen(kans, 50, 135),
        rem: 0.12,
        val: -tussen(kans, 4, 20),
        wieg: tussen(kans, 10, 34),
        straal: tussen(kans, 0.9, 2.5),
        leven: tussen(kans, 1.9, 3.6),
        oud: 0,
        tint: kans() < 0.6 ? GOUD : ORANJE,
        fase: tussen(kans, 0, 6.28),
      });
    }
  }
  for (let i = s.golven.length - 1; i >= 0; i--) {
    const g = s.golven[i];
    g.oud += dt;
    if (g.oud >= g.leven) verwijder(s.golven, i);
  }
  for (let i = s.deeltjes.length - 1; i >= 0; i--) {
    const d = s.deeltjes[i];
    d.oud += dt;
    if (d.oud < 0) continue;
    if (d.oud > d.leven || d.y < -MARGE || d.y > s.hoogte + MARGE) {
      verwijder(s.deeltjes, i);
      continue;
    }
    const k = Math.exp(-d.rem * dt);
    d.vx *= k;
    d.vy = d.vy * k + d.val * dt;
    d.x += (d.vx + Math.sin(s.klok * 2.3 + d.fase) * d.wieg) * dt;
    d.y += d.vy * dt;
  }
}

/** Whether anything is left to move or draw. */
export const leeft = (s: VonkenStaat) => s.deeltjes.length > 0 || s.golven.length > 0 || s.stroom.tempo > 0;

// Emitters. `oud` is the starting age: minus the particle's own delay and minus `achter`,
// the time since the last frame, so particles made between frames start in step.

export function knal(s: VonkenStaat, x: number, y: number, o: { aantal: number; bereik: number; goud?: boolean }, kans: Kans = Math.random, achter = 0): void {
  for (let i = 0; i < o.aantal; i++) {
    const a = tussen(kans, 0, Math.PI * 2);
    const vonk = kans() < 0.4;
    const c = vonk ? tussen(kans, 2, 2.6) : tussen(kans, 2.4, 3.3);
    const v = vonk ? o.bereik * tussen(kans, 0.5, 1.25) : o.bereik * (0.14 + 0.86 * kans() ** 0.8);
    let tint: number;
    if (o.goud) tint = kans() < 0.72 ? GOUD : BLEEK;
    else tint = kans() < 0.5 ? ORANJE : kans() < 0.62 ? GOUD : DIEP;
    s.deeltjes.push({
      soort: vonk ? 'vonk' : 'sintel',
      x: x + Math.cos(a) * 8,
      y: y + Math.sin(a) * 8,
      vx: Math.cos(a) * v * c,
      vy: Math.sin(a) * v * c * 0.9 - o.bereik * 0.4,
      rem: c,
      val: vonk ? tussen(kans, 140, 260) : tussen(kans, 16, 84),
      wieg: vonk ? 0 : tussen(kans, 0, 16),
      straal: vonk ? tussen(kans, 0.9, 1.5) : tussen(kans, 1.3, 3.4),
      leven: vonk ? tussen(kans, 0.55, 1.1) : tussen(kans, 1.1, 2.3),
      oud: -tussen(kans, 0, 0.05) - achter,
      tint,
      fase: tussen(kans, 0, 6.28),
    });
  }
}

export function kroon(s: VonkenStaat, x: number, y: number, n: number, kans: Kans = Math.random, achter = 0): void {
  s.golven.push({ x, y, straal: n, bereik: 1.9 * n, leven: 0.95, oud: -achter });
  s.golven.push({ x, y, straal: n, bereik: 3.2 * n, leven: 1.4, oud: -0.16 - achter });
  for (let i = 0; i < 90; i++) {
    const a = tussen(kans, 0, Math.PI * 2);
    const c = tussen(kans, 3, 3.8);
    const v = n * tussen(kans, 1.25, 2.9);
    s.deeltjes.push({
      soort: 'glinster',
      x: x + Math.cos(a) * 0.5 * n,
      y: y + Math.sin(a) * 0.5 * n,
      vx: Math.cos(a) * v * c,
      vy: Math.sin(a) * v * c * 0.86 - 70,
      rem: c,
      val: tussen(kans, 26, 60),
      wieg: tussen(kans, 4, 16),
      straal: tussen(kans, 0.9, 2),
      leven: tussen(kans, 1.8, 3),
      oud: -tussen(kans, 0, 0.12) - achter,
      tint: kans() < 0.82 ? GOUD : BLEEK,
      fase: tussen(kans, 0, 6.28),
    });
  }
}

export function fonkel(s: VonkenStaat, x: number, y: number, n: number, kans: Kans = Math.random, achter = 0): void {
  for (let i = 0; i < 14; i++) {
    const kant = i % 2 === 0 ? -1 : 1;
    s.deeltjes.push({
      soort: 'glinster',
      x: x + kant * (n / 2 + tussen(kans, 8, 46)),
      y: y + tussen(kans, -16, 14),
      vx: kant * tussen(kans, 4, 22),
      vy: -tussen(kans, 8, 30),
      rem: 0.6,
      val: -6,
      wieg: tussen(kans, 2, 8),
      straal: tussen(kans, 0.9, 1.9),
      leven: tussen(kans, 0.8, 1.5),
      oud: -tussen(kans, 0, 0.25) - achter,
      tint: GOUD,
      fase: tussen(kans, 0, 6.28),
    });
  }
}

export function lichten(s: VonkenStaat, x: number, y: number, n: number, goud: boolean, kans: Kans = Math.random, achter = 0): void {
  for (let i = 0; i < n; i++) {
    s.deeltjes.push({
      soort: 'licht',
      x: x + tussen(kans, -0.48, 0.48) * s.breedte,
      y: y + tussen(kans, -0.42, 0.5) * s.hoogte,
      vx: tussen(kans, -8, 8),
      vy: -tussen(kans, 8, 26),
      rem: 0,
      val: 0,
      wieg: tussen(kans, 3, 9),
      straal: tussen(kans, 22, 64),
      leven: tussen(kans, 2.4, 4.2),
      oud: -tussen(kans, 0, 0.7) - achter,
      tint: goud ? GOUD : kans() < 0.55 ? ORANJE : GOUD,
      fase: tussen(kans, 0, 6.28),
    });
  }
}

/** How far a particle of relative age `n` has faded in and out. */
export function vervaging(n: number): number {
  return n < 0.06 ? n / 0.06 : Math.pow(Math.max(0, 1 - (n - 0.06) / 0.94), 1.25);
}

type Sprite = HTMLCanvasElement;

function maakSprite(kleur: Rgb, stops: [number, number][]): Sprite {
  const c = document.createElement('canvas');
  c.width = 96;
  c.height = 96;
  const ctx = c.getContext('2d');
  if (ctx) {
    const g = ctx.createRadialGradient(48, 48, 0, 48, 48, 48);
    for (const [plek, alfa] of stops) g.addColorStop(plek, `rgba(${kleur[0]}, ${kleur[1]}, ${kleur[2]}, ${alfa})`);
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 96, 96);
  }
  return c;
}

function teken(ctx: CanvasRenderingContext2D, s: VonkenStaat, hard: Sprite[], zacht: Sprite[]): void {
  ctx.clearRect(0, 0, s.breedte, s.hoogte);
  ctx.save();
  ctx.globalCompositeOperation = 'lighter';
  ctx.lineCap = 'round';
  const sprite = (beeld: Sprite, x: number, y: number, r: number, alfa: number) => {
    if (alfa <= 0 || r <= 0) return;
    ctx.globalAlpha = Math.min(1, alfa);
    ctx.drawImage(beeld, x - r, y - r, 2 * r, 2 * r);
  };
  for (const d of s.deeltjes) {
    if (d.soort !== 'licht' || d.oud < 0) continue;
    const t = d.oud / d.leven;
    const alfa = 0.2 * Math.min(1, t / 0.25, (1 - t) / 0.45) * (0.82 + 0.18 * Math.sin(s.klok * 1.7 + d.fase));
    sprite(zacht[d.tint], d.x, d.y, 2 * d.straal, alfa);
  }
  const [gr, gg, gb] = PALET[GOUD];
  for (const g of s.golven) {
    if (g.oud < 0) continue;
    const t = g.oud / g.leven;
    const r = g.straal + g.bereik * t * (2 - t);
    const fade = (1 - t) ** 2;
    for (const [breed, alfa] of [[18, 0.07], [6, 0.16], [1.8, 0.62]]) {
      ctx.globalAlpha = 1;
      ctx.strokeStyle = `rgba(${gr}, ${gg}, ${gb}, ${alfa * fade})`;
      ctx.lineWidth = breed * (1 - 0.5 * t);
      ctx.beginPath();
      ctx.arc(g.x, g.y, r, 0, Math.PI * 2);
      ctx.stroke();
    }
  }
  const bleek = PALET[BLEEK];
  for (const d of s.deeltjes) {
    if (d.soort === 'licht' || d.oud < 0) continue;
    const fade = vervaging(d.oud / d.leven);
    if (d.soort === 'vonk') {
      const snelheid = Math.hypot(d.vx, d.vy);
      const lengte = Math.min(46, Math.max(2, snelheid * 0.055));
      const [r, g, b] = PALET[d.tint];
      const ux = snelheid > 0 ? d.vx / snelheid : 0;
      const uy = snelheid > 0 ? d.vy / snelheid : 1;
      ctx.globalAlpha = 1;
      ctx.strokeStyle = `rgba(${r}, ${g}, ${b}, ${0.9 * fade})`;
      ctx.lineWidth = 1.6 * d.straal;
      ctx.beginPath();
      ctx.moveTo(d.x - ux * lengte, d.y - uy * lengte);
      ctx.lineTo(d.x, d.y);
      ctx.stroke();
      sprite(hard[d.tint], d.x, d.y, 10 * d.straal, 0.6 * fade);
      continue;
    }
    const glinster = d.soort === 'glinster';
    const i = glinster
      ? fade * (0.2 + 0.8 * Math.max(0, Math.sin(s.klok * 8.5 + d.fase)) ** 2)
      : fade * (0.76 + 0.24 * Math.sin(s.klok * 17 + d.fase));
    sprite(hard[d.tint], d.x, d.y, (glinster ? 7.5 : 6.5) * d.straal, 0.85 * i);
    ctx.globalAlpha = Math.min(1, Math.max(0, i));
    ctx.fillStyle = `rgb(${bleek[0]}, ${bleek[1]}, ${bleek[2]})`;
    ctx.beginPath();
    ctx.arc(d.x, d.y, 0.6 * d.straal, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.restore();
}

export interface Vonkenspel {
  knal(x: number, y: number, o: { aantal: number; bereik: number; goud?: boolean }): void;
  kroon(x: number, y: number, n: number): void;
  fonkel(x: number, y: number, n: number): void;
  lichten(x: number, y: number, n: number, goud?: boolean): void;
  stroom(x: number, y: number, breedte: number, tempo: number): void;
  pasAan(): void;
  stop(): void;
}

/** Runs the engine on a canvas; its frame loop stops by itself when nothing is left. */
export function maakVonkenspel(canvas: HTMLCanvasElement, kans: Kans = Math.random): Vonkenspel {
  const s = nieuweVonkenStaat();
  let ctx: CanvasRenderingContext2D | null = null;
  const hard = PALET.map((k) => maakSprite(k, [[0, 0.95], [0.2, 0.5], [1, 0]]));
  const zacht = PALET.map((k) => maakSprite(k, [[0, 0.55], [0.62, 0.42], [1, 0]]));
  let laatste: number | null = null;
  let frame = 0;
  let gestopt = false;

  const pasAan = () => {
    const r = Math.min(2, devicePixelRatio > 0 ? devicePixelRatio : 1);
    const vak = canvas.getBoundingClientRect();
    s.breedte = vak.width;
    s.hoogte = vak.height;
    canvas.width = Math.max(1, Math.round(vak.width * r));
    canvas.height = Math.max(1, Math.round(vak.height * r));
    ctx = canvas.getContext('2d');
    ctx?.setTransform(r, 0, 0, r, 0, 0);
  };

  const lus = (t: number) => {
    frame = 0;
    if (gestopt) return;
    if (laatste !== null && t - laatste < FRAME_MS) {
      frame = requestAnimationFrame(lus);
      return;
    }
    let rest = laatste === null ? 0 : Math.min(MAX_INHAAL, (t - laatste) / 1000);
    laatste = t;
    while (rest > 0.0005) {
      const dt = Math.min(PLAK, rest);
      stapVonken(s, dt, kans);
      rest -= dt;
    }
    if (ctx) teken(ctx, s, hard, zacht);
    if (leeft(s)) frame = requestAnimationFrame(lus);
    else laatste = null;
  };

  /** The time since the last frame, and makes sure the loop runs. */
  const achter = () => {
    if (gestopt) return 0;
    if (frame === 0) {
      laatste = performance.now();
      frame = requestAnimationFrame(lus);
      return 0;
    }
    return laatste === null ? 0 : Math.max(0, (performance.now() - laatste) / 1000);
  };

  pasAan();
  return {
    knal: (x, y, o) => knal(s, x, y, o, kans, achter()),
    kroon: (x, y, n) => kroon(s, x, y, n, kans, achter()),
    fonkel: (x, y, n) => fonkel(s, x, y, n, kans, achter()),
    lichten: (x, y, n, goud = false) => lichten(s, x, y, n, goud, kans, achter()),
    stroom: (x, y, breedte, tempo) => {
      s.stroom = { x, y, breedte, tempo: Math.max(0, tempo), rest: s.stroom.rest };
      if (tempo > 0) achter();
    },
    pasAan,
    stop: () => {
      gestopt = true;
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
    },
  };
}
