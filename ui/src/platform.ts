// What differs by the computer Zindra runs on: where its little flame lives,
// the shortcut's keys, how a browser gets its permission, and the view
// model's fields that an older program does not send yet.
import type { AppRef, Beeld } from './typen';

const isTekst = (w: unknown): w is string => typeof w === 'string';

/** The view model with what an older program leaves out filled in: macOS, no limitation, a tray, no Linux list. */
export function vulAan(ruw: Beeld): Beeld {
  const app: Partial<Beeld['app']> = ruw.app ?? {};
  const bureaublad: Partial<Beeld['bureaublad']> = ruw.bureaublad ?? {};
  return {
    ...ruw,
    app: {
      ...app,
      platform: isTekst(app.platform) && app.platform !== '' ? app.platform : 'macos',
      beperking: isTekst(app.beperking) && app.beperking.trim() !== '' ? app.beperking.trim() : null,
      systeemvak: app.systeemvak !== false,
      vakTijd: app.systeemvak !== false && app.vakTijd !== false,
    } as Beeld['app'],
    bureaublad: {
      ...bureaublad,
      appsLinux: Array.isArray(bureaublad.appsLinux) ? (bureaublad.appsLinux as AppRef[]) : [],
    } as Beeld['bureaublad'],
  };
}

export const isMac = (platform: string) => platform === 'macos';
export const isLinux = (platform: string) => platform === 'linux';

/** Where the program's item lives: the menu bar on macOS, the system tray elsewhere. */
export const vakPlek = (platform: string) => (isMac(platform) ? 'de menubalk' : 'het systeemvak');

/** "Zindra voor {}". */
export const platformNaam = (platform: string) => (isLinux(platform) ? 'Linux' : 'Mac');

/** The shortcut's keys as the settings show them. */
export const instellingToetsen = (platform: string) => (isLinux(platform) ? ['Ctrl', 'Alt', 'F'] : ['Control', 'Option', 'F']);

/**
 * Whether reading a browser's tabs needs the user's say: the system's permissions on macOS,
 * the desktop's accessibility switched on under Linux.
 */
export const vraagtToestemming = (platform: string) => isMac(platform) || isLinux(platform);

/** Without a tray, closing the main window only minimises it: there is always a way back. */
export const ZONDER_VAK =
  'Je bureaublad heeft geen systeemvak, dus het vlammetje van Zindra staat daar niet. Sluit je het venster, dan wordt het alleen geminimaliseerd: de vlam en het slot lopen door.';

/** A tray that shows only the flame: where the round's time is instead. */
export const VAK_ZONDER_TIJD =
  'Dit systeemvak toont alleen het vlammetje, zonder tijd ernaast. De resterende tijd staat in het menu van het vlammetje: klik erop.';

/** Under Linux the tabs are read through the desktop's accessibility, which the user switches on. */
export const TOEGANKELIJKHEID = {
  waarom: 'Daarvoor moet de toegankelijkheid van je bureaublad aanstaan.',
  zetAan: 'Zet de toegankelijkheid aan in de instellingen van je bureaublad.',
  bezig: 'Zindra zet de toegankelijkheid van je bureaublad aan.',
  noot: 'Zindra leest het adres van je tabblad via de toegankelijkheid van je bureaublad.',
  breed: 'Die instelling geldt voor je hele bureaublad en blijft aan, ook als je Zindra stopt of verwijdert.',
};
