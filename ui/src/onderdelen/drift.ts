// The background's slow drift. The glows move a few pixels a second, so a CSS
// animation repainting them on every display refresh buys nothing visible and
// costs a lot (several cores under software rendering). A timer moves them a
// few steps a second instead; it sleeps while the page is hidden and stays off
// while the system asks for reduced motion.

/** One way of the drift; it then comes back the same way. */
export const DRIFT_HEEN_MS = 24_000;
/**
 * Time between two steps. Under software rendering each step repaints the
 * whole window (about 5 % of a core at one step a second). Even where the
 * drift is fastest a step moves the soft glows by at most about 15 px, which
 * changes no pixel by more than two levels.
 */
export const DRIFT_STAP_MS = 4000;

/** Where the drift stands at `ms`: 0 at the start, 1 at the far end, eased at both ends. */
export function driftStand(ms: number): number {
  const fase = (((ms / DRIFT_HEEN_MS) % 2) + 2) % 2;
  const heen = fase <= 1 ? fase : 2 - fase;
  return (1 - Math.cos(Math.PI * heen)) / 2;
}

const achtergronden = new Set<HTMLElement>();
let timer: ReturnType<typeof setTimeout> | undefined;
let beweging: MediaQueryList | undefined;
// The drift's own clock stands still while the page rests, so that it goes on
// from where it stood instead of jumping to where the wall clock would put it.
let stilSinds: number | undefined;
let stilGestaan = 0;
const driftKlok = () => (stilSinds ?? Date.now()) - stilGestaan;

const minderBeweging = () => beweging?.matches ?? false;

function stap() {
  timer = undefined;
  if (minderBeweging()) {
    for (const el of achtergronden) el.style.removeProperty('--drift');
    return;
  }
  // Hidden pages are woken by `visibilitychange`.
  if (achtergronden.size === 0 || document.visibilityState === 'hidden' || stilSinds !== undefined) return;
  const stand = driftStand(driftKlok()).toFixed(4);
  for (const el of achtergronden) el.style.setProperty('--drift', stand);
  timer = setTimeout(stap, DRIFT_STAP_MS);
}

function herstart() {
  if (timer !== undefined) clearTimeout(timer);
  stap();
}

/**
 * Holds the page's drift where it stands (each step repaints the whole window)
 * while `rust` holds, and lets it go on from there afterwards.
 */
export function zetDriftRust(rust: boolean): void {
  if (rust === (stilSinds !== undefined)) return;
  if (rust) {
    stilSinds = Date.now();
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    return;
  }
  stilGestaan += Date.now() - stilSinds!;
  stilSinds = undefined;
  if (achtergronden.size > 0) herstart();
}

/** Lets the drift move this background (through `--drift`) until the returned function is called. */
export function volgDrift(el: HTMLElement): () => void {
  if (achtergronden.size === 0) {
    document.addEventListener('visibilitychange', herstart);
    beweging = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : undefined;
    beweging?.addEventListener?.('change', herstart);
  }
  achtergronden.add(el);
  herstart();
  return () => {
    if (!achtergronden.delete(el) || achtergronden.size > 0) return;
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    document.removeEventListener('visibilitychange', herstart);
    beweging?.removeEventListener?.('change', herstart);
    beweging = undefined;
    // The next backgrounds start on the wall clock again.
    stilSinds = undefined;
    stilGestaan = 0;
  };
}
