// What the tests read in the book's page, as expressions any driver can
// evaluate there (each value plain data).
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

// Pixels of the canvas that differ from a PNG (base64) of the screen.
export function differingPixels(pngBase64) {
  return `(async () => {
    const image = new Image();
    image.src = "data:image/png;base64,${pngBase64}";
    await image.decode();
    const expected = document.createElement("canvas");
    expected.width = 640;
    expected.height = 480;
    const context = expected.getContext("2d");
    context.drawImage(image, 0, 0);
    const want = context.getImageData(0, 0, 640, 480).data;
    const got = document.getElementById("screen").getContext("2d")
      .getImageData(0, 0, 640, 480).data;
    let differing = 0;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) differing++;
    }
    return differing;
  })()`;
}

export const SCREEN_BOX = `(() => {
  const b = document.getElementById("screen").getBoundingClientRect();
  return { left: b.left, top: b.top, width: b.width, height: b.height };
})()`;

// Which of the hotspots' elements has focus (-1: none).
export const FOCUSED_HOTSPOT = `(() => {
  const all = [...document.querySelectorAll("#hotspots .hotspot")];
  return all.indexOf(document.activeElement);
})()`;

export const HOTSPOT_NAMES =
  `[...document.querySelectorAll("#hotspots .hotspot")].map((b) => b.getAttribute("aria-label"))`;

// The page text's element as assistive technology reads it.
export const LIVE_TEXT = `(() => {
  const text = document.getElementById("page-text");
  return { live: text.getAttribute("aria-live"), text: text.innerText,
           marked: [...text.querySelectorAll("em")].map((e) => e.textContent) };
})()`;

// axe-core's findings on the page as it is now: "rule: elements" lines.
export const AXE_VIOLATIONS = `(async () => {
  if (!window.axe) (0, eval)(${JSON.stringify(axeSource)});
  const result = await axe.run(document);
  return result.violations.map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", "));
})()`;
