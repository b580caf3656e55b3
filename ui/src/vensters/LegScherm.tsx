import { SCHERMEN, type SchermId, type SchermProps } from './schermen';

/** Stands in for a screen that is not built yet, and says so. */
export function LegScherm({ id }: { id: SchermId } & SchermProps) {
  const scherm = SCHERMEN.find((s) => s.id === id)!;
  return (
    <div className="pagina rol">
      <div className="kolom">
        <h2 className="titel">{scherm.naam}</h2>
        <p className="inleiding">Dit scherm is nog in aanbouw.</p>
      </div>
    </div>
  );
}
