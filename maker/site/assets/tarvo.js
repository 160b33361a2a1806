/* Shared helpers of the internal pages: the message bridge to the browser, toasts, the waiting
   overlay and the confirmation dialog. The browser calls showToast, showWaiting, hideWaiting and
   showConfirm by name, so they are global functions. */
(function () {
  "use strict";

  var TOAST_ICONS = { info: "i", success: "\u2713", warning: "!", error: "\u00d7" };
  var WAITING_DISMISS_AFTER_MS = 8000;

  // The browser provides chrome.webview; checked at each call because it may arrive late.
  function inApp() {
    return !!(window.chrome && window.chrome.webview && typeof window.chrome.webview.postMessage === "function");
  }

  // Sends a message to the browser; false when the page is open elsewhere.
  function postToApp(message) {
    if (!inApp()) return false;
    window.chrome.webview.postMessage(message);
    return true;
  }

  function toastHost() {
    var host = document.getElementById("toasts");
    if (!host) {
      host = document.createElement("div");
      host.id = "toasts";
      host.setAttribute("role", "status");
      host.setAttribute("aria-live", "polite");
      document.body.appendChild(host);
    }
    return host;
  }

  function showToast(message, type, durationSec) {
    var kind = TOAST_ICONS.hasOwnProperty(type) ? type : "info";
    var seconds = Number(durationSec) > 0 ? Number(durationSec) : 3;
    var toast = document.createElement("div");
    toast.className = "toast " + kind;
    var icon = document.createElement("span");
    icon.className = "toast-icon";
    icon.textContent = TOAST_ICONS[kind];
    var text = document.createElement("span");
    text.textContent = String(message);
    toast.appendChild(icon);
    toast.appendChild(text);
    toastHost().appendChild(toast);
    setTimeout(function () {
      toast.classList.add("leaving");
      setTimeout(function () { toast.remove(); }, 250);
    }, seconds * 1000);
  }

  var waiting = null;

  function showWaiting(text) {
    hideWaiting();
    waiting = document.createElement("div");
    waiting.className = "overlay";
    waiting.innerHTML =
      '<div class="dialog waiting" role="alertdialog" aria-busy="true">' +
      '<div class="spinner"></div><div class="waiting-text"></div>' +
      '<button type="button" class="dismiss hidden">Skrýt</button></div>';
    waiting.querySelector(".waiting-text").textContent = String(text || "Čekejte prosím...");
    var dismiss = waiting.querySelector(".dismiss");
    dismiss.addEventListener("click", hideWaiting);
    // Some work never reports its end; the user may then put the overlay away.
    var shown = waiting;
    setTimeout(function () { if (waiting === shown) dismiss.classList.remove("hidden"); }, WAITING_DISMISS_AFTER_MS);
    document.body.appendChild(waiting);
  }

  function hideWaiting() {
    if (waiting) waiting.remove();
    waiting = null;
  }

  // Resolves to true when the user agrees.
  function showConfirm(question, okText, cancelText) {
    return new Promise(function (resolve) {
      var overlay = document.createElement("div");
      overlay.className = "overlay";
      overlay.innerHTML =
        '<div class="dialog" role="dialog" aria-modal="true"><p class="message"></p>' +
        '<div class="buttons"><button type="button" class="cancel"></button>' +
        '<button type="button" class="primary ok"></button></div></div>';
      overlay.querySelector(".message").textContent = String(question);
      var ok = overlay.querySelector(".ok");
      var cancel = overlay.querySelector(".cancel");
      ok.textContent = okText || "Ano";
      cancel.textContent = cancelText || "Ne";
      function close(result) {
        document.removeEventListener("keydown", onKey, true);
        overlay.remove();
        resolve(result);
      }
      function onKey(event) {
        if (event.key === "Escape") { event.preventDefault(); close(false); }
      }
      ok.addEventListener("click", function () { close(true); });
      cancel.addEventListener("click", function () { close(false); });
      document.addEventListener("keydown", onKey, true);
      document.body.appendChild(overlay);
      ok.focus();
    });
  }

  window.Tarvo = { inApp: inApp, postToApp: postToApp };
  window.showToast = showToast;
  window.showWaiting = showWaiting;
  window.hideWaiting = hideWaiting;
  window.showConfirm = showConfirm;
})();
