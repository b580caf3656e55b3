// The page's side of the bridge to our own shell. The shell defines
// window.__ZINDRA__ = { venster } before any script runs, answers
// window.webkit.messageHandlers.zindra.postMessage(JSON text) with a JSON text
// ({"ok": result} or {"fout": refusal}), and delivers events by calling
// window.__ZINDRA__.ontvang(name, payloadText) with the payload as JSON text.

type Ontvanger = (naam: string, payloadTekst: string) => void;

interface ZindraGlobaal {
  venster?: string;
  /** The shell could not make this see-through window transparent (no compositor). */
  ondoorzichtig?: boolean;
  ontvang?: Ontvanger;
}

interface Berichtkanaal {
  postMessage(tekst: string): Promise<unknown>;
}

declare global {
  interface Window {
    __ZINDRA__?: ZindraGlobaal;
    webkit?: { messageHandlers?: { zindra?: Berichtkanaal } };
  }
}

export type VensterActie = 'toon' | 'verberg' | 'minimaliseer' | 'focus' | 'sluit' | 'sleep';

export function inShell(): boolean {
  return typeof window !== 'undefined' && typeof window.__ZINDRA__ === 'object' && window.__ZINDRA__ !== null;
}

/** Whether the window is drawn see-through: only the floating windows, and only where the screen can. */
export function doorzichtig(label: string): boolean {
  return (label === 'schild' || label === 'mini') && window.__ZINDRA__?.ondoorzichtig !== true;
}

export function vensterLabel(): string {
  const v = window.__ZINDRA__?.venster;
  return typeof v === 'string' ? v : 'hoofd';
}

async function stuur(bericht: Record<string, unknown>): Promise<unknown> {
  const kanaal = window.webkit?.messageHandlers?.zindra;
  if (!kanaal) throw new Error('Geen verbinding met Zindra.');
  const ruw = await kanaal.postMessage(JSON.stringify(bericht));
  let antwoord: unknown;
  try {
    antwoord = typeof ruw === 'string' ? JSON.parse(ruw) : ruw;
  } catch {
    throw new Error('Onleesbaar antwoord van Zindra.');
  }
  if (antwoord && typeof antwoord === 'object') {
    if ('fout' in antwoord) throw String((antwoord as { fout: unknown }).fout ?? '');
    if ('ok' in antwoord) return (antwoord as { ok: unknown }).ok ?? null;
  }
  throw new Error('Onleesbaar antwoord van Zindra.');
}

/** Invokes a program command; resolves with its result, rejects with its refusal text. */
export function roepAan(naam: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return stuur({ soort: 'opdracht', naam, args });
}

/** A call about the page's own window. */
export function vensterActie(actie: VensterActie): Promise<unknown> {
  return stuur({ soort: 'venster', actie });
}

const luisteraars = new Map<string, Set<(payload: unknown) => void>>();

/** Installs the event receiver the shell calls; safe to call more than once. */
export function installeerOntvanger(): void {
  const g = (window.__ZINDRA__ ??= {});
  g.ontvang = (naam, payloadTekst) => {
    const ontvangers = luisteraars.get(String(naam));
    if (!ontvangers?.size) return; // nobody here reads it: not even parsed
    let payload: unknown;
    try {
      payload = JSON.parse(payloadTekst);
    } catch {
      return; // a payload that is not JSON is dropped, never evaluated
    }
    for (const f of [...ontvangers]) {
      try {
        f(payload);
      } catch (e) {
        queueMicrotask(() => {
          throw e; // reaches the page's error report without stopping the other listeners
        });
      }
    }
  };
}

export function luister(naam: string, f: (payload: unknown) => void): () => void {
  let set = luisteraars.get(naam);
  if (!set) luisteraars.set(naam, (set = new Set()));
  const eigen = (p: unknown) => f(p);
  set.add(eigen);
  return () => {
    set.delete(eigen);
  };
}
