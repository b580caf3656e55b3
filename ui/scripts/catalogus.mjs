#!/usr/bin/env node
// Writes the program's site catalogue into src/mock/catalogus.json, so the mock
// shows the program's own list instead of a copy. Run it after changing the
// catalogue in kern/catalogus.cpp; the user scenarios compare the two.
//   node scripts/catalogus.mjs [PATH-TO-zindra-testhost]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const ui = resolve(fileURLToPath(import.meta.url), '../..');
const testhost = process.argv[2] ?? process.env.ZINDRA_TESTHOST ?? join(ui, '../build/gewoon/tests/testhost/zindra-testhost');
const map = mkdtempSync(join(tmpdir(), 'zindra-catalogus-'));
try {
  const uit = execFileSync(testhost, ['--data', map], {
    input: '{"opdracht":"site_catalogus"}\n',
    encoding: 'utf8',
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const antwoord = uit.split('\n').filter(Boolean).map((r) => JSON.parse(r)).find((r) => r.antwoord === 'site_catalogus');
  if (!antwoord || !Array.isArray(antwoord.ok)) throw new Error(`geen catalogus van zindra-testhost: ${uit}`);
  const regels = antwoord.ok.map((c) => `  ${JSON.stringify(c)}`);
  writeFileSync(join(ui, 'src/mock/catalogus.json'), `[\n${regels.join(',\n')}\n]\n`);
  console.log(`${antwoord.ok.length} sites in src/mock/catalogus.json`);
} finally {
  rmSync(map, { recursive: true, force: true });
}
