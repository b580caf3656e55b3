import { useMemo } from 'react';
import { qrVorm } from './qr';

export function QrCode({ inhoud, blokje = 7, label }: { inhoud: string; blokje?: number; label: string }) {
  const { n, pad } = useMemo(() => qrVorm(inhoud), [inhoud]);
  const zijde = n + 8;
  return (
    <svg
      className="ap-qr"
      viewBox={`0 0 ${zijde} ${zijde}`}
      width={zijde * blokje}
      height={zijde * blokje}
      shapeRendering="crispEdges"
      role="img"
      aria-label={label}
    >
      <rect className="grond" x="0" y="0" width={zijde} height={zijde} />
      <path className="blokjes" d={pad} />
    </svg>
  );
}
