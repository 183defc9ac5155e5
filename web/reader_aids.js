// What the page gives a reader who does not see the picture or uses no
// pointer: the shown page's text as real text, in a live region so that a
// followed link announces the new page, and each hotspot as a focusable
// button over its rectangle, in hotspot order. The pages' text and hotspots
// are the book's as folio-pack read it, the way the viewer reads it; which
// page is shown the viewer's host tells.
"use strict";
const ReaderAids = (() => {
  const WIDTH = 640;
  const HEIGHT = 480;
  const NAMING_WORDS = 8;  // of the page a hotspot leads to, in its name

  // pages[k]: { rows: [[[text, marked], ...], ...], hotspots: [{ rect, label, shows }] }
  function create({ pages, textElement, hotspotLayer, follow }) {
    let shown = null;

    function plainText(page) {
      return page.rows.map((row) => row.map(([text]) => text).join("")).join(" ");
    }

    function firstWords(page) {
      const words = plainText(page).split(/\s+/).filter((w) => w !== "");
      const taken = words.slice(0, NAMING_WORDS).join(" ");
      return words.length > NAMING_WORDS ? taken + "…" : taken;
    }

    // A button by its label, an area (or a button with no label) by where it
    // leads; pages are counted from 1, as a reader counts them.
    function nameOf(hotspot) {
      const label = (hotspot.label ?? "").trim();
      if (label !== "") return label;
      const target = pages[hotspot.shows];
      const words = target ? firstWords(target) : "";
      return `to page ${hotspot.shows + 1}` + (words ? `: ${words}` : "");
    }

    function fillText(page) {
      const parts = [];
      page.rows.forEach((row, i) => {
        if (i > 0) parts.push(document.createElement("br"));
        for (const [text, marked] of row) {
          if (marked) {
            const em = document.createElement("em");
            em.textContent = text;
            parts.push(em);
          } else {
            parts.push(document.createTextNode(text));
          }
        }
      });
      textElement.replaceChildren(...parts);
    }

    function fillHotspots(page) {
      const buttons = [];
      for (const hotspot of page.hotspots) {
        const [x1, y1, x2, y2] = hotspot.rect;
        // Edges are outside: a rectangle with nothing inside cannot be clicked.
        if (x2 - x1 < 2 || y2 - y1 < 2) continue;
        const left = Math.max(x1, 0);
        const top = Math.max(y1, 0);
        const right = Math.min(x2, WIDTH);
        const bottom = Math.min(y2, HEIGHT);
        if (right <= left || bottom <= top) continue;
        const button = document.createElement("button");
        button.type = "button";
        button.className = "hotspot";
        button.setAttribute("aria-label", nameOf(hotspot));
        button.style.left = (left / WIDTH) * 100 + "%";
        button.style.top = (top / HEIGHT) * 100 + "%";
        button.style.width = ((right - left) / WIDTH) * 100 + "%";
        button.style.height = ((bottom - top) / HEIGHT) * 100 + "%";
        // Enter and Space follow it (not every browser makes them a click
        // under automation), a screen reader's activation comes as a click
        // of no pointer; the pointer's own presses go to the canvas beneath.
        button.addEventListener("keydown", (event) => {
          if (event.key !== "Enter" && event.key !== " ") return;
          event.preventDefault();
          follow(hotspot);
        });
        button.addEventListener("click", (event) => {
          if (event.detail === 0) follow(hotspot);
        });
        buttons.push(button);
      }
      hotspotLayer.replaceChildren(...buttons);
    }

    return {
      // The viewer shows page index (null: none, or not known).
      showPage(index) {
        if (index === shown) return;
        shown = index;
        const page = index === null ? null : pages[index];
        const hadFocus = hotspotLayer.contains(document.activeElement);
        fillText(page ?? { rows: [] });
        fillHotspots(page ?? { hotspots: [] });
        // Focus stays where the hotspots are: Tab goes on to the new page's first.
        if (hadFocus) hotspotLayer.focus({ preventScroll: true });
      },
      get shown() { return shown; },
    };
  }

  // The page's own controls, which keep Enter and Space while they have focus.
  function isPageControl(element) {
    return element instanceof HTMLButtonElement;
  }

  return { create, isPageControl };
})();
