// The book's page in the other engines Debian has, through the driver each
// offers: Firefox ESR over WebDriver BiDi, WebKitGTK's MiniBrowser over
// WebKitWebDriver. Each runs the checks every engine runs, at the reading
// sizes its driver can give: the screen whole in the view with a tap on each
// hotspot of the cover, a walk with Tab and Enter to every page with its text
// live, axe-core on the open and the closed book.
//   node engines_test.mjs firefox|webkit FOLIO_PACK MANIFEST
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { READING_SIZES, inspectBook, pageText } from "./book_facts.mjs";
import { FirefoxPage } from "./firefox_bidi.mjs";
import { ReaderChecks } from "./reader_checks.mjs";
import { WebKitPage } from "./webkit_webdriver.mjs";

const ENGINES = { firefox: FirefoxPage, webkit: WebKitPage };
const [engine, folioPack, manifest] = process.argv.slice(2);
assert.ok(engine in ENGINES, `the engine is one of ${Object.keys(ENGINES).join(", ")}`);
const work = mkdtempSync(join(tmpdir(), `folio-${engine}-test-`));
const bookData = join(work, "data");
const renders = new Map();

let driver;
let checks;

function render(index) {
  if (!renders.has(index)) {
    const file = join(work, `page-${index}.png`);
    execFileSync(folioPack, ["render", bookData, "--page", String(index), "-o", file]);
    renders.set(index, readFileSync(file).toString("base64"));
  }
  return renders.get(index);
}

before(async () => {
  for (const args of [["build", manifest, "-o", bookData], ["web", bookData, "-o", join(work, "book.html")]]) {
    const made = spawnSync(folioPack, args, { encoding: "utf8" });
    assert.equal(made.status, 0, made.stderr);
  }
  const inspected = inspectBook(folioPack, bookData);
  driver = await ENGINES[engine].launch();
  checks = new ReaderChecks(driver, {
    url: pathToFileURL(join(work, "book.html")).href,
    hotspots: inspected.pages.map((p) => p.hotspots.map((h) => ({ rect: h.rect, shows: h.shows }))),
    inspectedHotspots: inspected.pages.map((p) => p.hotspots),
    texts: inspected.pages.map((p) => pageText(p.text?.glyphs)),
    render,
  });
});

after(async () => {
  await driver?.close();
  rmSync(work, { recursive: true, force: true });
});

test(`${engine}: at each reading size the driver gives, the screen lies whole in the view and a tap on each hotspot of the cover follows it`, async (t) => {
  const given = [];
  for (const size of READING_SIZES) {
    if (await checks.readingSize(size)) given.push(`${size.width} x ${size.height} x ${size.ratio}`);
  }
  t.diagnostic(`reading sizes given: ${given.join(", ")}`);
  assert.ok(given.length > 0, "the driver gave at least one reading size");
});

test(`${engine}: Tab and Enter alone reach every page, each with its text live and its hotspots named`, async () => {
  await checks.keyboardWalk();
});

test(`${engine}: axe-core finds nothing on the open book nor on the closed one`, async () => {
  await checks.axeClean();
});
