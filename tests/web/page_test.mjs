// The book's web page in headless Chromium, opened from file://: every page
// of the sample book as folio-pack render draws it, links followed by a
// held press, a tap and a pen, the hand over a hotspot as the viewer in the
// window draws it, a key ending the viewer, a book of the wrong time stamp.
//   node page_test.mjs FOLIO_PACK FOLIO MANIFEST
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import {
  copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { Browser } from "./browser.mjs";

const [folioPack, folio, manifest] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), "folio-web-test-"));
const bookData = join(work, "data");
const HOLD_OFF_TICKS = 16;  // the viewer takes no press for 16 ticks after a link

let browser;
let page;
let hotspots;  // per page: { rect, shows }
const renders = new Map();  // page -> PNG as base64

function pack(...args) {
  return spawnSync(folioPack, args, { encoding: "utf8" });
}

function render(index) {
  if (!renders.has(index)) {
    const file = join(work, `page-${index}.png`);
    execFileSync(folioPack, ["render", bookData, "--page", String(index), "-o", file]);
    renders.set(index, readFileSync(file).toString("base64"));
  }
  return renders.get(index);
}

function inside(rect, [x, y]) {
  return x > rect[0] && x < rect[2] && y > rect[1] && y < rect[3];  // edges do not answer
}

// The path of clicks from page 0 to every page, breadth first. The viewer's
// scan of a click goes on over the new page's hotspots from the next index,
// so a link whose point lies in such a hotspot is not the way to its page.
function pathsToPages() {
  const paths = new Map([[0, []]]);
  const queue = [0];
  while (queue.length > 0) {
    const from = queue.shift();
    for (const [index, hotspot] of hotspots[from].entries()) {
      const chains = hotspots[hotspot.shows].some(
        (next, nextIndex) => nextIndex > index && inside(next.rect, centre(hotspot.rect)));
      if (!chains && !paths.has(hotspot.shows)) {
        paths.set(hotspot.shows, [...paths.get(from), hotspot]);
        queue.push(hotspot.shows);
      }
    }
  }
  return paths;
}

// Pixels of the canvas that differ from a PNG (base64), compared in the page.
function differingPixels(pngBase64) {
  return page.evaluate(`(async () => {
    const image = new Image();
    image.src = "data:image/png;base64,${pngBase64}";
    await image.decode();
    const expected = new OffscreenCanvas(640, 480).getContext("2d");
    expected.drawImage(image, 0, 0);
    const want = expected.getImageData(0, 0, 640, 480).data;
    const got = document.getElementById("screen").getContext("2d")
      .getImageData(0, 0, 640, 480).data;
    let differing = 0;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) differing++;
    }
    return differing;
  })()`);
}

