// Where the viewer's 640 x 480 screen goes on the reader's screen: whole,
// centred on black, inside the safe area, at the largest whole scale where
// one or more fits (square pixels, crisp), else at the largest fractional
// scale that fits (smoothed: sampling would drop rows of text). The stage
// holds the canvas and the hotspots' elements; everything in it is placed in
// screen pixels through one scale.
"use strict";
const PageLayout = (() => {
  const WIDTH = 640;
  const HEIGHT = 480;

  // The scale and place of the screen in an area of width x height CSS
  // pixels at devicePixelRatio ratio; left and top on the device's pixels.
  function fit(width, height, ratio) {
    const largest = Math.min(width / WIDTH, height / HEIGHT);
    const whole = Math.floor(largest);
    const scale = whole >= 1 ? whole : largest;
    const onDevicePixel = (v) => Math.round(v * ratio) / ratio;
    return {
      scale,
      smooth: scale < 1,
      left: onDevicePixel((width - WIDTH * scale) / 2),
      top: onDevicePixel((height - HEIGHT * scale) / 2),
    };
  }

  // The area inside the element's padding (the safe-area insets).
  function contentBox(element) {
    const style = getComputedStyle(element);
    const px = (name) => parseFloat(style.getPropertyValue(name)) || 0;
    return {
      left: px("padding-left"),
      top: px("padding-top"),
      width: element.clientWidth - px("padding-left") - px("padding-right"),
      height: element.clientHeight - px("padding-top") - px("padding-bottom"),
    };
  }

  // Keeps the stage fitted to the area element, through resizes, rotations
  // and full screen; onFit(scale) after each change.
  function keepFitted(area, stage, canvas, onFit) {
    const apply = () => {
      const box = contentBox(area);
      const place = fit(box.width, box.height, devicePixelRatio || 1);
      stage.style.left = box.left + place.left + "px";
      stage.style.top = box.top + place.top + "px";
      stage.style.width = WIDTH * place.scale + "px";
      stage.style.height = HEIGHT * place.scale + "px";
      canvas.classList.toggle("smooth", place.smooth);
      stage.style.visibility = "visible";
      onFit(place.scale);
    };
    new ResizeObserver(apply).observe(area);
    addEventListener("resize", apply);
    apply();
  }

  // A screen pixel for a point of the page (client coordinates), clamped to
  // the screen.
  function screenPoint(stage, clientX, clientY) {
    const box = stage.getBoundingClientRect();
    const x = Math.floor((clientX - box.left) * WIDTH / box.width);
    const y = Math.floor((clientY - box.top) * HEIGHT / box.height);
    return [Math.min(Math.max(x, 0), WIDTH - 1), Math.min(Math.max(y, 0), HEIGHT - 1)];
  }

  // The full-screen button: shown only where the page may go full screen.
  function offerFullScreen(button) {
    const root = document.documentElement;
    const enter = root.requestFullscreen || root.webkitRequestFullscreen;
    const leave = document.exitFullscreen || document.webkitExitFullscreen;
    const enabled = document.fullscreenEnabled || document.webkitFullscreenEnabled;
    if (!enter || !enabled) return;
    const current = () => document.fullscreenElement || document.webkitFullscreenElement;
    const label = () => {
      button.setAttribute("aria-label", current() ? "Leave full screen" : "Full screen");
    };
    button.addEventListener("click", () => {
      const done = current() ? leave.call(document) : enter.call(root);
      done?.catch?.(() => { /* refused: the page stays as it is */ });
    });
    document.addEventListener("fullscreenchange", label);
    document.addEventListener("webkitfullscreenchange", label);
    label();
    button.hidden = false;
  }

  return { fit, keepFitted, screenPoint, offerFullScreen };
})();
