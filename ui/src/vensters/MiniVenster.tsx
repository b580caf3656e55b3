import { IconArrowsMaximize } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useBeeld, useProbeer } from '../brug/bron';
import { useNu } from '../brug/klok';
import { aftelTekst } from '../formats';
import { Ringtekening } from '../tekening/Ringtekening';
import { Vlamtekening } from '../tekening/Vlamtekening';

/** The floating flame: the round's progress and time, and a way back to the main window. */
export function MiniVenster() {
  const probeer = useProbeer();
  const beeld = useBeeld();
  const s = beeld.staat;
  const brandt = s.phase === 'burning';
  const nu = useNu(brandt);
  return (
    <div className="mini-venster">
      <div className="mini" data-sleep="">
        <div className="rondje">
          {brandt ? (
            <Ringtekening zijde={92} lijn={5} tikjes={false} start={s.roundStartedAt} einde={s.roundEndsAt} />
          ) : (
            <Ringtekening zijde={92} lijn={5} tikjes={false} voortgang={1} goud />
          )}
          <div className="mini-vlam">
            <Vlamtekening fase={s.phase} hoogte={46} schaal={Math.min(beeld.vlamSchaal, 1.1)} />
          </div>
        </div>
        <div className="tijd cijfers">{brandt && s.roundEndsAt !== null ? aftelTekst(s.roundEndsAt, nu) : 'Klaar'}</div>
        <button type="button" className="open" aria-label="Open Zindra" title="Open Zindra" onClick={() => void probeer(api.venstertje('toon'))}>
          <IconArrowsMaximize size={14} stroke={2.2} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}