async function waitForScreen(pngBase64, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let differing;
  while ((differing = await differingPixels(pngBase64)) !== 0) {
    if (Date.now() > end) assert.fail(`${what}: ${differing} pixels differ`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Screen pixel (x, y) in the page's coordinates.
async function clientPoint(x, y) {
  const [left, top, scale] = await page.evaluate(`(() => {
    const box = document.getElementById("screen").getBoundingClientRect();
    return [box.left, box.top, box.width / 640];
  })()`);
  return { x: left + (x + 0.5) * scale, y: top + (y + 0.5) * scale };
}

function centre(rect) {
  return [Math.floor((rect[0] + rect[2]) / 2), Math.floor((rect[1] + rect[3]) / 2)];
}

async function mouse(type, x, y, buttons, pointerType = "mouse") {
  const at = await clientPoint(x, y);
  await page.send("Input.dispatchMouseEvent", {
    type, ...at, button: type === "mouseMoved" ? "none" : "left", buttons, clickCount: 1,
    pointerType,
  });
}

// Resolves once the viewer has polled the mouse n more times (one a tick).
async function mousePolls(n) {
  const now = await page.evaluate("window.folioPage.mousePolls");
  await page.waitFor(`window.folioPage.mousePolls >= ${now + n}`, 30000);
}

// The viewer takes presses again: the hold-off of the link that showed the
// page on the screen now has run out (it began before now).
function holdOffOver() {
  return mousePolls(HOLD_OFF_TICKS);
}

// Down until the viewer's poll has seen the button held, then up.
async function heldPress(x, y, pointerType = "mouse") {
  await mouse("mouseMoved", x, y, 0, pointerType);
  await mouse("mousePressed", x, y, 1, pointerType);
  await mousePolls(1);
  await mouse("mouseReleased", x, y, 0, pointerType);
}

// Down and up in one go: only the driver's latch lets the viewer see it.
async function tap(x, y) {
  const at = await clientPoint(x, y);
  await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [at] });
  await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

async function openPage(file) {
  await page.navigate(pathToFileURL(file).href);
  await page.waitFor("window.folioPage.firstFrameMs !== null || window.folioPage.ended");
}

before(async () => {
  const built = pack("build", manifest, "-o", bookData);
  assert.equal(built.status, 0, built.stderr);
  const made = pack("web", bookData, "-o", join(work, "book.html"));
  assert.equal(made.status, 0, made.stderr);
  assert.equal(made.stderr, "");
  const inspected = JSON.parse(execFileSync(folioPack, ["inspect", bookData, "--json"],
    { encoding: "utf8", maxBuffer: 64 << 20 }));
  hotspots = inspected.pages.map((p) => p.hotspots.map((h) => ({ rect: h.rect, shows: h.shows })));
  browser = await Browser.launch();
  page = await browser.newPage();
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

test("every page reached by its links shows pixel for pixel as rendered", async () => {
  const paths = pathsToPages();
  assert.equal(paths.size, hotspots.length, "the sample book reaches every page");
  for (const [index, path] of paths) {
    await openPage(join(work, "book.html"));
    await waitForScreen(render(0), "page 0");
    let shown = 0;
    for (const hotspot of path) {
      await holdOffOver();
      await heldPress(...centre(hotspot.rect));
      shown = hotspot.shows;
      await waitForScreen(render(shown), `page ${shown} on the way to ${index}`);
    }
    assert.equal(shown, index);
  }
});

test("a held press, a tap and a pen each follow a link", async () => {
  await openPage(join(work, "book.html"));
  await waitForScreen(render(0), "page 0");
  const first = hotspots[0][0];
  await holdOffOver();
  await heldPress(...centre(first.rect));
  await waitForScreen(render(first.shows), "after the held press");
  const second = hotspots[first.shows].find((h) => h.shows !== first.shows);
  await holdOffOver();
  await tap(...centre(second.rect));
  await waitForScreen(render(second.shows), "after the tap");
  const third = hotspots[second.shows].find((h) => h.shows !== second.shows);
  await holdOffOver();
  await heldPress(...centre(third.rect), "pen");
  await waitForScreen(render(third.shows), "after the pen");
});

test("the hand shows over a hotspot as in the window", async () => {
  const [x, y] = centre(hotspots[0][0].rect);
  const script = join(work, "hand.script");
  const snapshot = join(work, "hand.png");
  writeFileSync(script, `wait 8\nmove ${x} ${y}\nwait 8\nsnapshot ${snapshot}\nkey\n`);
  const book = join(work, "window-book");
  mkdirSync(book, { recursive: true });
  copyFileSync(bookData, join(book, "data"));
  const stamp = statSync(bookData);
  utimesSync(join(book, "data"), stamp.atime, stamp.mtime);
  execFileSync(folio, ["--headless", "--clock", "virtual", "--script", script, book]);
  const hand = readFileSync(snapshot).toString("base64");

  await openPage(join(work, "book.html"));
  await waitForScreen(render(0), "page 0");
  await mouse("mouseMoved", x, y, 0);
  await waitForScreen(hand, "the hand over the hotspot");
  assert.equal(await page.evaluate(`getComputedStyle(document.getElementById("screen")).cursor`),
    "none", "the browser's own cursor is hidden over the canvas");
});

test("a key ends the viewer and the book opens again", async () => {
  await openPage(join(work, "book.html"));
  await waitForScreen(render(0), "page 0");
  await page.send("Input.dispatchKeyEvent",
    { type: "keyDown", key: "q", code: "KeyQ", text: "q", windowsVirtualKeyCode: 81 });
  const ended = await page.waitFor("window.folioPage.ended");
  assert.equal(ended.status, 0);
  assert.equal(await page.evaluate(`document.getElementById("message-text").textContent`),
    "The book is closed.");
  assert.equal(await page.evaluate(`document.getElementById("reopen").hidden`), false);
  await page.evaluate(`document.getElementById("reopen").click()`);
  await page.waitFor(`window.folioPage.ended === null &&
    document.getElementById("screen").style.display === "block"`);
  await waitForScreen(render(0), "page 0 again");
});

test("a book of the wrong time stamp shows the corrupted message", async () => {
  const copy = join(work, "copied");
  mkdirSync(copy, { recursive: true });
  copyFileSync(bookData, join(copy, "data"));  // a copy takes today's time
  const made = pack("web", join(copy, "data"), "-o", join(work, "copied.html"));
  assert.equal(made.status, 0, made.stderr);
  assert.match(made.stderr, /warning: the viewer refuses .*Program is corrupted\./);
  await openPage(join(work, "copied.html"));
  const ended = await page.waitFor("window.folioPage.ended");
  assert.equal(ended.status, 255);
  assert.equal(await page.evaluate(`document.getElementById("message-text").textContent`),
    "Program is corrupted.");
});

test("the canvas takes the largest whole scale that fits, centred", async () => {
  await page.send("Emulation.setDeviceMetricsOverride",
    { width: 1400, height: 1000, deviceScaleFactor: 1, mobile: false });
  try {
    await openPage(join(work, "book.html"));
    const box = await page.evaluate(`(() => {
      const b = document.getElementById("screen").getBoundingClientRect();
      return [b.left, b.top, b.width, b.height];
    })()`);
    assert.deepEqual(box, [(1400 - 1280) / 2, (1000 - 960) / 2, 1280, 960]);
  } finally {
    await page.send("Emulation.clearDeviceMetricsOverride");
  }
});
