import { IconMinus, IconSquare, IconX } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useProbeer } from '../brug/bron';

/** Minimise, maximise and close at the top right, as windows on Windows have them. */
export function Vensterknoppen() {
  const probeer = useProbeer();
  const knop = (actie: 'minimaliseer' | 'maximaliseer' | 'sluit', label: string, I: typeof IconX) => (
    <button type="button" className={`vensterknop ${actie}`} tabIndex={-1} aria-label={label} title={label} onClick={() => void probeer(api.venstertje(actie))}>
      <I size={14} stroke={1.6} aria-hidden="true" />
    </button>
  );
  return (
    <div className="vensterknoppen">
      {knop('minimaliseer', 'Minimaliseer', IconMinus)}
      {knop('maximaliseer', 'Maximaliseer', IconSquare)}
      {knop('sluit', 'Sluit', IconX)}
    </div>
  );
}
