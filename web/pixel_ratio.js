// Linked into the game (--js-library): the pixels the game draws per CSS pixel, which SDL sizes
// the canvas by. A phone's full density (2.5 or 3) costs software WebGL and the browser's
// compositing more than a moving scene shows, so the page caps it (Module.maxPixelRatio).
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function() {
    var full = (typeof devicePixelRatio === 'number' && devicePixelRatio) || 1.0;
    return Math.min(full, Module['maxPixelRatio'] || full);
  },
});
