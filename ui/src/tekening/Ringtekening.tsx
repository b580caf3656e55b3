import { useEffect, useRef, type ReactNode } from 'react';
import { nu, usePixelDichtheid } from '../brug/klok';
import { ringMotor, type RingMotor } from './ring';

interface Props {
  voortgang?: number;
  start?: number | null;
  einde?: number | null;
  goud?: boolean;
  zijde?: number;
  lijn?: number;
  tikjes?: boolean;
  kop?: boolean;
  /** The ring follows the clock in slow steps (see `RingMotor.rust`). */
  rust?: boolean;
  children?: ReactNode;
}

export function Ringtekening({ voortgang = 0, start, einde, goud = false, zijde = 268, lijn = 9, tikjes = true, kop = true, rust = false, children }: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const motor = useRef<RingMotor | null>(null);
  const dichtheid = usePixelDichtheid();
  const volgt = start != null && einde != null && einde > start;
  const doel = () => ({
    voortgang: volgt ? () => (nu() - start!) / (einde! - start!) : voortgang,
    goud,
  });
  const laatste = useRef(doel);
  laatste.current = doel;
  const rustRef = useRef(rust);
  rustRef.current = rust;

  useEffect(() => {
    if (!canvas.current) return;
    const m = ringMotor(canvas.current, { zijde, lijn, tikjes, kop });
    m.zet(laatste.current());
    m.rust(rustRef.current);
    motor.current = m;
    return () => m.stop();
  }, [zijde, lijn, tikjes, kop, dichtheid]);

  useEffect(() => {
    motor.current?.zet(laatste.current());
  }, [voortgang, start, einde, goud]);

  useEffect(() => {
    motor.current?.rust(rust);
  }, [rust]);

  return (
    <div className="ring" style={{ width: zijde, height: zijde }}>
      <canvas ref={canvas} aria-hidden="true" style={{ position: 'absolute', left: -24, top: -24 }} />
      {children !== undefined && <div className="binnen">{children}</div>}
    </div>
  );
}
