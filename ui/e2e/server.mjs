// A static server for ui/dist that sends the program's headers (type, policy
// with the scripts' hashes, no sniffing), so every page loads under the policy.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, relative } from 'node:path';

export const BASISBELEID =
  "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self'";

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

function bestanden(map, basis = map) {
  return readdirSync(map).flatMap((n) => {
    const p = join(map, n);
    return statSync(p).isDirectory() ? bestanden(p, basis) : ['/' + relative(basis, p).split('\\').join('/')];
  });
}

export function startServer(dist) {
  const inhoud = new Map(bestanden(dist).map((pad) => [pad, readFileSync(join(dist, pad))]));
  const scripts = [...inhoud.keys()].filter((p) => p.endsWith('.js')).sort();
  scripts.sort((a, b) => Number(b.startsWith('/assets/index-')) - Number(a.startsWith('/assets/index-')));
  const hashes = scripts.map((p) => `'sha256-${createHash('sha256').update(inhoud.get(p)).digest('base64')}'`);
  const beleid = `${BASISBELEID}; script-src 'self' ${hashes.join(' ')}`;
  const server = createServer((vraag, antwoord) => {
    const pad = new URL(vraag.url, 'http://x').pathname;
    const data = inhoud.get(pad);
    if (!data) {
      antwoord.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('niet gevonden');
      return;
    }
    antwoord
      .writeHead(200, {
        'Content-Type': MIME[extname(pad)] ?? 'application/octet-stream',
        'Content-Security-Policy': beleid,
        'X-Content-Type-Options': 'nosniff',
        'Cache-Control': 'no-store',
      })
      .end(data);
  });
  return new Promise((klaar) =>
    server.listen(0, '127.0.0.1', () => klaar({ adres: `http://127.0.0.1:${server.address().port}`, beleid, stop: () => server.close() })),
  );
}
