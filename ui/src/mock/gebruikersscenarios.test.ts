// @vitest-environment node
// The table of user scenarios (tests/testhost/gebruikersscenarios.json) run
// against the mock and against the program's core (zindra-testhost): what the
// user would see must be the same on both sides, so the mock cannot drift
// from the program unnoticed.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it, vi } from 'vitest';
import { maakMock } from './mock';
import { leesParameters, type MockStaat } from './staat';

type Json = null | boolean | number | string | Json[] | { [k: string]: Json };
type Obj = { [k: string]: Json };

interface Stap {
  opdracht?: string;
  args?: Obj;
  /** For "wijzig_config": laid over the side's current settings. */
  config?: Obj;
  wacht?: string;
}
interface Scenario {
  naam: string;
  begin?: { staat?: Obj; bureaublad?: Obj; voorkeuren?: Obj };
  stappen: Stap[];
}
interface Tabel {
  begin: string;
  tijdzone: string;
  velden: string[];
  scenarios: Scenario[];
}

/** What one side showed after a step. */
interface Uitkomst {
  antwoord?: { ok: Json } | { fout: string };
  events: { event: string; payload: Json }[];
  beeld: Obj;
}

const wortel = resolve(fileURLToPath(import.meta.url), '../../../..');
const tabel: Tabel = JSON.parse(readFileSync(join(wortel, 'tests/testhost/gebruikersscenarios.json'), 'utf8'));
const testhost = process.env.ZINDRA_TESTHOST ?? join(wortel, 'build/gewoon/tests/testhost/zindra-testhost');
const t0 = Date.parse(tabel.begin);
// The mock reckons local days with the process's zone; the host is given the same one.
process.env.TZ = tabel.tijdzone;

const EENHEID: Record<string, number> = { s: 1000, m: 60_000, u: 3_600_000 };
function duur(tekst: string): number {
  const m = /^(\d+)([smu])$/.exec(tekst);
  if (!m) throw new Error(`onbekende duur: ${tekst}`);
  return Number(m[1]) * EENHEID[m[2]];
}

function args(stap: Stap, beeld: Obj): Obj {
  if (stap.opdracht !== 'wijzig_config') return stap.args ?? {};
  const config = (beeld.staat as Obj).config as Obj;
  return { config: { ...config, ...stap.config } };
}

// ---- the program ----

class Testhost {
  private regels: Obj[] = [];
  private wekker: (() => void) | null = null;
  private stderr = '';
  private gestopt = false;
  private readonly einde: Promise<void>;

  constructor(private readonly proces: ChildProcessWithoutNullStreams) {
    createInterface({ input: proces.stdout }).on('line', (regel) => {
      this.regels.push(JSON.parse(regel) as Obj);
      this.wekker?.();
    });
    proces.stderr.on('data', (d: Buffer) => (this.stderr += d.toString()));
    // A host that cannot start reports only 'error'; writes to it fail on their own.
    proces.stdin.on('error', () => {});
    this.einde = new Promise((klaar) => {
      const gestopt = (fout?: Error) => {
        if (fout) this.stderr += `${fout.message}\n`;
        this.gestopt = true;
        this.wekker?.();
        klaar();
      };
      proces.on('exit', () => gestopt());
      proces.on('error', gestopt);
    });
  }

  stuur(regel: Obj) {
    this.proces.stdin.write(`${JSON.stringify(regel)}\n`);
  }

  /** Asks for the view model; returns every line written up to its answer. */
  async beeld(): Promise<Obj[]> {
    this.stuur({ opdracht: 'beeld' });
    const deadline = Date.now() + 20_000;
    for (;;) {
      const i = this.regels.findIndex((r) => r.antwoord === 'beeld');
      if (i >= 0) return this.regels.splice(0, i + 1);
      if (this.gestopt) throw new Error(`zindra-testhost stopte:\n${this.stderr}`);
      const over = deadline - Date.now();
      if (over <= 0) throw new Error(`zindra-testhost gaf geen beeld binnen 20 s:\n${this.stderr}`);
      await new Promise<void>((klaar) => {
        const t = setTimeout(klaar, over);
        this.wekker = () => {
          clearTimeout(t);
          klaar();
        };
      });
      this.wekker = null;
    }
  }

