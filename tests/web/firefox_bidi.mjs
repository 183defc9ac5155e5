// Firefox ESR, headless, in a new empty profile, driven over WebDriver BiDi
// (its own WebSocket endpoint; the ws package as the client). The page
// object offers what the engine tests need: navigate, evaluate, the view's
// size and pixel ratio, keys and touch taps.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";

import { groupEnded, spawnGroup } from "./process_group.mjs";

const require = createRequire(import.meta.url);
const WebSocket = require("ws");

const FIREFOX = process.env.FOLIO_FIREFOX || "/usr/bin/firefox-esr";
const KEYS = { Tab: "\uE004", Enter: "\uE007", Space: " ", q: "q" };

export class FirefoxPage {
  static async launch() {
    const profile = mkdtempSync(join(tmpdir(), "folio-firefox-"));
    // Nothing of its own fetched: no updates, no remote settings, no telemetry.
    writeFileSync(join(profile, "user.js"), [
      'user_pref("app.update.enabled", false);',
      'user_pref("browser.shell.checkDefaultBrowser", false);',
      'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
      'user_pref("toolkit.telemetry.enabled", false);',
      'user_pref("services.settings.server", "http://127.0.0.1:9/");',
      'user_pref("network.connectivity-service.enabled", false);',
    ].join("\n"));
    const child = spawnGroup(FIREFOX, ["--headless", "--no-remote", "--profile", profile,
      "--remote-debugging-port=0", "about:blank"], { stdio: ["ignore", "ignore", "pipe"] });
    const killOnExit = () => { try { process.kill(-child.pid, "SIGKILL"); } catch { /* gone */ } };
    process.on("exit", killOnExit);
    const url = await new Promise((resolve, reject) => {
      let log = "";
      child.stderr.on("data", (chunk) => {
        log += chunk;
        const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(log);
        if (found) resolve(found[1]);
      });
      child.on("exit", () => reject(new Error(`firefox ended: ${log}`)));
    });
    const socket = new WebSocket(url + "/session");
    await new Promise((resolve, reject) => { socket.on("open", resolve); socket.on("error", reject); });
    const page = new FirefoxPage(child, profile, socket, killOnExit);
    await page.send("session.new", { capabilities: {} });
    const { contexts } = await page.send("browsingContext.getTree", {});
    page.context = contexts[0].context;
    return page;
  }

  constructor(child, profile, socket, killOnExit) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.killOnExit = killOnExit;
    this.nextId = 1;
    this.pending = new Map();
    socket.on("message", (data) => {
      const message = JSON.parse(data.toString("utf8"));
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.type === "error") waiting.reject(new Error(`${message.error}: ${message.message}`));
      else waiting.resolve(message.result);
    });
  }

  send(method, params) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  navigate(url) {
    return this.send("browsingContext.navigate", { context: this.context, url, wait: "complete" });
  }

  // The value of an expression (promises awaited), through JSON.
  async evaluate(expression) {
    const reply = await this.send("script.evaluate", {
      expression: `(async () => JSON.stringify(await (${expression})))()`,
      target: { context: this.context }, awaitPromise: true, resultOwnership: "none",
    });
    if (reply.type === "exception") {
      throw new Error(`${expression}: ${reply.exceptionDetails.text}`);
    }
    const text = reply.result.value;
    return text === undefined ? undefined : JSON.parse(text);
  }

  async setView({ width, height, ratio }) {
    await this.send("browsingContext.setViewport",
      { context: this.context, viewport: { width, height }, devicePixelRatio: ratio });
    return true;
  }

  key(name) {
    return this.send("input.performActions", { context: this.context, actions: [{
      type: "key", id: "keyboard",
      actions: [{ type: "keyDown", value: KEYS[name] }, { type: "keyUp", value: KEYS[name] }],
    }] });
  }

  // A touch down and up at once at a point of the view (CSS pixels).
  tap(x, y) {
    return this.send("input.performActions", { context: this.context, actions: [{
      type: "pointer", id: "finger", parameters: { pointerType: "touch" },
      actions: [{ type: "pointerMove", x, y, origin: "viewport" },
        { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }],
    }] });
  }

  async close() {
    await Promise.race([this.send("browser.close", {}).catch(() => {}),
      new Promise((resolve) => this.child.once("exit", resolve))]);
    this.socket.terminate();
    await groupEnded(this.child.pid);
    process.off("exit", this.killOnExit);
    rmSync(this.profile, { recursive: true, force: true });
  }
}
