// The page's side of the viewer: it inflates the viewer and the book held in
// the page, runs the viewer, shows its screen on the canvas and feeds it the
// pointer and the keys. The viewer reaches nothing else. Where the screen
// goes is PageLayout's; the text and hotspots as elements are ReaderAids'.
"use strict";
(() => {
  const WIDTH = 640;
  const HEIGHT = 480;
  const PICTURE_MODE = 0x101;  // the only mode with a picture; any other shows black
  // The screen the viewer copies out: generation, mode, DAC (256 x RGB, 6-bit), pixels.
  const SCREEN_MODE_OFFSET = 4;
  const SCREEN_DAC_OFFSET = 8;
  const SCREEN_PIXELS_OFFSET = SCREEN_DAC_OFFSET + 256 * 3;
  // Keys that make an extended code, in the viewer's numbering.
  const EXTENDED_KEYS = ["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11",
    "F12", "Home", "ArrowUp", "PageUp", "ArrowLeft", "ArrowRight", "End", "ArrowDown",
    "PageDown", "Insert", "Delete"];
  const CONTROL_CHARACTERS = { Escape: 0x1B, Enter: 0x0D, Tab: 0x09, Backspace: 0x08 };

  const area = document.getElementById("book");
  const stage = document.getElementById("stage");
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const image = context.createImageData(WIDTH, HEIGHT);
  const imagePixels = new Uint32Array(image.data.buffer);
  const palette = new Uint32Array(256);
  const message = document.getElementById("message");
  const messageText = document.getElementById("message-text");
  const reopen = document.getElementById("reopen");
  const loading = document.getElementById("loading");
  const announcer = document.getElementById("announcer");

  // The running viewer's module; null between runs.
  let viewer = null;
  let drawnHint = -1;
  const drawnPixels = new Uint8Array(WIDTH * HEIGHT);
  let readerAids = null;

  // For tests and figures: when the first page reached the canvas (ms since
  // navigation), frames drawn, how the last run ended, and the mouse
  // driver's answers to the viewer's polls so far (one a tick; null
  // between runs).
  window.folioPage = {
    firstFrameMs: null, ended: null, frames: 0,
    get mousePolls() { return viewer === null ? null : viewer._folio_mouse_polls(); },
    // The page the viewer shows (null: none yet, or the viewer has ended).
    get page() { return readerAids?.shown ?? null; },
    // The screen's scale on the page.
    scale: null,
  };

  function bytesOf(base64) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  function drawBlack() {
    imagePixels.fill(0xFF000000);
    context.putImageData(image, 0, 0);
  }

  // Display memory through the DAC, each 6-bit value v as (v << 2) | (v >> 4).
  function draw() {
    const screen = viewer._folio_copy_screen();
    const heap = viewer.HEAPU8;
    const mode = viewer.HEAPU32[(screen + SCREEN_MODE_OFFSET) >> 2];
    if (mode !== PICTURE_MODE) {
      drawBlack();
      return;
    }
    let coloured = false;
    for (let i = 0; i < 256; i++) {
      const at = screen + SCREEN_DAC_OFFSET + i * 3;
      const [r, g, b] = [heap[at], heap[at + 1], heap[at + 2]].map(
        (v) => ((v & 0x3F) << 2) | ((v & 0x3F) >> 4));
      palette[i] = 0xFF000000 | (b << 16) | (g << 8) | r;
      coloured ||= (r | g | b) !== 0;
    }
    const pixels = heap.subarray(screen + SCREEN_PIXELS_OFFSET,
                                 screen + SCREEN_PIXELS_OFFSET + WIDTH * HEIGHT);
    drawnPixels.set(pixels);
    for (let i = 0; i < pixels.length; i++) imagePixels[i] = palette[pixels[i]];
    context.putImageData(image, 0, 0);
    window.folioPage.frames++;
    // The viewer blackens the DAC while a page goes out: the first frame
    // with a colour is the first page.
    if (coloured && window.folioPage.firstFrameMs === null) {
      window.folioPage.firstFrameMs = performance.now();
      loading.hidden = true;
    }
  }

  // The viewer is about to wait: the screen may have changed since it last
  // did. Drawn at the browser's next refresh, only when it may have.
  let frameRequested = false;
  function onViewerWait() {
    if (document.hidden) return whileHidden();
    if (frameRequested || viewer === null) return;
    if (viewer._folio_screen_hint() !== drawnHint) {
      frameRequested = true;
      requestAnimationFrame(refresh);
    }
  }

  function refresh() {
    frameRequested = false;
    if (viewer === null) return;
    drawnHint = viewer._folio_screen_hint();
    draw();
    const shown = viewer._folio_shown_page();
    readerAids.showPage(shown >= 0 ? shown : null);
  }

  // A hidden page costs nothing: the viewer's wait begins only once the page
  // is shown again (ticks missed meanwhile are lost, as on the PC when its
  // interrupt controller waits), and nothing is drawn.
  function whileHidden() {
    return new Promise((resolve) => {
      const shown = () => {
        if (document.hidden) return;
        document.removeEventListener("visibilitychange", shown);
        resolve();
      };
      document.addEventListener("visibilitychange", shown);
    });
  }

  // Display memory written through a window that has not moved since the
  // last frame gives no hint: once a second the pixels themselves are compared.
  function lookAgain() {
    if (viewer === null || frameRequested || document.hidden) return;
    const screen = viewer._folio_copy_screen();
    const pixels = viewer.HEAPU8.subarray(screen + SCREEN_PIXELS_OFFSET,
                                          screen + SCREEN_PIXELS_OFFSET + WIDTH * HEIGHT);
    for (let i = 0; i < pixels.length; i++) {
      if (pixels[i] !== drawnPixels[i]) {
        frameRequested = true;
        requestAnimationFrame(refresh);
        return;
      }
    }
  }

  function onPointer(event) {
    if (viewer === null) return;
    event.preventDefault();
    const [x, y] = PageLayout.screenPoint(stage, event.clientX, event.clientY);
    viewer._folio_move_mouse(x, y);
    if (event.type === "pointerdown") {
      canvas.setPointerCapture(event.pointerId);
      // The press's own default is prevented, focus with it: in a frame of
      // another page, the book takes the keyboard at a click.
      window.focus();
    }
    // Touch and pen down count as the left button, like the mouse's.
    const left = event.type === "pointerup" || event.type === "pointercancel"
      ? 0 : (event.buttons & 1);
    viewer._folio_set_buttons(left | (event.buttons & 2));
  }

  // A hotspot as a click at its centre: the mouse moved there, pressed and
  // released at once (the driver's latch keeps the press for the viewer's
  // next poll).
  function followHotspot(hotspot) {
    if (viewer === null) return;
    const [x1, y1, x2, y2] = hotspot.rect;
    viewer._folio_move_mouse(Math.floor((x1 + x2) / 2), Math.floor((y1 + y2) / 2));
    viewer._folio_set_buttons(1);
    viewer._folio_set_buttons(0);
    viewer.wakeViewer?.();
  }

  // Tab and Shift+Tab are always the page's (they move the focus), and Enter
  // and Space while one of its controls has it; every other key is the
  // viewer's.
  function isPageKey(event) {
    if (event.key === "Tab") return true;
    return (event.key === "Enter" || event.key === " ") &&
      ReaderAids.isPageControl(document.activeElement);
  }

  function onKey(event) {
    if (viewer === null || isPageKey(event)) return;
    const shift = event.shiftKey ? 1 : 0;
    const ctrl = event.ctrlKey ? 1 : 0;
    const alt = event.altKey ? 1 : 0;
    const extended = EXTENDED_KEYS.indexOf(event.key);
    let entered = 0;
    if (extended >= 0) {
      entered = viewer._folio_extended_key(extended, shift, ctrl, alt);
    } else if (event.key in CONTROL_CHARACTERS) {
      entered = viewer._folio_character_key(CONTROL_CHARACTERS[event.key], shift, ctrl, alt);
    } else if (event.key.length === 1 && event.key.charCodeAt(0) <= 0x7E) {
      entered = viewer._folio_character_key(event.key.charCodeAt(0), shift, ctrl, alt);
    } else {
      return;  // Shift, Ctrl, Alt alone and keys the PC lacks make nothing
    }
    event.preventDefault();
    if (entered) viewer.wakeViewer?.();
  }

  function showMessage(text, offerReopen) {
    canvas.style.display = "none";
    loading.hidden = true;
    readerAids?.showPage(null);
    messageText.textContent = text;
    reopen.hidden = !offerReopen;
    message.hidden = false;
    announcer.textContent = text;
  }

  function onViewerEnd(status, output) {
    viewer = null;
    window.folioPage.ended = { status, output };
    if (status === 0) {
      showMessage("The book is closed.", true);
    } else {
      // A start-up failure: the program's own message.
      showMessage(output.trim() || "The viewer stopped (status " + status + ").", true);
    }
  }

  // code: the viewer's compiled WebAssembly module, instantiated afresh for
  // every run.
  async function open(createViewer, code, book, bookTime) {
    message.hidden = true;
    announcer.textContent = "";
    canvas.style.display = "block";
    window.folioPage.ended = null;
    drawnHint = -1;
    drawBlack();
    const module = await createViewer({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code),
          (error) => showMessage("The page cannot open its book: " + error, false));
        return {};
      },
      onViewerWait,
      onViewerEnd,
      print: () => {},
      printErr: (text) => console.error(text),
    });
    module.FS.mkdir("/book");
    module.FS.writeFile("/book/data", book);
    module.FS.utime("/book/data", bookTime * 1000, bookTime * 1000);
    viewer = module;
    performance.mark("folio-viewer-ready");
    module.callMain([]);
  }

  async function start() {
    PageLayout.keepFitted(area, stage, canvas, (scale) => { window.folioPage.scale = scale; });
    PageLayout.offerFullScreen(document.getElementById("fullscreen"));
    for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel"]) {
      canvas.addEventListener(type, onPointer);
    }
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    addEventListener("keydown", onKey);
    setInterval(lookAgain, 1000);
    const parts = window.folioParts;
    readerAids = ReaderAids.create({
      pages: parts.pages,
      textElement: document.getElementById("page-text"),
      hotspotLayer: document.getElementById("hotspots"),
      follow: followHotspot,
    });
    const bookTime = parts.bookTime;
    // The viewer's code compiles while the book inflates.
    const compiled = inflate(bytesOf(parts.code)).then((bytes) => WebAssembly.compile(bytes));
    const [loader, book] = await Promise.all(
      [parts.loader, parts.book].map((base64) => inflate(bytesOf(base64))));
    const code = await compiled;
    performance.mark("folio-inflated");
    const createViewer = new Function(new TextDecoder().decode(loader) +
                                      "\nreturn createFolioViewer;")();
    reopen.addEventListener("click", () => open(createViewer, code, book, bookTime));
    await open(createViewer, code, book, bookTime);
  }

  start().catch((error) => showMessage("The page cannot open its book: " + error, false));
})();
