// The lock page's script: what the program says about the locked site, the
// button that asks to open it, and the interface's own flame and ring. The
// build bundles it into slot.html, so the page stays one file.
import { ringMotor } from '../ui/src/tekening/ring';
import { vlamMotor } from '../ui/src/tekening/vlam';
import type { Fase } from '../ui/src/typen';

// The program puts the page's token here when it serves the page.
const GEHEIM = '__GEHEIM__';

interface Actie {
  soort: string;
  label: string;
}

interface Tekst {
  titel: string;
  ondertitel: string;
  primair: string;
  actie: Actie | null;
}

interface Slotstand {
  tekst?: Tekst;
  vertrouwd?: boolean;
  nu?: number;
  brandt?: boolean;
  vlamSchaal?: number;
  rondeStart?: number;
  rondeEinde?: number;
}

const element = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T;
const warm = element('warm');
const titel = element('titel');
const onder = element('onder');
const knop = element<HTMLButtonElement>('actie');
const tweede = element<HTMLButtonElement>('primair');
const ringEl = element<HTMLCanvasElement>('ring');

// The query as the guard signed it; passed back unchanged.
const q = new URLSearchParams(location.search);
const soort = q.get('soort') === 'vangnet' ? 'vangnet' : 'slot';
const naam = q.get('naam') ?? '';
const terugRuw = q.get('terug') ?? '';
const h = q.get('h') ?? '';
let terug: string | null = null;
try {
  const u = new URL(terugRuw);
  if (u.protocol === 'https:' || u.protocol === 'http:') terug = u.href;
} catch {
  // no return address
}

const UIT: Tekst = {
  titel: 'Zindra staat uit',
  ondertitel: 'Deze pagina hoort bij het slot van Zindra, maar de app draait nu niet.',
  primair: '',
  actie: { soort: 'verder', label: 'Ga verder' },
};
const RUST: Tekst = {
  titel: 'Goed bezig',
  ondertitel: 'Sluit dit tabblad en ga verder met waar je mee bezig was.',
  primair: '',
  actie: null,
};

const vlam = vlamMotor(element<HTMLCanvasElement>('vlam'), 132);
const ring = ringMotor(ringEl, { zijde: 268 });
let vertrouwd = false;
let uit = false;
let bezig = false;
let rust = false;
let getoond = '';

/** The flame, the ring (only while a round with known bounds burns) and the warm glow. */
function zetToneel(fase: Fase, schaal = 1, ronde: { start: number; einde: number; verschil: number } | null = null) {
  vlam.zet({ fase, schaal });
  warm.style.opacity = fase === 'burning' ? '1' : '0.45';
  ringEl.style.opacity = ronde ? '1' : '0';
  // Hidden, the ring runs back to empty, so that it fills from the start when it shows again.
  ring.zet({
    voortgang: ronde ? () => (Date.now() + ronde.verschil - ronde.start) / Math.max(1, ronde.einde - ronde.start) : 0,
    goud: false,
  });
}

function toon(t: Tekst) {
  const sleutel = JSON.stringify(t);
  if (sleutel === getoond) return;
  getoond = sleutel;
  titel.textContent = t.titel;
  onder.textContent = t.ondertitel;
  document.title = t.titel + ' · Zindra';
  if (t.actie) {
    knop.textContent = t.actie.label;
    knop.dataset.soort = t.actie.soort;
    knop.classList.remove('verborgen');
  } else {
    knop.classList.add('verborgen');
  }
  tweede.textContent = t.primair;
  tweede.classList.toggle('verborgen', !t.primair);
}

function naarRust() {
  history.replaceState(null, '', '/rust');
  rust = true;
  zetToneel('atHearth');
  toon(RUST);
}

// Only a return address that the program vouched for is followed.
function verder() {
  if (vertrouwd && terug) location.replace(terug);
  else naarRust();
}

const c = encodeURIComponent;
async function haal() {
  if (rust) {
    warm.style.opacity = '0.45';
    return;
  }
  let d: Slotstand | null = null;
  try {
    const r = await fetch(`/api/slot?t=${GEHEIM}&soort=${soort}&naam=${c(naam)}&terug=${c(terugRuw)}&h=${c(h)}`, { cache: 'no-store' });
    if (r.ok) d = (await r.json()) as Slotstand;
  } catch {
    d = null;
  }
  if (rust) return;
  if (!d || typeof d !== 'object' || !d.tekst) {
    uit = true;
    vertrouwd = false;
    zetToneel('atHearth');
    toon(UIT);
    return;
  }
  uit = false;
  vertrouwd = d.vertrouwd === true;
  const verschil = (typeof d.nu === 'number' ? d.nu : Date.now()) - Date.now();
  const ronde =
    d.brandt && typeof d.rondeStart === 'number' && typeof d.rondeEinde === 'number'
      ? { start: d.rondeStart, einde: d.rondeEinde, verschil }
      : null;
  zetToneel(d.brandt ? 'burning' : 'atHearth', d.vlamSchaal || 1, ronde);
  toon(d.tekst);
}

knop.addEventListener('click', async () => {
  const wat = knop.dataset.soort;
  if (wat === 'verder' || uit) {
    verder();
    return;
  }
  if (bezig) return;
  bezig = true;
  knop.disabled = true;
  let open = false;
  try {
    const r = await fetch('/api/actie', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ t: GEHEIM, actie: wat, soort, naam, h }),
    });
    if (r.ok) open = ((await r.json()) as { open?: unknown }).open === true;
  } catch {
    open = false;
  }
  if (open) {
    verder();
    return;
  }
  bezig = false;
  knop.disabled = false;
  void haal();
});
tweede.addEventListener('click', naarRust);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible') void haal();
});

if (location.pathname === '/rust') naarRust();
void haal();
setInterval(() => {
  if (document.visibilityState === 'visible') void haal();
}, 1000);
