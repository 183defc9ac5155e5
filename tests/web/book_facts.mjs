// What a book's page must show, worked out from folio-pack inspect --json on
// the test's own terms (not the page's code): the hotspots, the page a click
// reaches, walks that show every page, each page's text as the viewer draws it,
// and the reading sizes the page is tried at.
import { execFileSync } from "node:child_process";

export const HOLD_OFF_TICKS = 16;  // the viewer takes no press for 16 ticks after a link
const END_OF_TEXT = 249;
const MAX_TEXT = 2000;

// CSS pixels, device scale, touch, and the scale the 640 x 480 screen must
// take there: the largest whole one that fits, else the largest that fits.
export const READING_SIZES = [
  { width: 360, height: 640, ratio: 3, touch: true, scale: 360 / 640 },
  { width: 390, height: 844, ratio: 3, touch: true, scale: 390 / 640 },
  { width: 844, height: 390, ratio: 3, touch: true, scale: 390 / 480 },
  { width: 768, height: 1024, ratio: 2, touch: true, scale: 1 },
  { width: 1920, height: 1080, ratio: 1, touch: false, scale: 2 },
];

export function inspectBook(folioPack, bookData) {
  return JSON.parse(execFileSync(folioPack, ["inspect", bookData, "--json"],
    { encoding: "utf8", maxBuffer: 64 << 20 }));
}

export function inside(rect, [x, y]) {
  return x > rect[0] && x < rect[2] && y > rect[1] && y < rect[3];  // edges do not answer
}

export function centre(rect) {
  return [Math.floor((rect[0] + rect[2]) / 2), Math.floor((rect[1] + rect[3]) / 2)];
}

// The page a click at point on page from shows: the viewer's scan goes on
// over each new page's hotspots from the next index.
export function pageReached(hotspots, from, point) {
  let page = from;
  for (let i = 0; i < hotspots[page].length; i++) {
    if (inside(hotspots[page][i].rect, point)) page = hotspots[page][i].shows;
  }
  return page;
}

// The shortest path of hotspots from page to a page not in reached, each
// followed by a click at its centre that reaches its own target; null when
// there is none.
function pathToNewPage(hotspots, page, reached) {
  const paths = new Map([[page, []]]);
  const queue = [page];
  while (queue.length > 0) {
    const from = queue.shift();
    for (const hotspot of hotspots[from]) {
      const to = pageReached(hotspots, from, centre(hotspot.rect));
      if (to !== hotspot.shows || paths.has(to)) continue;
      const path = [...paths.get(from), hotspot];
      if (!reached.has(to)) return path;
      paths.set(to, path);
      queue.push(to);
    }
  }
  return null;
}

// Walks through the book by its links that together show every page it can
// reach, each a list of hotspots to follow from a freshly opened cover: on
// from the page a walk stands on to the nearest page not shown yet, or from
// the cover again when that is nearer (an opening counted as one link).
export function walksToEveryPage(hotspots) {
  const reached = new Set([0]);
  const walks = [[]];
  let at = 0;
  for (;;) {
    const onward = pathToNewPage(hotspots, at, reached);
    const anew = at === 0 ? null : pathToNewPage(hotspots, 0, reached);
    let path = onward;
    if (anew && (!onward || anew.length + 1 < onward.length)) {
      path = anew;
      walks.push([]);
    } else if (!onward) {
      return walks;
    }
    walks[walks.length - 1].push(...path);
    for (const hotspot of path) reached.add(hotspot.shows);
    at = path[path.length - 1].shows;
  }
}

// A page's text as the viewer draws it: rows (13 breaks a row, 10 is
// skipped), "@" drawn as a space and marking the word up to the next space.
// Glyphs are the sample book's ASCII.
export function pageText(glyphs) {
  const rows = [""];
  const marked = [];
  let inWord = false;
  for (const [i, g] of (glyphs ?? []).entries()) {
    if (g === END_OF_TEXT || i === MAX_TEXT) break;
    if (g === 13) {
      rows.push("");
      if (inWord) marked.push("");
    } else if (g === 10) {
      continue;
    } else if (g === 0x40) {
      rows[rows.length - 1] += " ";
      inWord = true;
      marked.push("");
    } else {
      if (g === 0x20) inWord = false;
      const c = String.fromCharCode(g);
      rows[rows.length - 1] += c;
      if (inWord) marked[marked.length - 1] += c;
    }
  }
  return { text: tidied(rows.join("\n")), marked: marked.filter((w) => w !== "") };
}

// Text as a screen reader gets it: spaces collapsed, rows trimmed, no empty
// rows at either end.
export function tidied(text) {
  return text.split("\n").map((row) => row.replace(/ +/g, " ").trim()).join("\n").trim();
}
