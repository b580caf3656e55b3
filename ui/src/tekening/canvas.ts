// Shared canvas set-up of the drawings: a backing store for the display's pixel
// ratio (at most 3), drawing in CSS pixels. No rendering library here: the lock
// page reuses these engines.

export type Rgb = [number, number, number];

export function zetCanvas(canvas: HTMLCanvasElement, breed: number, hoog: number): CanvasRenderingContext2D | null {
  const r = pixelFactor();
  canvas.width = Math.round(breed * r);
  canvas.height = Math.round(hoog * r);
  canvas.style.width = `${breed}px`;
  canvas.style.height = `${hoog}px`;
  const ctx = canvas.getContext('2d');
  ctx?.setTransform(r, 0, 0, r, 0, 0);
  return ctx;
}

/**
 * An off-screen canvas of `breed` x `hoog` device pixels beside `canvas`, for a
 * layer that is drawn once and copied on every frame; null where the page has
 * no 2D canvas (tests).
 */
export function maakLaag(canvas: HTMLCanvasElement, breed: number, hoog: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } | null {
  const laag = canvas.ownerDocument?.createElement('canvas');
  if (!laag) return null;
  laag.width = Math.max(1, Math.ceil(breed));
  laag.height = Math.max(1, Math.ceil(hoog));
  const ctx = laag.getContext('2d');
  return ctx ? { canvas: laag, ctx } : null;
}

/** The display's pixel ratio as the backing stores use it: at most 3. */
export function pixelFactor(): number {
  return Math.min(typeof devicePixelRatio === 'number' && devicePixelRatio > 0 ? devicePixelRatio : 1, 3);
}

/**
 * Calls `bij` whenever the page is hidden or shown again; gives the function
 * that stops this. A hidden page (window hidden, minimised, or covered where
 * the desktop tells) draws nothing, so its engines ask for no frames.
 */
export function volgZichtbaarheid(bij: (zichtbaar: boolean) => void): () => void {
  if (typeof document === 'undefined' || typeof document.addEventListener !== 'function') return () => {};
  const volg = () => bij(document.visibilityState !== 'hidden');
  document.addEventListener('visibilitychange', volg);
  return () => document.removeEventListener('visibilitychange', volg);
}

export const paginaZichtbaar = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';

export function minderBeweging(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

// How long before a frame is due the engines ask the display for it: a little
// less than one refresh at 60 Hz, so the frame usually lands on the first refresh
// after it is due.
const VOORLOOP_MS = 12;

/**
 * Asks for an animation frame once about `wacht` ms have passed, and gives a
 * function that cancels it. Asking on every refresh only to pass most of them
 * over wakes the page (and the program that shows it) 60 times a second; a timer
 * lets both sleep in between.
 */
export function vraagFrameNa(frame: FrameRequestCallback, wacht: number): () => void {
  let verzoek = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  if (wacht > VOORLOOP_MS) {
    timer = setTimeout(() => {
      timer = undefined;
      verzoek = requestAnimationFrame(frame);
    }, wacht - VOORLOOP_MS);
  } else {
    verzoek = requestAnimationFrame(frame);
  }
  return () => {
    if (timer !== undefined) clearTimeout(timer);
    else cancelAnimationFrame(verzoek);
  };
}

export const rgba = (c: Rgb, a: number) => `rgba(${Math.round(c[0])}, ${Math.round(c[1])}, ${Math.round(c[2])}, ${a})`;

export const GOUD: Rgb = [255, 194, 71];
export const ACCENT: Rgb = [255, 138, 61];
