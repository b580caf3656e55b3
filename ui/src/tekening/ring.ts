// The progress ring engine: a track, an arc that eases towards its target (or
// follows the clock when the target is a function) and a glowing head.
import { ACCENT, GOUD, maakLaag, minderBeweging, paginaZichtbaar, pixelFactor, rgba, volgZichtbaarheid, vraagFrameNa, zetCanvas } from './canvas';

export interface RingOpties {
  zijde: number;
  lijn?: number;
  tikjes?: boolean;
  kop?: boolean;
}

export interface RingDoel {
  voortgang: number | (() => number);
  goud: boolean;
}

export interface RingMotor {
  zet(doel: RingDoel): void;
  /** At rest a ring that follows the clock looks once a second and redraws only when its arc has moved a whole device pixel. */
  rust(aan: boolean): void;
  stop(): void;
}

// How often a ring that follows the clock looks, and how far its arc's end must
// have moved (device pixels) before it is redrawn: moving, and at rest.
const VOLG_MS = 64;
const RUST_VOLG_MS = 1000;
const VERSCHIL_PX = 0.25;
const RUST_VERSCHIL_PX = 1;

const klem = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);

/** One easing step of the shown value f towards g; returns the new f. */
export function ringStap(f: number, g: number, dt: number, eerste: boolean, rustig: boolean): number {
  if (eerste || rustig || f < 0) return g;
  const nieuw = f + (g - f) * (1 - Math.exp(-dt / 0.22));
  return Math.abs(g - nieuw) < 0.0004 ? g : nieuw;
}

/** What a value draws: nothing but the track up to 0.001, the head only below 0.999. */
export function ringDelen(v: number, kop: boolean): { boog: boolean; kop: boolean } {
  return { boog: v > 0.001, kop: v > 0.001 && kop && v < 0.999 };
}

