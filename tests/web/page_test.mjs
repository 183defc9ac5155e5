// The book's web page in headless Chromium, opened from file://: every page
// of the sample book as folio-pack render draws it, links followed by a
// held press, a tap and a pen, the hand over a hotspot as the viewer in the
// window draws it, a key ending the viewer, a book of the wrong time stamp;
// the screen whole at every reading size with a tap on each hotspot of the
// cover, a walk with Tab and Enter to every page with its text live, and
// axe-core's rules on the open and the closed book.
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

import {
  HOLD_OFF_TICKS, READING_SIZES, centre, inspectBook, pageText, walksToEveryPage,
} from "./book_facts.mjs";
import { Browser } from "./browser.mjs";
import * as probes from "./page_probes.mjs";
import { ReaderChecks } from "./reader_checks.mjs";

const [folioPack, folio, manifest] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), "folio-web-test-"));
const bookData = join(work, "data");

let browser;
let page;
let hotspots;  // per page: { rect, shows }
let texts;  // per page: pageText
let inspectedHotspots;  // per page: as folio-pack inspect gives them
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

function differingPixels(pngBase64) {
  return page.evaluate(probes.differingPixels(pngBase64));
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
  await page.waitFor(`window.folioPage.mousePolls >= ${now + n}`);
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

async function key(name) {
  const keys = {
    Tab: { key: "Tab", code: "Tab", windowsVirtualKeyCode: 9 },
    Enter: { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, text: "\r" },
    Space: { key: " ", code: "Space", windowsVirtualKeyCode: 32, text: " " },
    q: { key: "q", code: "KeyQ", windowsVirtualKeyCode: 81, text: "q" },
  };
  await page.send("Input.dispatchKeyEvent", { type: "keyDown", ...keys[name] });
  await page.send("Input.dispatchKeyEvent", { type: "keyUp", ...keys[name], text: undefined });
}

async function setReadingSize({ width, height, ratio, touch }) {
  await page.send("Emulation.setDeviceMetricsOverride",
    { width, height, deviceScaleFactor: ratio, mobile: touch });
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: touch, maxTouchPoints: 5 });
}

async function clearReadingSize() {
  await page.send("Emulation.clearDeviceMetricsOverride");
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: false });
}

// Pixels of the screen as the browser shows it, k device pixels to a screen
// pixel, that differ from a PNG (base64) of the screen.
async function differingOnDisplay(pngBase64, box, k) {
  const { data } = await page.send("Page.captureScreenshot",
    { format: "png", clip: { x: box.left, y: box.top, width: box.width, height: box.height, scale: 1 } });
  return page.evaluate(`(async () => {
    const load = async (base64) => {
      const image = new Image();
      image.src = "data:image/png;base64," + base64;
      await image.decode();
      const context = new OffscreenCanvas(image.width, image.height).getContext("2d");
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height);
    };
    const shown = await load("${data}");
    const want = (await load("${pngBase64}")).data;
    let differing = 0;
    for (let y = 0; y < shown.height; y++) {
      for (let x = 0; x < shown.width; x++) {
        const s = (y * shown.width + x) * 4;
        const w = (Math.floor(y / ${k}) * 640 + Math.floor(x / ${k})) * 4;
        if (shown.data[s] !== want[w] || shown.data[s + 1] !== want[w + 1] ||
            shown.data[s + 2] !== want[w + 2]) differing++;
      }
    }
    return [shown.width, shown.height, differing];
  })()`);
}

