/* News page: the browser tells it the running version, so the releases after it stand out. */
(function () {
  "use strict";

  // Dotted versions by their first four numeric parts; missing or non-numeric parts count as 0.
  function compareVersions(a, b) {
    var x = String(a).split("."), y = String(b).split(".");
    for (var i = 0; i < 4; i++) {
      var p = parseInt(x[i], 10) || 0, q = parseInt(y[i], 10) || 0;
      if (p !== q) return p < q ? -1 : 1;
    }
    return 0;
  }

  window.setAppVersion = function (version) {
    document.getElementById("appVersion").textContent = String(version);
    document.getElementById("yourVersion").classList.remove("hidden");
    document.querySelectorAll(".release").forEach(function (release) {
      var order = compareVersions(release.dataset.version, version);
      var badge = release.querySelector(".release-badge");
      badge.classList.toggle("hidden", order < 0);
      badge.classList.toggle("ok", order > 0);
      badge.textContent = order > 0 ? "Novinka" : "Vaše verze";
    });
  };
})();
