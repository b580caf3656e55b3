// When a window rests: no pointer, key, wheel or touch for a while. The lock
// window lets its drawings stand still then (each frame costs a share of a core
// under software rendering) and wakes them on the first movement.

/** How long a shown window animates without any input before it rests. */
export const RUST_NA_MS = 8000;

const INVOER = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'] as const;

export interface Rust {
  /** Counts as input: the window animates again for `na` ms (e.g. it shows a new target). */
  wek(): void;
  stop(): void;
}

/** Calls `bij` with true once `na` ms have passed without input, and with false on the next input. */
export function volgRust(bij: (rust: boolean) => void, na = RUST_NA_MS): Rust {
  let rust = false;
  let laatste = Date.now();
  let timer: ReturnType<typeof setTimeout> | undefined;

  // One timer for the whole quiet time: input only notes its moment, so a
  // moving pointer costs no timer per event.
  const kijk = () => {
    timer = undefined;
    const over = laatste + na - Date.now();
    if (over > 0) {
      timer = setTimeout(kijk, over);
      return;
    }
    rust = true;
    bij(true);
  };
  const wek = () => {
    laatste = Date.now();
    if (rust) {
      rust = false;
      bij(false);
    }
    timer ??= setTimeout(kijk, na);
  };

  for (const soort of INVOER) window.addEventListener(soort, wek, { capture: true, passive: true });
  timer = setTimeout(kijk, na);
  return {
    wek,
    stop() {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      for (const soort of INVOER) window.removeEventListener(soort, wek, { capture: true });
    },
  };
}