// The checks every engine runs, over this page: touch where the size has it.
function readerChecks() {
  let touch = false;
  const driver = {
    navigate: (url) => page.navigate(url),
    evaluate: (expression) => page.evaluate(expression),
    key,
    async setView(size) {
      touch = size.touch;
      await setReadingSize(size);
      return true;
    },
    async tap(x, y) {
      if (!touch) {
        await page.send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y, button: "none" });
        await page.send("Input.dispatchMouseEvent", { type: "mousePressed", x, y, button: "left", buttons: 1, clickCount: 1 });
        await page.send("Input.dispatchMouseEvent", { type: "mouseReleased", x, y, button: "left", buttons: 0, clickCount: 1 });
        return;
      }
      await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
      await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    },
  };
  return new ReaderChecks(driver, {
    url: pathToFileURL(join(work, "book.html")).href, hotspots, inspectedHotspots, texts, render,
  });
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
  const inspected = inspectBook(folioPack, bookData);
  hotspots = inspected.pages.map((p) => p.hotspots.map((h) => ({ rect: h.rect, shows: h.shows })));
  texts = inspected.pages.map((p) => pageText(p.text?.glyphs));
  inspectedHotspots = inspected.pages.map((p) => p.hotspots);
  browser = await Browser.launch();
  page = await browser.newPage();
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

