// Runs before the first paint: apply the stored theme so the splash is already
// dark in dark mode.
(function () {
  try {
    var dark = localStorage.getItem("brevora-theme") === "dark";
    var root = document.documentElement;
    if (dark) root.classList.add("dark");
    root.style.colorScheme = dark ? "dark" : "light";
    root.style.backgroundColor = "#ffffff";
    var meta = document.querySelector('meta[name="theme-color"]');
    if (meta) meta.setAttribute("content", "#ffffff");
  } catch (e) {
    // Storage unavailable: keep the light defaults.
  }
})();