  /** Ends the host at the end of its input; one that hangs is killed after 5 s. */
  async stop() {
    this.proces.stdin.end();
    const t = setTimeout(() => this.proces.kill('SIGKILL'), 5000);
    await this.einde;
    clearTimeout(t);
  }
}

function uitkomst(regels: Obj[], opdracht?: string): Uitkomst {
  const u: Uitkomst = { events: [], beeld: (regels.at(-1)!.ok ?? {}) as Obj };
  for (const r of regels.slice(0, -1)) {
    if ('fout' in r && !('antwoord' in r)) throw new Error(`zindra-testhost weigerde een regel: ${JSON.stringify(r)}`);
    if (opdracht !== undefined && r.antwoord === opdracht && !u.antwoord)
      u.antwoord = 'fout' in r ? { fout: r.fout as string } : { ok: r.ok };
    // Desktop notifications and the login item are the program's own channels, not the page's.
    if (typeof r.event === 'string' && r.event !== 'beeld') u.events.push({ event: r.event, payload: r.payload });
  }
  return u;
}

async function draaiProgramma(sc: Scenario): Promise<Uitkomst[]> {
  const map = mkdtempSync(join(tmpdir(), 'zindra-scenario-'));
  try {
    if (sc.begin) {
      const data = join(map, '.local/share/nl.zindra.app');
      mkdirSync(data, { recursive: true, mode: 0o700 });
      // A data file without the lock page's token is not taken for the program's own.
      const bestand = { ...sc.begin, voorkeuren: { slotToken: '0123456789abcdef0123456789abcdef', ...sc.begin.voorkeuren } };
      writeFileSync(join(data, 'zindra.json'), JSON.stringify(bestand), { mode: 0o600 });
    }
    const host = new Testhost(
      spawn(testhost, ['--data', map, '--nu', String(t0), '--tz', tabel.tijdzone], { stdio: ['pipe', 'pipe', 'pipe'] }),
    );
    try {
      const uit = [uitkomst(await host.beeld())];
      let nu = t0;
      for (const stap of sc.stappen) {
        if (stap.wacht) {
          nu += duur(stap.wacht);
          host.stuur({ klok: nu });
          host.stuur({ tik: true });
        } else {
          host.stuur({ opdracht: stap.opdracht!, args: args(stap, uit.at(-1)!.beeld) });
        }
        const u = uitkomst(await host.beeld(), stap.opdracht);
        if (stap.opdracht && !u.antwoord) throw new Error(`zindra-testhost beantwoordde ${stap.opdracht} niet`);
        uit.push(u);
      }
      return uit;
    } finally {
      await host.stop();
    }
  } finally {
    rmSync(map, { recursive: true, force: true });
  }
}

// ---- the mock ----

// The data file's members as the mock keeps them.
function bereidVoor(s: MockStaat, begin: Scenario['begin']) {
  const st = s as unknown as Record<string, unknown>;
  for (const [k, w] of Object.entries(begin?.staat ?? {})) {
    if (k === 'config') s.config = { ...s.config, ...(w as object) };
    else if (k === 'lastGoalCelebrationDay') s.doelGevierdOp = w as string | null;
    else if (k === 'scrollStartedAt') s.sessieStart = w as number | null;
    else if (k in st) st[k] = w;
    else throw new Error(`de mock kent staat.${k} niet`);
  }
  const lijsten: Record<string, keyof MockStaat> = {
    sites: 'sites', appsMacos: 'appsMacos', appsWindows: 'appsWindows', appsLinux: 'appsLinux',
  };
  for (const [k, w] of Object.entries(begin?.bureaublad ?? {})) st[lijsten[k]] = w;
  Object.assign(s.voorkeuren, begin?.voorkeuren ?? {});
}

async function draaiMock(sc: Scenario): Promise<Uitkomst[]> {
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval'] });
  try {
    let nu = t0;
    const m = maakMock(leesParameters('?scenario=leeg&platform=linux', ''), () => nu, (s) => bereidVoor(s, sc.begin));
    // Everything crosses as JSON, as over the program's bridge: the mock hands out its live objects.
    const kopie = <T,>(w: unknown) => JSON.parse(JSON.stringify(w ?? null)) as T;
    let events: Uitkomst['events'] = [];
    for (const e of ['bericht', 'viering', 'open', 'schild']) m.luister(e, (payload) => events.push({ event: e, payload: kopie(payload) }));
    const beeld = async () => kopie<Obj>(await m.vraag('beeld'));
    const uit: Uitkomst[] = [{ events, beeld: await beeld() }];
    for (const stap of sc.stappen) {
      events = [];
      let antwoord: Uitkomst['antwoord'];
      if (stap.wacht) {
        nu += duur(stap.wacht);
        // The mock's clock runs every second.
        await vi.advanceTimersByTimeAsync(1000);
      } else {
        try {
          antwoord = { ok: kopie(await m.vraag(stap.opdracht!, args(stap, uit.at(-1)!.beeld))) };
        } catch (e) {
          if (typeof e !== 'string') throw e;
          antwoord = { fout: e };
        }
      }
      uit.push({ antwoord, events, beeld: await beeld() });
    }
    return uit;
  } finally {
    vi.useRealTimers();
  }
}