test("every page reached by its links shows pixel for pixel as rendered", async () => {
  const shownPages = new Set();
  for (const walk of walksToEveryPage(hotspots)) {
    await openPage(join(work, "book.html"));
    await waitForScreen(render(0), "page 0");
    shownPages.add(0);
    let shown = 0;
    for (const hotspot of walk) {
      await holdOffOver();
      await heldPress(...centre(hotspot.rect));
      const from = shown;
      shown = hotspot.shows;
      await waitForScreen(render(shown), `page ${shown}, by a link of page ${from}`);
      shownPages.add(shown);
    }
  }
  assert.equal(shownPages.size, hotspots.length, "the sample book reaches every page");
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

test("at rest the page does nothing until the pointer moves", async () => {
  await openPage(join(work, "book.html"));
  await waitForScreen(render(0), "page 0");
  await mousePolls(4);  // two ticks at rest: the viewer defers the rest
  const waits = await page.evaluate("window.folioPage.waits");
  const frames = await page.evaluate("window.folioPage.frames");
  await mousePolls(64);
  assert.equal(await page.evaluate("window.folioPage.waits"), waits,
    "no wait of the viewer ended during 64 ticks at rest");
  assert.equal(await page.evaluate("window.folioPage.frames"), frames, "and nothing was drawn");
  const first = hotspots[0][0];
  await heldPress(...centre(first.rect));
  await waitForScreen(render(first.shows), "the link followed after the rest");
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

test("a key ends the viewer, Enter and Space too while no control has focus, and the book opens again", async () => {
  await openPage(join(work, "book.html"));
  for (const name of ["q", "Enter", "Space"]) {
    await waitForScreen(render(0), "page 0");
    await key(name);
    const ended = await page.waitFor("window.folioPage.ended");
    assert.equal(ended.status, 0, name);
    assert.equal(await page.evaluate(`document.getElementById("message-text").textContent`),
      "The book is closed.");
    assert.equal(await page.evaluate(`document.getElementById("announcer").textContent`),
      "The book is closed.", "said to a screen reader");
    assert.equal(await page.evaluate(`document.getElementById("reopen").hidden`), false);
    await page.evaluate(`document.getElementById("reopen").click()`);
    await page.waitFor(`window.folioPage.ended === null &&
      document.getElementById("screen").style.display === "block"`);
  }
  await waitForScreen(render(0), "page 0 again");
});

test("a book of the wrong time stamp shows the corrupted message", async () => {
  const copy = join(work, "copied");
  mkdirSync(copy, { recursive: true });
  copyFileSync(bookData, join(copy, "data"));  // a copy takes today's time
  const refused = pack("web", join(copy, "data"), "-o", join(work, "copied.html"));
  assert.equal(refused.status, 1, "refused without --as-is");
  assert.match(refused.stderr, /folio-pack stamp/);
  const made = pack("web", join(copy, "data"), "-o", join(work, "copied.html"), "--as-is");
  assert.equal(made.status, 0, made.stderr);
  assert.match(made.stderr, /warning: the viewer refuses .*Program is corrupted\./);
  await openPage(join(work, "copied.html"));
  const ended = await page.waitFor("window.folioPage.ended");
  assert.equal(ended.status, 255);
  assert.equal(await page.evaluate(`document.getElementById("message-text").textContent`),
    "Program is corrupted.");
});

test("at every reading size the screen lies whole in the view, and a tap on each hotspot of the cover follows it", async () => {
  const checks = readerChecks();
  for (const size of READING_SIZES) {
    try {
      // At whole scales, also what the browser shows: square-pixel crisp at
      // the device's pixel ratio.
      const crisp = async (box) => {
        if (!Number.isInteger(size.scale)) return;
        const k = size.scale * size.ratio;
        assert.deepEqual(await differingOnDisplay(render(0), box, k), [640 * k, 480 * k, 0],
          `${size.width} x ${size.height}: ${k} device pixels a screen pixel`);
      };
      assert.ok(await checks.readingSize(size, crisp));
    } finally {
      await clearReadingSize();
    }
  }
});

test("Tab and Enter alone reach every page, each with its text live and its hotspots named", async () => {
  await readerChecks().keyboardWalk();
});

test("axe-core finds nothing on the open book nor on the closed one", async () => {
  await readerChecks().axeClean();
  assert.match(await page.evaluate(`document.querySelector("link[rel=icon]").href`),
    /^data:image\/svg\+xml;base64,/);
});

test("the full-screen button comes after the hotspots and Enter on it goes full screen and back", async () => {
  await openPage(join(work, "book.html"));
  await waitForScreen(render(0), "page 0");
  for (let t = 0; t <= hotspots[0].length; t++) await key("Tab");
  const label = `document.activeElement.id + " " + document.activeElement.getAttribute("aria-label")`;
  assert.equal(await page.evaluate(label), "fullscreen Full screen");
  await key("Enter");
  await page.waitFor(`document.fullscreenElement !== null &&
    ${label} === "fullscreen Leave full screen"`);
  await key("Enter");
  await page.waitFor(`document.fullscreenElement === null && ${label} === "fullscreen Full screen"`);
  assert.equal(await page.evaluate("window.folioPage.ended"), null, "the viewer got no Enter");
});

test("on a phone the reader can pinch to zoom in, a tap still follows a link and the page never scrolls", async () => {
  const phone = READING_SIZES[1];
  await setReadingSize(phone);
  try {
    await openPage(join(work, "book.html"));
    await waitForScreen(render(0), "page 0");
    // Headless Chromium synthesizes no pinch of touch points, even on a plain
    // page; its pinch by the touchpad's gesture zooms the same viewport.
    await page.send("Input.synthesizePinchGesture",
      { x: phone.width / 2, y: phone.height / 2, scaleFactor: 2, gestureSourceType: "mouse" });
    await page.waitFor("visualViewport.scale > 1.5");
    const hotspot = hotspots[0][0];
    await holdOffOver();
    // A point of the zoomed view (the driver takes it from the visual
    // viewport's corner, in the page's CSS pixels): the hotspot's centre,
    // which the zoom about the middle keeps in view.
    const box = await page.evaluate(probes.SCREEN_BOX);
    const [x, y] = centre(hotspot.rect);
    const point = { x: box.left + (x + 0.5) * box.width / 640, y: box.top + (y + 0.5) * box.height / 480 };
    const view = await page.evaluate("[visualViewport.offsetLeft, visualViewport.offsetTop, visualViewport.width, visualViewport.height]");
    const at = { x: point.x - view[0], y: point.y - view[1] };
    assert.ok(at.x > 0 && at.x < view[2] && at.y > 0 && at.y < view[3],
      `the hotspot's centre ${JSON.stringify(point)} in the zoomed view ${JSON.stringify(view)}`);
    await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [at] });
    await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.waitFor(`window.folioPage.page === ${hotspot.shows}`);
    await waitForScreen(render(hotspot.shows), "the page the tap showed");
    assert.deepEqual(await page.evaluate("[scrollX, scrollY, document.scrollingElement.scrollTop]"),
      [0, 0, 0], "the page itself never scrolled");
  } finally {
    await clearReadingSize();
  }
});

test("in a frame of another page, a click gives the book the keyboard", async () => {
  const host = join(work, "host.html");
  writeFileSync(host, `<!DOCTYPE html><html lang="en"><title>A site</title><body style="margin:0">
    <input id="search" aria-label="Search">
    <iframe src="book.html" title="The book" allow="fullscreen"
      style="display:block;width:640px;height:480px;border:0"></iframe></body></html>`);
  const contexts = [];
  const listener = (message) => {
    if (message.sessionId === page.sessionId && message.method === "Runtime.executionContextCreated") {
      contexts.push(message.params.context);
    }
  };
  page.browser.listeners.push(listener);
  try {
    await page.navigate(pathToFileURL(host).href);
    const { frameTree } = await page.send("Page.getFrameTree");
    const frameId = frameTree.childFrames[0].frame.id;
    const inFrame = async (expression) => {
      const context = contexts.find((c) => c.auxData?.frameId === frameId && c.auxData?.isDefault);
      if (!context) return null;
      const { result } = await page.send("Runtime.evaluate",
        { expression, contextId: context.id, returnByValue: true });
      return result.value;
    };
    const waitInFrame = async (expression) => {
      const end = Date.now() + 30000;
      let value;
      while (!(value = await inFrame(expression))) {
        if (Date.now() > end) assert.fail(`timed out waiting in the frame for ${expression}`);
        await new Promise((r) => setTimeout(r, 20));
      }
      return value;
    };
    await waitInFrame("window.folioPage?.firstFrameMs");
    await page.evaluate(`document.getElementById("search").focus()`);
    const [x, y] = [100.5, 300.5];  // inside the frame, on no hotspot of the cover
    await page.send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y, button: "none" });
    await page.send("Input.dispatchMouseEvent", { type: "mousePressed", x, y, button: "left", buttons: 1, clickCount: 1 });
    await page.send("Input.dispatchMouseEvent", { type: "mouseReleased", x, y, button: "left", buttons: 0, clickCount: 1 });
    await key("q");
    const ended = await waitInFrame("window.folioPage.ended");
    assert.equal(ended.status, 0, "the key reached the book");
  } finally {
    page.browser.listeners.splice(page.browser.listeners.indexOf(listener), 1);
  }
});

