// The page's start: the bridge, error reports, focus rings, drag regions and the
// window's content by its label.
import '@fontsource-variable/nunito';
import './stijl/tokens.css';
import './stijl/basis.css';
import './stijl/onderdelen.css';
import './stijl/vensters.css';
// The screens' styles too, here and in this order: the screens load later, but
// the page keeps one style sheet with one cascade.
import './stijl/apparaten.css';
import './stijl/slotinstellingen.css';
import './stijl/instellingen.css';
import './stijl/inzichten.css';
import './stijl/sleutel.css';
import './stijl/vlam.css';
import './stijl/slot.css';
import './stijl/viering.css';
import './stijl/welkom.css';
import { StrictMode, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { api } from './brug/api';
import { startBackend } from './brug/backend';
import { Bron, probeer } from './brug/bron';
import { inShell, vensterActie } from './brug/zindra';
import { eersteScherm, laadScherm } from './vensters/schermlader';

function tekst(w: unknown): string {
  if (w instanceof Error) return w.message;
  try {
    return typeof w === 'string' ? w : JSON.stringify(w) ?? String(w);
  } catch {
    return String(w);
  }
}

async function start() {
  const backend = await startBackend();
  const label = backend.venster;

  window.addEventListener('error', (e) => {
    void api.log(`${label}: ${e.message} (${e.filename}:${e.lineno})`);
  });
  window.addEventListener('unhandledrejection', (e) => {
    void api.log(`${label}: onafgehandeld: ${tekst(e.reason)}`);
  });

  const wortel = document.documentElement;
  window.addEventListener('keydown', (e) => {
    if (e.key === 'Tab') wortel.classList.add('toetsen');
  }, true);
  window.addEventListener('mousedown', () => wortel.classList.remove('toetsen'), true);
  wortel.classList.toggle('doorzichtig', label === 'schild' || label === 'mini');

  // Drag regions move the window; controls inside them keep their own clicks.
  if (inShell()) {
    window.addEventListener('mousedown', (e) => {
      const doel = e.target as Element | null;
      if (e.button !== 0 || !doel?.closest?.('[data-sleep]')) return;
      if (doel.closest('button, a, input, textarea, select, [role="switch"]')) return;
      void probeer(vensterActie('sleep'));
    });
  }

  createRoot(document.getElementById('wortel')!).render(<StrictMode>{await inhoudVoor(label)}</StrictMode>);
}

// Each window loads only its own content: the lock window and the floating
// flame none of the main window's screens.
async function inhoudVoor(label: string): Promise<ReactNode> {
  if (label === 'schild') {
    const { SchildVenster } = await import('./vensters/SchildVenster');
    return <SchildVenster />;
  }
  if (label === 'mini') {
    const { MiniVenster } = await import('./vensters/MiniVenster');
    return (
      <Bron>
        <MiniVenster />
      </Bron>
    );
  }
  // The first screen comes with the frame, so that its first picture is whole.
  const [{ Schil }] = await Promise.all([import('./vensters/Schil'), laadScherm(eersteScherm())]);
  return (
    <Bron>
      <Schil />
    </Bron>
  );
}

void start();