// ---- comparing ----

function veld(o: Obj, pad: string): Json | undefined {
  let w: Json | undefined = o;
  for (const k of pad.split('.')) w = w !== null && typeof w === 'object' && !Array.isArray(w) ? w[k] : undefined;
  return w;
}

// Fractions (the flame's size) are compared to nine places; object members in any order.
function gelijk(a: Json | undefined, b: Json | undefined): boolean {
  if (typeof a === 'number' && typeof b === 'number') return Math.abs(a - b) < 1e-9;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return a === b;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => k in b && gelijk((a as Obj)[k], (b as Obj)[k]));
}

// Moments are shown from the scenario's start, so a message reads "begin+25m".
function toon(w: Json | undefined): string {
  if (w === undefined) return '(ontbreekt)';
  return JSON.stringify(w, (_k, v: unknown) => {
    if (typeof v !== 'number' || Math.abs(v - t0) > 400 * 24 * 3_600_000) return v;
    const s = (v - t0) / 1000;
    return `begin${s < 0 ? '-' : '+'}${Math.abs(s) % 60 === 0 ? `${Math.abs(s) / 60}m` : `${Math.abs(s)}s`}`;
  });
}

function verschillen(mock: Uitkomst, programma: Uitkomst): string[] {
  const uit: string[] = [];
  const zet = (wat: string, a: Json | undefined, b: Json | undefined) => {
    if (!gelijk(a, b)) uit.push(`${wat}\n      mock:      ${toon(a)}\n      programma: ${toon(b)}`);
  };
  zet('antwoord', (mock.antwoord ?? null) as Json, (programma.antwoord ?? null) as Json);
  zet('events', mock.events as unknown as Json, programma.events as unknown as Json);
  for (const pad of tabel.velden) {
    // A field neither side has is a mistake in the table, not agreement.
    if (veld(mock.beeld, pad) === undefined && veld(programma.beeld, pad) === undefined) throw new Error(`geen veld ${pad} in het beeld`);
    zet(`beeld.${pad}`, veld(mock.beeld, pad), veld(programma.beeld, pad));
  }
  return uit;
}

function beschrijf(stap: Stap | undefined): string {
  if (!stap) return 'begin';
  if (stap.wacht) return `wacht ${stap.wacht}`;
  const a = stap.opdracht === 'wijzig_config' ? stap.config : stap.args;
  return `${stap.opdracht}${a ? ` ${JSON.stringify(a)}` : ''}`;
}

/** The first step at which the sides differ, told as the user would see it; '' when they agree. */
function drift(sc: Scenario, mock: Uitkomst[], programma: Uitkomst[]): string {
  for (let i = 0; i < mock.length; i++) {
    const v = verschillen(mock[i], programma[i]);
    if (v.length > 0)
      return [`"${sc.naam}" loopt uiteen bij stap ${i} van ${sc.stappen.length}: ${beschrijf(sc.stappen[i - 1])}`, ...v.map((r) => `  ${r}`)].join('\n');
  }
  return '';
}

describe('user scenarios: the mock and the program agree', () => {
  afterAll(() => vi.useRealTimers());

  it('has the program to compare with', () => {
    // A missing test host fails here rather than skipping every scenario.
    expect(() => accessSync(testhost, constants.X_OK), `zindra-testhost ontbreekt op ${testhost}`).not.toThrow();
  });

  it.each(tabel.scenarios.map((sc) => [sc.naam, sc] as const))('%s', async (_naam, sc) => {
    const programma = await draaiProgramma(sc);
    const mock = await draaiMock(sc);
    expect(drift(sc, mock, programma)).toBe('');
  }, 30_000);
});
