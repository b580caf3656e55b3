// Sample data of the mock backend: the site catalogue, applications and browsers.
import type { AppRegel, BrowserRegel, CatalogusItem } from '../typen';
import catalogus from './catalogus.json';

/** The program's own catalogue, written by scripts/catalogus.mjs. */
export const CATALOGUS: CatalogusItem[] = catalogus as CatalogusItem[];

export const VOORBEELD_SITES = ['instagram.com', 'tiktok.com', 'youtube.com', 'x.com', 'reddit.com'];
export const VOORBEELD_VIDEOSITE = 'youtube.com';
export const DOWNLOADPAGINA = 'https://zindra.nl/download';

const mac = (naam: string, id: string, voorgesteld: boolean): AppRegel => ({
  id, naam, pad: `/Applications/${naam}.app`, voorgesteld,
});
const win = (naam: string, exe: string, voorgesteld: boolean): AppRegel => ({
  id: exe.toLowerCase(), naam, pad: `C:\\Program Files\\${naam}\\${exe}`, voorgesteld,
});

export const APPS_MACOS: AppRegel[] = [
  mac('Discord', 'com.hnc.Discord', true), mac('Berichten', 'com.apple.MobileSMS', true),
  mac('Steam', 'com.valvesoftware.steam', true), mac('WhatsApp', 'net.whatsapp.WhatsApp', true),
  mac('TV', 'com.apple.TV', true), mac('Spotify', 'com.spotify.client', true),
  mac('Notities', 'com.apple.Notes', false), mac('Figma', 'com.figma.Desktop', false),
  mac('Xcode', 'com.apple.dt.Xcode', false), mac('Visual Studio Code', 'com.microsoft.VSCode', false),
  mac('Agenda', 'com.apple.iCal', false),
];

// Desktop entries as the program lists them: the entry's id without ".desktop", from the distribution, Flatpak or Snap.
const MAPPEN = {
  deb: '/usr/share/applications',
  flatpak: '/var/lib/flatpak/exports/share/applications',
  snap: '/var/lib/snapd/desktop/applications',
};
const lin = (naam: string, bestand: string, voorgesteld: boolean, waar: keyof typeof MAPPEN = 'deb'): AppRegel => ({
  id: bestand, naam, pad: `${MAPPEN[waar]}/${bestand}.desktop`, voorgesteld,
});

export const APPS_LINUX: AppRegel[] = [
  lin('Discord', 'discord', true), lin('Steam', 'steam', true), lin('Spotify', 'com.spotify.Client', true, 'flatpak'),
  lin('Telegram', 'org.telegram.desktop', true, 'flatpak'), lin('Signal', 'signal-desktop_signal-desktop', true, 'snap'),
  lin('Teksteditor', 'org.gnome.TextEditor', false), lin('Visual Studio Code', 'code', false),
  lin('LibreOffice Writer', 'libreoffice-writer', false), lin('GIMP', 'gimp', false), lin('Agenda', 'org.gnome.Calendar', false),
];

export const APPS_WINDOWS: AppRegel[] = [
  win('Discord', 'Discord.exe', true), win('Steam', 'steam.exe', true), win('WhatsApp', 'WhatsApp.exe', true),
  win('Spotify', 'Spotify.exe', true), win('Visual Studio Code', 'Code.exe', false),
  win('Excel', 'EXCEL.EXE', false), win('Kladblok', 'notepad.exe', false), win('Word', 'WINWORD.EXE', false),
];

type BrowserBasis = Omit<BrowserRegel, 'toestemming'>;
const b = (id: string, naam: string, soort: BrowserRegel['soort'], ondersteund = true, actief = true): BrowserBasis => ({
  id, naam, soort, ondersteund, actief,
  plek: !ondersteund ? null : soort === 'firefox' ? 'toegankelijkheid' : 'automatisering',
});

export const BROWSERS_MACOS: BrowserBasis[] = [
  b('com.apple.Safari', 'Safari', 'safari'),
  b('com.google.Chrome', 'Google Chrome', 'chromium'),
  b('company.thebrowser.Browser', 'Arc', 'chromium', true, false),
  b('app.zen-browser.zen', 'Zen', 'firefox'),
  b('org.mozilla.firefox', 'Firefox', 'firefox'),
  b('com.operasoftware.Opera', 'Opera', 'chromium', false),
];

export const BROWSERS_WINDOWS: BrowserBasis[] = [
  { ...b('msedge.exe', 'Microsoft Edge', 'chromium'), plek: null },
  { ...b('chrome.exe', 'Google Chrome', 'chromium'), plek: null },
  { ...b('firefox.exe', 'Firefox', 'firefox'), plek: null },
];

// Under Linux every browser is read through the desktop's accessibility: one switch for all.
export const BROWSERS_LINUX: BrowserBasis[] = [
  b('firefox-esr', 'Firefox ESR', 'firefox'),
  { ...b('chromium', 'Chromium', 'chromium'), plek: 'toegankelijkheid' },
  { ...b('google-chrome', 'Google Chrome', 'chromium', true, false), plek: 'toegankelijkheid' },
];

export const GECKO = new Set(['app.zen-browser.zen', 'org.mozilla.firefox', 'firefox.exe']);

/** What a session that cannot hide applications says about its lock. */
export const VOORBEELD_BEPERKING = 'Deze sessie kan geen apps verbergen. Websites gaan wel dicht.';

/**
 * A drawn application icon: a coloured rounded square with the first letter of the file's name,
 * or of the given name (a desktop entry's file is named by reverse domain, com.spotify.Client.desktop).
 */
export function tekenIcoon(pad: string, eigenNaam?: string): string {
  const naam = eigenNaam ?? pad.split(/[\\/]/).filter(Boolean).pop() ?? '';
  let h = 0;
  for (const c of naam) h = (h * 31 + c.charCodeAt(0)) % 360;
  const letter = (naam[0] ?? '?').toUpperCase().replace(/[<>&"']/g, '?');
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">` +
    `<rect width="64" height="64" rx="15" fill="hsl(${h} 62% 46%)"/>` +
    `<text x="32" y="42" text-anchor="middle" font-family="sans-serif" font-size="30" font-weight="700" fill="#fff">${letter}</text></svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}
