// The status card: what the lock closes here and whether it is closed now.
import { IconEye, IconLock, IconLockOpen } from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { useNu } from '../../brug/klok';
import { Beperking } from '../../onderdelen/Beperking';
import { Kaart } from '../../onderdelen/kaarten';
import { KleineKnop } from '../../onderdelen/knoppen';
import { samenvatting } from './sites';
import { standTitel } from './stand';

export function SlotStand({ sites }: { sites: number }) {
  const b = useBeeld();
  const probeer = useProbeer();
  const nu = useNu(true, 60_000); // only the day of the times shown depends on it
  const apps = b.apps.length;
  const iets = sites + apps > 0;
  const dicht = b.slot.hier !== null && iets;
  const kleur = !iets ? 'stil' : b.slot.kluisDicht ? 'goud' : 'accent';
  const I = dicht ? IconLock : IconLockOpen;
  return (
    <Kaart className="slot-stand">
      <span className={`slot-stand-icoon ${kleur}`}>
        <I size={26} stroke={2} aria-hidden="true" />
      </span>
      <div className="slot-stand-midden">
        <div className="slot-stand-titel">{standTitel(b, iets, nu)}</div>
        <div className="slot-stand-onder">
          {iets ? `Voor ${samenvatting(sites, apps)} op deze computer.` : 'Kies hieronder welke websites en apps dichtgaan.'}
        </div>
        {iets && <Beperking tekst={b.app.beperking} />}
      </div>
      <KleineKnop stil icoon={IconEye} op={() => void probeer(api.toonSchildVoorbeeld())}>
        Bekijk het slot
      </KleineKnop>
    </Kaart>
  );
}
