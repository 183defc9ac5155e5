// The checks of the book's page that every engine runs, over any driver
// that offers navigate(url), evaluate(expression), key(name) (Tab, Enter,
// Space, q), tap(x, y) at a point of the view and setView(size) (false
// when the driver cannot give that size).
import assert from "node:assert/strict";

import { HOLD_OFF_TICKS, centre, pageReached, tidied, walksToEveryPage } from "./book_facts.mjs";
import * as probes from "./page_probes.mjs";

const WAIT_MS = 30000;  // only for a page that never comes: no check counts time

export class ReaderChecks {
  // book: { url, hotspots, inspectedHotspots, texts, render(index) -> PNG base64 }
  constructor(driver, book) {
    this.driver = driver;
    this.book = book;
  }

  // Polls the expression until it is truthy; its value.
  async waitFor(expression, what = expression) {
    const end = Date.now() + WAIT_MS;
    for (;;) {
      const value = await this.driver.evaluate(expression);
      if (value) return value;
      if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  async open() {
    await this.driver.navigate(this.book.url);
    await this.waitFor("window.folioPage && (window.folioPage.firstFrameMs !== null || window.folioPage.ended)");
  }

  // Until the canvas shows page index as folio-pack render draws it.
  async waitForScreen(index, what) {
    const end = Date.now() + WAIT_MS;
    let differing;
    while ((differing = await this.driver.evaluate(probes.differingPixels(this.book.render(index)))) !== 0) {
      if (Date.now() > end) assert.fail(`${what}: ${differing} pixels differ from page ${index}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // Until the viewer has polled the mouse n more times (one a tick).
  async mousePolls(n) {
    const now = await this.driver.evaluate("window.folioPage.mousePolls");
    await this.waitFor(`window.folioPage.mousePolls >= ${now + n}`);
  }

  // The viewer takes presses again: the hold-off of the link that showed
  // the page on the screen now has run out (it began before now).
  holdOffOver() {
    return this.mousePolls(HOLD_OFF_TICKS);
  }

  // A tap on screen pixel (x, y), wherever the page put the screen.
  async tapScreen(x, y) {
    const box = await this.driver.evaluate(probes.SCREEN_BOX);
    const scale = box.width / 640;
    await this.driver.tap(box.left + (x + 0.5) * scale, box.top + (y + 0.5) * scale);
  }

  // The screen whole in the view at the size's scale, centred, smoothed only
  // below 1; then a tap on each hotspot of the cover reaches its page. False
  // when the driver cannot give the size.
  async readingSize(size, checkShown = async () => {}) {
    const where = `${size.width} x ${size.height} x ${size.ratio}`;
    if (!await this.driver.setView(size)) return false;
    for (const [i, hotspot] of this.book.hotspots[0].entries()) {
      await this.open();
      await this.waitForScreen(0, `${where}: the cover`);
      if (i === 0) {
        const box = await this.driver.evaluate(probes.SCREEN_BOX);
        assert.equal(await this.driver.evaluate("window.folioPage.scale"), size.scale, where);
        assert.ok(Math.abs(box.width - 640 * size.scale) < 1e-3, `${where}: width ${box.width}`);
        assert.ok(Math.abs(box.height - 480 * size.scale) < 1e-3, `${where}: height ${box.height}`);
        assert.ok(box.left >= 0 && box.top >= 0 && box.left + box.width <= size.width + 1e-3 &&
          box.top + box.height <= size.height + 1e-3, `${where}: ${JSON.stringify(box)} inside`);
        const pixel = 1 / size.ratio;
        assert.ok(Math.abs(box.left - (size.width - box.width) / 2) <= pixel &&
          Math.abs(box.top - (size.height - box.height) / 2) <= pixel, `${where}: centred`);
        const rendering = await this.driver.evaluate(
          `getComputedStyle(document.getElementById("screen")).imageRendering`);
        assert.equal(rendering === "auto", size.scale < 1, `${where}: smoothed only below 1`);
        await checkShown(box);
      }
      const reached = pageReached(this.book.hotspots, 0, centre(hotspot.rect));
      await this.tapScreen(...centre(hotspot.rect));
      await this.waitFor(`window.folioPage.page === ${reached}`, `${where}: page ${reached}`);
      await this.waitForScreen(reached, `${where}: the tap on hotspot ${i} of the cover`);
    }
    return true;
  }

  // Tab and Enter alone reach every page; on each, the text is live and
  // equals the page's decoded text, and each hotspot is an element named by
  // its label or where it leads.
  async keyboardWalk() {
    const { hotspots } = this.book;
    const told = new Set();
    // The first time a walk shows a page: the viewer got no Tab or Enter
    // on the way, and the page is told.
    const firstTime = async (index) => {
      if (told.has(index)) return;
      assert.equal(await this.driver.evaluate("window.folioPage.ended"), null,
        "the viewer got no Tab or Enter");
      await this.pageTold(index);
      told.add(index);
    };
    for (const walk of walksToEveryPage(hotspots)) {
      await this.open();
      await this.waitForScreen(0, "the cover");
      await firstTime(0);
      let shown = 0;
      for (const hotspot of walk) {
        await this.holdOffOver();
        const order = hotspots[shown].indexOf(hotspot);
        for (let t = 0; t <= order; t++) await this.driver.key("Tab");
        assert.equal(await this.driver.evaluate(probes.FOCUSED_HOTSPOT), order,
          `Tab ${order + 1} times on page ${shown}`);
        await this.driver.key("Enter");
        const from = shown;
        shown = hotspot.shows;
        await this.waitFor(`window.folioPage.page === ${shown}`, `page ${shown}`);
        await this.waitForScreen(shown, `page ${shown}, by a hotspot of page ${from}`);
        await firstTime(shown);
      }
    }
    assert.equal(told.size, hotspots.length, "the sample book reaches every page");
  }

  async pageTold(index) {
    const live = await this.driver.evaluate(probes.LIVE_TEXT);
    assert.equal(live.live, "polite");
    assert.equal(tidied(live.text), this.book.texts[index].text, `the text of page ${index}`);
    assert.deepEqual(live.marked, this.book.texts[index].marked, `the marked words of page ${index}`);
    const names = await this.driver.evaluate(probes.HOTSPOT_NAMES);
    const hotspots = this.book.inspectedHotspots[index];
    assert.equal(names.length, hotspots.length, `one element a hotspot on page ${index}`);
    for (const [i, h] of hotspots.entries()) {
      if (h.label?.trim()) assert.equal(names[i], h.label.trim(), `page ${index} button ${i}`);
      else assert.ok(names[i].startsWith(`to page ${h.shows + 1}`), `page ${index} area ${i}: ${names[i]}`);
    }
  }

  // axe-core finds nothing on the open book, nor once a key has closed it,
  // which a screen reader is told.
  async axeClean() {
    await this.open();
    await this.waitForScreen(0, "the cover");
    assert.equal(await this.driver.evaluate(`document.getElementById("loading").hidden`), true);
    assert.deepEqual(await this.driver.evaluate(probes.AXE_VIOLATIONS), [], "the open book");
    await this.driver.key("q");
    const ended = await this.waitFor("window.folioPage.ended");
    assert.equal(ended.status, 0);
    assert.equal(await this.driver.evaluate(`document.getElementById("announcer").textContent`),
      "The book is closed.");
    assert.deepEqual(await this.driver.evaluate(probes.AXE_VIOLATIONS), [], "the closed book");
  }
}
