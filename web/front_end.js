// The page's side of the viewer: it inflates the viewer and the book held in
// the page, runs the viewer, shows its screen on the canvas and feeds it the
// pointer and the keys. The viewer reaches nothing else.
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

  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const image = context.createImageData(WIDTH, HEIGHT);
  const imagePixels = new Uint32Array(image.data.buffer);
  const palette = new Uint32Array(256);
  const message = document.getElementById("message");
  const messageText = document.getElementById("message-text");
  const reopen = document.getElementById("reopen");

  // The running viewer's module; null between runs.
  let viewer = null;
  let drawnHint = -1;
  const drawnPixels = new Uint8Array(WIDTH * HEIGHT);
  let scale = 1;

  // For tests and figures: when the first page reached the canvas (ms since
  // navigation), frames drawn, how the last run ended, and the mouse
  // driver's answers to the viewer's polls so far (one a tick; null
  // between runs).
  window.folioPage = {
    firstFrameMs: null, ended: null, frames: 0,
    get mousePolls() { return viewer === null ? null : viewer._folio_mouse_polls(); },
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

  function fitCanvas() {
    scale = Math.max(1, Math.floor(Math.min(innerWidth / WIDTH, innerHeight / HEIGHT)));
    canvas.style.width = WIDTH * scale + "px";
    canvas.style.height = HEIGHT * scale + "px";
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
    }
  }

  // The viewer is about to wait: the screen may have changed since it last
  // did. Drawn at the browser's next refresh, only when it may have.
  let frameRequested = false;
  function onViewerWait() {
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
  }

  // Display memory written through a window that has not moved since the
  // last frame gives no hint: once a second the pixels themselves are compared.
  function lookAgain() {
    if (viewer === null || frameRequested) return;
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

  function pointerAt(event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) / scale);
    const y = Math.floor((event.clientY - box.top) / scale);
    return [Math.min(Math.max(x, 0), WIDTH - 1), Math.min(Math.max(y, 0), HEIGHT - 1)];
  }

  function onPointer(event) {
    if (viewer === null) return;
    event.preventDefault();
    const [x, y] = pointerAt(event);
    viewer._folio_move_mouse(x, y);
    if (event.type === "pointerdown") canvas.setPointerCapture(event.pointerId);
    // Touch and pen down count as the left button, like the mouse's.
    const left = event.type === "pointerup" || event.type === "pointercancel"
      ? 0 : (event.buttons & 1);
    viewer._folio_set_buttons(left | (event.buttons & 2));
  }

  function onKey(event) {
    if (viewer === null) return;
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
    messageText.textContent = text;
    reopen.hidden = !offerReopen;
    message.style.display = "block";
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

  async function open(createViewer, code, book, bookTime) {
    message.style.display = "none";
    canvas.style.display = "block";
    window.folioPage.ended = null;
    drawnHint = -1;
    drawBlack();
    const module = await createViewer({
      wasmBinary: code,
      onViewerWait,
      onViewerEnd,
      print: () => {},
      printErr: (text) => console.error(text),
    });
    module.FS.mkdir("/book");
    module.FS.writeFile("/book/data", book);
    module.FS.utime("/book/data", bookTime * 1000, bookTime * 1000);
    viewer = module;
    module.callMain([]);
  }

  async function start() {
    fitCanvas();
    addEventListener("resize", fitCanvas);
    for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel"]) {
      canvas.addEventListener(type, onPointer);
    }
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    addEventListener("keydown", onKey);
    setInterval(lookAgain, 1000);
    const parts = window.folioParts;
    const bookTime = parts.bookTime;
    const [loader, code, book] = await Promise.all(
      [parts.loader, parts.code, parts.book].map((base64) => inflate(bytesOf(base64))));
    const createViewer = new Function(new TextDecoder().decode(loader) +
                                      "\nreturn createFolioViewer;")();
    reopen.addEventListener("click", () => open(createViewer, code, book, bookTime));
    await open(createViewer, code, book, bookTime);
  }

  start().catch((error) => showMessage("The page cannot open its book: " + error, false));
})();
