import { IconAlertTriangle } from '@tabler/icons-react';

/** What this session cannot enforce of the lock, beside where the lock stands: honest about "Dicht". */
export function Beperking({ tekst }: { tekst: string | null }) {
  if (!tekst) return null;
  return (
    <span className="beperking">
      <IconAlertTriangle size={14} stroke={2.2} aria-hidden="true" />
      <span>{tekst}</span>
    </span>
  );
}
