#!/usr/bin/env node
// Figures of the book's web page in headless Chromium:
//   size: the page beside the book gzip-compressed (goal: at most
//         1.4 x the compressed book + 250 KiB);
//   first frame: navigation to the first page on the canvas at a phone's
//         390 x 844 (x 3, touch) and at 1920 x 1080, median and 90th
//         percentile, beside the same browser showing a plain page with that
//         page's picture as a PNG, loads interleaved (goal: at most 150 ms
//         median, 250 ms at the 90th);
//   idle CPU: the page processes over 10 s with the book open and the mouse
//         still, beside the same for a blank page (goal: at most 1 % of a
//         core above the blank page) and for a page that only wakes as often
//         as the viewer's tick (32 times a second) and does nothing.
//   node bench/web/page-figures.mjs FOLIO_PACK MANIFEST [RUNS]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

import { Browser } from "../../tests/web/browser.mjs";

const [folioPack, manifest, runsText = "11"] = process.argv.slice(2);
const runs = Number(runsText);
const work = mkdtempSync(join(tmpdir(), "folio-web-figures-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function summary(values, unit, digits = 1) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const p90 = sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.9) - 1)];
  return `median ${median.toFixed(digits)} ${unit}, 90th percentile ${p90.toFixed(digits)} ` +
    `${unit}, range ${sorted[0].toFixed(digits)}..${sorted[sorted.length - 1].toFixed(digits)} ` +
    `${unit} (${values.length} runs)`;
}

const data = join(work, "data");
execFileSync(folioPack, ["build", manifest, "-o", data]);
const html = join(work, "book.html");
execFileSync(folioPack, ["web", data, "-o", html]);
const png = join(work, "page-0.png");
execFileSync(folioPack, ["render", data, "--page", "0", "-o", png]);
const plain = join(work, "picture.html");
writeFileSync(plain, `<!DOCTYPE html><html><body style="margin:0;background:#000">
<img id="picture" src="page-0.png" width="640" height="480">
<script>
window.shownMs = null;
document.getElementById("picture").decode().then(() => { window.shownMs = performance.now(); });
</script></body></html>`);
const blank = join(work, "blank.html");
writeFileSync(blank, "<!DOCTYPE html><html><body style=\"margin:0;background:#000\"></body></html>");

const ticking = join(work, "ticking.html");
writeFileSync(ticking, `<!DOCTYPE html><html><body style="margin:0;background:#000"><script>
const period = 1000 / 32;
let next = performance.now() + period;
(async () => {
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, Math.ceil(next - performance.now())));
    next += period;
  }
})();
</script></body></html>`);

const bookBytes = statSync(data).size;
const compressedBook = gzipSync(readFileSync(data), { level: 9 }).length;
const pageBytes = statSync(html).size;
const goalBytes = 1.4 * compressedBook + 250 * 1024;
console.log(`size: page ${pageBytes} bytes; book ${bookBytes} bytes, ${compressedBook} gzip -9; ` +
  `goal at most ${Math.round(goalBytes)} (page / goal ${(pageBytes / goalBytes).toFixed(2)})`);

const browser = await Browser.launch();
try {
  const page = await browser.newPage();
  const views = [
    { width: 390, height: 844, deviceScaleFactor: 3, mobile: true },
    { width: 1920, height: 1080, deviceScaleFactor: 1, mobile: false },
  ];
  for (const view of views) {
    await page.send("Emulation.setDeviceMetricsOverride", view);
    const firstFrame = [];
    const picture = [];
    for (let run = 0; run < runs; run++) {
      await page.navigate(pathToFileURL(html).href);
      firstFrame.push(await page.waitFor("window.folioPage.firstFrameMs"));
      await page.navigate(pathToFileURL(plain).href);
      picture.push(await page.waitFor("window.shownMs"));
    }
    console.log(`first frame at ${view.width} x ${view.height}: the book's page ` +
      `${summary(firstFrame, "ms")}; the plain PNG page ${summary(picture, "ms")}; ` +
      `goal at most 150 ms median, 250 ms at the 90th percentile`);
  }
  await page.send("Emulation.clearDeviceMetricsOverride");

  // CPU time of the renderer processes over 10 s, in % of one core.
  async function rendererCpuSeconds() {
    const { processInfo } = await browser.send("SystemInfo.getProcessInfo");
    return processInfo.filter((p) => p.type === "renderer").reduce((sum, p) => sum + p.cpuTime, 0);
  }
  async function idleCpu(file) {
    await page.navigate(pathToFileURL(file).href);
    await sleep(2000);  // past the start
    const before = await rendererCpuSeconds();
    const start = performance.now();
    await sleep(10000);
    const seconds = (performance.now() - start) / 1000;
    return ((await rendererCpuSeconds()) - before) / seconds * 100;
  }
  const cpuRuns = Math.max(1, Math.min(runs, 3));
  const bookCpu = [];
  const blankCpu = [];
  const tickingCpu = [];
  for (let run = 0; run < cpuRuns; run++) {
    bookCpu.push(await idleCpu(html));
    blankCpu.push(await idleCpu(blank));
    tickingCpu.push(await idleCpu(ticking));
  }
  console.log(`idle CPU over 10 s: the book open ${summary(bookCpu, "% of a core", 2)}; ` +
    `a blank page ${summary(blankCpu, "% of a core", 2)}; ` +
    `a page woken 32 times a second ${summary(tickingCpu, "% of a core", 2)}; ` +
    `goal at most 1 % above the blank page`);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
