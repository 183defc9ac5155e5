#!/usr/bin/env node
// Lighthouse's scores of the sample book's page served over HTTP (node's own
// server, no compression, as a plain static host serves it), with its default
// mobile settings: once with its simulated throttling (which models the one
// document as arriving whole before anything paints) and once with the
// browser itself throttled, which shows what streams first.
//   node bench/web/lighthouse.mjs FOLIO_PACK MANIFEST
import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const [folioPack, manifest] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), "folio-lighthouse-"));
const lighthouse = fileURLToPath(
  new URL("../../tests/web/node_modules/lighthouse/cli/index.js", import.meta.url));

const data = join(work, "data");
execFileSync(folioPack, ["build", manifest, "-o", data]);
execFileSync(folioPack, ["web", data, "-o", join(work, "book.html")]);
const page = readFileSync(join(work, "book.html"));
const server = createServer((request, response) => {
  if (request.url !== "/book.html") {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(page);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const url = `http://127.0.0.1:${server.address().port}/book.html`;

try {
  for (const throttling of ["simulate", "devtools"]) {
    const report = join(work, `${throttling}.json`);
    await new Promise((resolve, reject) => {
      const child = execFile(process.execPath, [lighthouse, url, `--throttling-method=${throttling}`,
        "--output=json", `--output-path=${report}`, "--quiet",
        "--chrome-flags=--headless=new --no-sandbox --disable-gpu"],
      { env: { ...process.env, CHROME_PATH: process.env.FOLIO_CHROMIUM || "/usr/bin/chromium" } },
      (error) => (error ? reject(error) : resolve()));
      child.stdin?.end();
    });
    const result = JSON.parse(readFileSync(report, "utf8"));
    const scores = Object.entries(result.categories).map(([name, c]) => `${name} ${c.score}`);
    const audit = (id) => result.audits[id].displayValue ?? result.audits[id].score;
    console.log(`${throttling} throttling: ${scores.join(", ")}; first contentful paint ` +
      `${audit("first-contentful-paint")}, largest ${audit("largest-contentful-paint")}, ` +
      `layout shift ${audit("cumulative-layout-shift")}, console errors ` +
      `${result.audits["errors-in-console"].details?.items?.length ?? 0}`);
  }
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}
