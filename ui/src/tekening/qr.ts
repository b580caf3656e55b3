// The QR code of a join link: error correction M, byte mode, smallest version.
import qrcode from 'qrcode-generator';

export const KOPPEL_LINK = 'zindra://koppel/';

export interface QrVorm {
  /** Modules per side, without the quiet zone. */
  n: number;
  /** SVG path of the dark modules: one rectangle per horizontal run, offset by the 4-module quiet zone. */
  pad: string;
}

export function qrVorm(tekst: string): QrVorm {
  const qr = qrcode(0, 'M');
  qr.addData(tekst, 'Byte');
  qr.make();
  const n = qr.getModuleCount();
  let pad = '';
  for (let rij = 0; rij < n; rij++) {
    let a = -1;
    for (let kol = 0; kol <= n; kol++) {
      const donker = kol < n && qr.isDark(rij, kol);
      if (donker && a < 0) a = kol;
      if (!donker && a >= 0) {
        pad += `M${a + 4} ${rij + 4}h${kol - a}v1h${a - kol}z`;
        a = -1;
      }
    }
  }
  return { n, pad };
}

export const qrVersie = (n: number) => (n - 17) / 4;