test("a hidden page holds the viewer still, and shown again it goes on where it was", async () => {
  await openPage(join(work, "book.html"));
  await waitForScreen(render(0), "page 0");
  const first = hotspots[0][0];
  await holdOffOver();
  await tap(...centre(first.rect));
  await waitForScreen(render(first.shows), "the page the tap showed");
  const other = await browser.newPage();
  try {
    await browser.send("Target.activateTarget", { targetId: other.targetId });
    await page.waitFor(`document.visibilityState === "hidden"`);
    const waits = await page.evaluate("window.folioPage.waits");
    const since = await page.evaluate("performance.now()");
    // Three seconds of the page's own time: a viewer let run would wait (and
    // poll) on every timer the browser still fires for a hidden page. (The
    // mouse's answers count on meanwhile when the viewer rests: its ticks
    // deferred, they are the grid's.)
    await page.waitFor(`performance.now() > ${since + 3000}`);
    assert.ok(await page.evaluate("window.folioPage.waits") <= waits + 1,
      "no wait of the viewer while hidden but the one under way");
  } finally {
    await other.close();
  }
  await browser.send("Target.activateTarget", { targetId: page.targetId });
  await page.waitFor(`document.visibilityState === "visible"`);
  await mousePolls(HOLD_OFF_TICKS);
  assert.equal(await page.evaluate("window.folioPage.page"), first.shows);
  await waitForScreen(render(first.shows), "the same page, shown again");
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
