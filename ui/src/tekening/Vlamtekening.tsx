import { useEffect, useRef } from 'react';
import { usePixelDichtheid } from '../brug/klok';
import type { Fase } from '../typen';
import { vlamMotor, type VlamMotor } from './vlam';

/** `rust`: the flame stands still (see `VlamMotor.rust`). */
export function Vlamtekening({ fase, schaal = 1, hoogte = 150, rust = false }: { fase: Fase; schaal?: number; hoogte?: number; rust?: boolean }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const motor = useRef<VlamMotor | null>(null);
  const doel = useRef({ fase, schaal });
  doel.current = { fase, schaal };
  const rustRef = useRef(rust);
  rustRef.current = rust;
  const dichtheid = usePixelDichtheid();

  useEffect(() => {
    if (!canvas.current) return;
    const m = vlamMotor(canvas.current, hoogte);
    m.zet(doel.current);
    m.rust(rustRef.current);
    motor.current = m;
    return () => m.stop();
  }, [hoogte, dichtheid]);

  useEffect(() => {
    motor.current?.zet({ fase, schaal });
  }, [fase, schaal]);

  useEffect(() => {
    motor.current?.rust(rust);
  }, [rust]);

  const breed = hoogte * 1.55;
  const hoog = hoogte * 1.2;
  return (
    <div className="vlam" aria-hidden="true" style={{ width: breed, height: hoog }}>
      <canvas
        ref={canvas}
        style={{ position: 'absolute', left: breed / 2 - (1.7 * hoogte) / 2, top: hoog / 2 - hoogte }}
      />
    </div>
  );
}
