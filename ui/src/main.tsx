// The page's start: the bridge, error reports, focus rings, drag regions and the
// window's content by its label.
import '@fontsource-variable/nunito';
import './stijl/tokens.css';
import './stijl/basis.css';
import './stijl/onderdelen.css';
import './stijl/vensters.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { api } from './brug/api';
import { startBackend } from './brug/backend';
import { Bron, probeer } from './brug/bron';
import { doorzichtig, inShell, vensterActie } from './brug/zindra';
import { MiniVenster } from './vensters/MiniVenster';
import { Schil } from './vensters/Schil';
import { SchildVenster } from './vensters/SchildVenster';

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
  wortel.classList.toggle('doorzichtig', doorzichtig(label));

  // Drag regions move the window; controls inside them keep their own clicks.
  if (inShell()) {
    window.addEventListener('mousedown', (e) => {
      const doel = e.target as Element | null;
      if (e.button !== 0 || !doel?.closest?.('[data-sleep]')) return;
      if (doel.closest('button, a, input, textarea, select, [role="switch"]')) return;
      void probeer(vensterActie('sleep'));
    });
  }

  const inhoud =
    label === 'schild' ? (
      <SchildVenster />
    ) : label === 'mini' ? (
      <Bron>
        <MiniVenster />
      </Bron>
    ) : (
      <Bron>
        <Schil />
      </Bron>
    );
  createRoot(document.getElementById('wortel')!).render(<StrictMode>{inhoud}</StrictMode>);
}

void start();