export function ringMotor(canvas: HTMLCanvasElement, opties: RingOpties): RingMotor {
  const Z = opties.zijde;
  const w = opties.lijn ?? 9;
  const tikjes = opties.tikjes ?? true;
  const metKop = opties.kop ?? true;
  const S = Z + 48;
  const ctx = zetCanvas(canvas, S, S);
  const rustig = minderBeweging();
  const c = S / 2;
  const R = Z / 2 - w / 2;
  let doel: RingDoel = { voortgang: 0, goud: false };
  let f = -1;
  let vorige = 0;
  let opnieuw = true; // the next frame restarts the frame clock (dt = 0.016)
  let annuleer = () => {};
  let gestopt = false;
  let rust = false;

  const r = pixelFactor();
  // The ticks and the track never move: drawn once into a layer, copied on every redraw.
  const tekenVast = (l: CanvasRenderingContext2D) => {
    if (tikjes) {
      for (let k = 0; k < 60; k++) {
        const groot = k % 5 === 0;
        const lengte = groot ? 7 : 4;
        l.save();
        l.translate(c, c);
        l.rotate((k / 60) * 2 * Math.PI);
        l.fillStyle = `rgba(255, 255, 255, ${groot ? 0.16 : 0.07})`;
        l.fillRect(-0.7, -(Z / 2 + 11) - lengte / 2, 1.4, lengte);
        l.restore();
      }
    }
    l.lineCap = 'round';
    l.lineWidth = w;
    const spoor = l.createLinearGradient(0, 24, 0, 24 + Z);
    spoor.addColorStop(0, 'rgba(255, 255, 255, 0.13)');
    spoor.addColorStop(1, 'rgba(255, 255, 255, 0.04)');
    l.strokeStyle = spoor;
    l.beginPath();
    l.arc(c, c, R, 0, 2 * Math.PI);
    l.stroke();
  };
  const vast = ctx ? maakLaag(canvas, canvas.width, canvas.height) : null;
  if (vast) {
    vast.ctx.setTransform(r, 0, 0, r, 0, 0);
    tekenVast(vast.ctx);
  }
  // What the canvas shows now, so that a redraw that would change no pixel is passed over.
  let getekend: { v: number; goud: boolean } | null = null;

  const teken = (v: number) => {
    if (!ctx) return;
    getekend = { v, goud: doel.goud };
    ctx.clearRect(0, 0, S, S);
    if (vast) {
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(vast.canvas, 0, 0);
      ctx.restore();
    } else {
      tekenVast(ctx);
    }
    ctx.lineCap = 'round';
    const delen = ringDelen(v, metKop);
    if (!delen.boog) return;
    const eind = -Math.PI / 2 + Math.min(v, 1) * 2 * Math.PI;
    const gloed = doel.goud ? GOUD : ACCENT;
    for (const [breedte, a] of [[2.6 * w, 0.07], [1.7 * w, 0.13]] as const) {
      ctx.lineWidth = breedte;
      ctx.strokeStyle = rgba(gloed, a);
      ctx.beginPath();
      ctx.arc(c, c, R, -Math.PI / 2, eind);
      ctx.stroke();
    }
    const kleuren = doel.goud ? ['#ffc247', '#ffc247', '#ff8a3d', '#ffc247'] : ['#ffc247', '#ff8a3d', '#f24014', '#ffc247'];
    let verloop: CanvasGradient;
    if (typeof ctx.createConicGradient === 'function') {
      verloop = ctx.createConicGradient(-Math.PI / 2, c, c);
      kleuren.forEach((k, i) => verloop.addColorStop(i / 3, k));
    } else {
      verloop = ctx.createLinearGradient(24, 24, 24 + Z, 24 + Z);
      kleuren.slice(0, 3).forEach((k, i) => verloop.addColorStop(i / 2, k));
    }
    ctx.lineWidth = w;
    ctx.strokeStyle = verloop;
    ctx.beginPath();
    ctx.arc(c, c, R, -Math.PI / 2, eind);
    ctx.stroke();
    if (delen.kop) {
      const kx = c + R * Math.cos(eind);
      const ky = c + R * Math.sin(eind);
      const g = ctx.createRadialGradient(kx, ky, 0, kx, ky, 1.5 * w);
      g.addColorStop(0, rgba(GOUD, 0.85));
      g.addColorStop(1, rgba(GOUD, 0));
      ctx.fillStyle = g;
      ctx.beginPath();
      ctx.arc(kx, ky, 1.5 * w, 0, 2 * Math.PI);
      ctx.fill();
      ctx.fillStyle = '#fff';
      ctx.beginPath();
      ctx.arc(kx, ky, 0.31 * w, 0, 2 * Math.PI);
      ctx.fill();
    }
  };

  const vraag = (wacht: number) => {
    annuleer = vraagFrameNa(frame, wacht);
  };

  // The arc's end moves less than a quarter of a device pixel (a whole one at rest): nothing to see.
  const zelfde = (v: number) =>
    getekend !== null &&
    getekend.goud === doel.goud &&
    Math.abs(getekend.v - v) * 2 * Math.PI * R * r < (rust ? RUST_VERSCHIL_PX : VERSCHIL_PX);

  let zichtbaar = paginaZichtbaar();
  const frame = (ms: number) => {
    if (gestopt || !zichtbaar) return;
    annuleer = () => {};
    const volgt = typeof doel.voortgang === 'function';
    const stap = rust ? RUST_VOLG_MS : VOLG_MS;
    if (volgt && !opnieuw && ms - vorige < stap) {
      vraag(stap - (ms - vorige));
      return;
    }
    const dt = opnieuw ? 0.016 : Math.min(0.25, (ms - vorige) / 1000);
    const g = klem(typeof doel.voortgang === 'function' ? doel.voortgang() : doel.voortgang);
    f = ringStap(f, g, dt, f < 0, rustig);
    opnieuw = false;
    vorige = ms;
    if (!zelfde(f)) teken(f);
    // A ring that follows the clock sleeps until its next redraw; easing runs on every refresh.
    if (volgt) vraag(stap);
    else if (f !== g) vraag(0);
  };

  // A hidden page asks for no frames; shown again, the ring catches up at once.
  const stopVolgen = volgZichtbaarheid((nu) => {
    if (nu === zichtbaar || gestopt) return;
    zichtbaar = nu;
    annuleer();
    annuleer = () => {};
    if (zichtbaar) {
      opnieuw = true;
      vraag(0);
    }
  });

  return {
    zet(nieuw) {
      if (gestopt) return;
      doel = { ...nieuw };
      opnieuw = true;
      annuleer();
      if (zichtbaar) vraag(0);
    },
    rust(aan) {
      if (aan === rust || gestopt) return;
      rust = aan;
      // Woken, the ring catches up at once instead of at the end of its slow step.
      if (!aan && zichtbaar) {
        annuleer();
        opnieuw = true;
        vraag(0);
      }
    },
    stop() {
      annuleer();
      gestopt = true;
      stopVolgen();
    },
  };
}
