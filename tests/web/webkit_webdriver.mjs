// WebKitGTK's MiniBrowser driven by WebKitWebDriver (package
// webkit2gtk-driver) over classic WebDriver, on an Xvfb server of its own.
// The driver sets the window's size, not the device's pixel ratio, so the
// page object offers ratio 1 only.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { groupEnded, spawnGroup } from "./process_group.mjs";

const DRIVER = process.env.FOLIO_WEBKIT_DRIVER || "/usr/bin/WebKitWebDriver";
const BROWSER = process.env.FOLIO_WEBKIT_BROWSER ||
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const KEYS = { Tab: "\uE004", Enter: "\uE007", Space: " ", q: "q" };

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb on the first free display, which it names on a pipe.
async function startXvfb() {
  const xvfb = spawnGroup("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten",
    "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    xvfb.on("exit", () => reject(new Error("Xvfb ended")));
  });
  return { xvfb, display };
}

export class WebKitPage {
  static async launch() {
    const { xvfb, display } = await startXvfb();
    const port = await freePort();
    const home = mkdtempSync(join(tmpdir(), "folio-webkit-"));
    const driver = spawnGroup(DRIVER, [`--port=${port}`], {
      stdio: ["ignore", "ignore", "pipe"],
      env: { ...process.env, DISPLAY: display, HOME: home, XDG_CACHE_HOME: join(home, "cache"),
        XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config") },
    });
    const page = new WebKitPage(xvfb, driver, home, `http://127.0.0.1:${port}`);
    process.on("exit", page.killOnExit);
    await page.waitForDriver();
    const { sessionId } = await page.request("POST", "/session", { capabilities: { alwaysMatch: {
      "webkitgtk:browserOptions": { binary: BROWSER, args: ["--automation"] },
    } } });
    page.session = `/session/${sessionId}`;
    return page;
  }

  constructor(xvfb, driver, home, base) {
    this.xvfb = xvfb;
    this.driver = driver;
    this.home = home;
    this.base = base;
    this.killOnExit = () => {
      for (const child of [this.driver, this.xvfb]) {
        try { process.kill(-child.pid, "SIGKILL"); } catch { /* gone */ }
      }
    };
  }

  async waitForDriver() {
    for (let tries = 0; ; tries++) {
      try {
        const status = await this.request("GET", "/status");
        if (status.ready !== false) return;
      } catch (error) {
        if (tries > 500) throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method, headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }

  navigate(url) {
    return this.request("POST", `${this.session}/url`, { url });
  }

  // The value of an expression (promises awaited), through JSON.
  async evaluate(expression) {
    const text = await this.request("POST", `${this.session}/execute/async`, {
      script: `const done = arguments[0];
        (async () => JSON.stringify(await (${expression})))().then(done,
          (error) => done(JSON.stringify({ thrown: String(error) })));`,
      args: [],
    });
    const value = text === undefined ? undefined : JSON.parse(text);
    if (value && typeof value === "object" && "thrown" in value && Object.keys(value).length === 1) {
      throw new Error(`${expression}: ${value.thrown}`);
    }
    return value;
  }

  // The window sized so that the view is width x height; only ratio 1.
  async setView({ width, height, ratio }) {
    if (ratio !== 1) return false;
    for (let i = 0; i < 3; i++) {
      const inner = await this.evaluate("[innerWidth, innerHeight]");
      if (inner[0] === width && inner[1] === height) return true;
      const rect = await this.request("GET", `${this.session}/window/rect`);
      await this.request("POST", `${this.session}/window/rect`,
        { width: rect.width + width - inner[0], height: rect.height + height - inner[1] });
    }
    const inner = await this.evaluate("[innerWidth, innerHeight]");
    return inner[0] === width && inner[1] === height;
  }

  key(name) {
    return this.request("POST", `${this.session}/actions`, { actions: [{
      type: "key", id: "keyboard",
      actions: [{ type: "keyDown", value: KEYS[name] }, { type: "keyUp", value: KEYS[name] }],
    }] });
  }

  // A press and release at once at a point of the view (CSS pixels); the
  // driver's pointer is a mouse.
  tap(x, y) {
    return this.request("POST", `${this.session}/actions`, { actions: [{
      type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
      actions: [{ type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" },
        { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }],
    }] });
  }

  async close() {
    try {
      await this.request("DELETE", this.session);
    } catch { /* the browser is gone already */ }
    process.kill(-this.driver.pid, "SIGTERM");
    await groupEnded(this.driver.pid);
    process.kill(-this.xvfb.pid, "SIGTERM");
    await groupEnded(this.xvfb.pid);
    process.off("exit", this.killOnExit);
    rmSync(this.home, { recursive: true, force: true });
  }
}
