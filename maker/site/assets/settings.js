/* Settings page. The browser fills the controls after loading (the functions below and direct
   assignments to the inputs), and receives the page's requests as web messages. */
(function () {
  "use strict";

  var $ = function (id) { return document.getElementById(id); };
  var SECTIONS = Array.prototype.map.call(document.querySelectorAll(".section"), function (s) { return s.id; });
  var PUZZLE_ICON = '<svg viewBox="0 0 24 24"><path d="M10 4.5a2 2 0 0 1 4 0V6h4v4h-1.5a2 2 0 0 0 0 4H18v4h-4v-1.5a2 2 0 0 0-4 0V18H6v-4h1.5a2 2 0 0 0 0-4H6V6h4z"/></svg>';
  var NOT_IN_APP = "Tuto akci lze provést jen v aplikaci Tarvo.";

  function post(message) {
    if (Tarvo.postToApp(message)) return true;
    showToast(NOT_IN_APP, "warning", 4);
    return false;
  }

  /* Sections */

  function selectSection(name) {
    var section = SECTIONS.indexOf(String(name)) >= 0 ? String(name) : SECTIONS[0];
    SECTIONS.forEach(function (id) { $(id).classList.toggle("active", id === section); });
    document.querySelectorAll("#nav a").forEach(function (link) {
      link.classList.toggle("active", link.dataset.section === section);
    });
    $("sectionTitle").textContent = $(section).dataset.title;
    window.scrollTo(0, 0);
  }

  document.querySelectorAll("#nav a").forEach(function (link) {
    link.addEventListener("click", function (event) {
      // The address stays as it is: the browser recognises this page by it.
      event.preventDefault();
      selectSection(link.dataset.section);
    });
  });

  /* Saving */

  var dirty = false;

  function enableSaveButton() {
    dirty = true;
    $("btnSave").disabled = false;
    $("unsaved").classList.remove("hidden");
  }

  function markSaved() {
    dirty = false;
    $("btnSave").disabled = true;
    $("unsaved").classList.add("hidden");
  }

  function checkedValue(name) {
    var input = document.querySelector('input[name="' + name + '"]:checked');
    return input ? input.value : "";
  }

  function settingsMessage() {
    var searcher = document.querySelector('input[name="gen_searcher"]:checked');
    return {
      type: "settings",
      pdf_action: checkedValue("pdf_action"),
      startupUrls: startupList.get(),
      gen_searcher: searcher ? searcher.value : "",
      gen_searcher_url: searcher ? searcher.dataset.url : "",
      gen_menuSize: checkedValue("gen_menuSize"),
      win_grouping: $("winGrouping").checked,
      kn_icons: $("knIcons").checked,
      sec_savePassword: $("savePassword").checked,
      sec_autoFillPassword: $("autoFillPassword").checked,
      domain_tld: $("domainTLD").value.trim(),
      mixed_content: $("mixedContent").checked,
      log_aplikace: $("logApp").checked,
      gen_formName: checkedValue("gen_formName"),
      istp_protocol_name: $("protocolName").value.trim(),
      istp_protocol_ext: $("protocolExt").value.trim(),
      istp_zaznamnik_name: $("zaznamnikName").value.trim(),
      istp_zaznamnik_ext: $("zaznamnikExt").value.trim(),
      ignoreUrls: ignoreList.get()
    };
  }

  function save() {
    if (!dirty) return;
    if (post(settingsMessage())) markSaved();
  }

  $("btnSave").addEventListener("click", save);
  // Changes made by the user; the browser's own filling sets values without events.
  $("settingsForm").addEventListener("input", enableSaveButton);
  $("settingsForm").addEventListener("change", enableSaveButton);
  document.addEventListener("keydown", function (event) {
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
      event.preventDefault();
      save();
    }
  });

  /* Address lists */

  function UrlList(list, input, addButton, ordered, duplicateMessage) {
    var items = [];

    function render() {
      list.textContent = "";
      items.forEach(function (url, index) {
        var row = document.createElement("div");
        row.className = "url-item";
        if (ordered) {
          var order = document.createElement("span");
          order.className = "order";
          order.textContent = String(index + 1);
          row.appendChild(order);
        }
        var text = document.createElement("span");
        text.className = "url";
        text.textContent = url;
        text.title = url;
        row.appendChild(text);
        if (ordered && index > 0) row.appendChild(iconButton("\u2191", "Posunout výš", function () {
          items.splice(index - 1, 0, items.splice(index, 1)[0]);
          changed();
        }));
        row.appendChild(iconButton("\u2715", "Odebrat", function () {
          items.splice(index, 1);
          changed();
        }));
        list.appendChild(row);
      });
    }

    function changed() {
      render();
      enableSaveButton();
    }

    function add() {
      var value = input.value.trim();
      if (!value) { input.focus(); return; }
      if (/\s/.test(value)) { showToast("Adresa nesmí obsahovat mezery.", "warning", 3); return; }
      var lower = value.toLowerCase();
      if (items.some(function (item) { return item.toLowerCase() === lower; })) {
        showToast(duplicateMessage, "warning", 3);
        return;
      }
      items.push(value);
      input.value = "";
      changed();
    }

    addButton.addEventListener("click", add);
    input.addEventListener("keydown", function (event) {
      if (event.key === "Enter") { event.preventDefault(); add(); }
    });
    // Typing a new entry is not yet a change of the settings.
    ["input", "change"].forEach(function (type) {
      input.addEventListener(type, function (event) { event.stopPropagation(); });
    });

    this.set = function (values) {
      items = Array.isArray(values) ? values.map(String) : [];
      render();
    };
    this.get = function () { return items.slice(); };
  }

  function iconButton(glyph, title, onClick) {
    var button = document.createElement("button");
    button.type = "button";
    button.className = "icon";
    button.textContent = glyph;
    button.title = title;
    button.setAttribute("aria-label", title);
    button.addEventListener("click", onClick);
    return button;
  }

  var startupList = new UrlList($("startupList"), $("startupInput"), $("startupAdd"), true,
    "Tato stránka už v seznamu je.");
  var ignoreList = new UrlList($("ignoreList"), $("ignoreInput"), $("ignoreAdd"), false,
    "Tento text už v seznamu je.");

  /* Plugins */

  function pluginCard(displayName, name, author, version, description) {
    var card = document.createElement("div");
    card.className = "plugin";
    card.dataset.pluginName = name;
    var icon = document.createElement("div");
    icon.className = "plugin-icon";
    icon.innerHTML = PUZZLE_ICON;
    var body = document.createElement("div");
    body.className = "plugin-body";
    var title = document.createElement("h3");
    title.textContent = displayName || name;
    var meta = document.createElement("div");
    meta.className = "meta";
    meta.textContent = ["Verze " + (version || "–"), author].filter(Boolean).join(" · ");
    var text = document.createElement("p");
    text.className = "description";
    text.textContent = description;
    body.appendChild(title);
    body.appendChild(meta);
    if (description) body.appendChild(text);
    var actions = document.createElement("div");
    actions.className = "plugin-actions";
    card.appendChild(icon);
    card.appendChild(body);
    card.appendChild(actions);
    return card;
  }

  function actionButton(label, className, onClick) {
    var button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    if (className) button.className = className;
    button.addEventListener("click", function () { onClick(button); });
    return button;
  }

  function addExtension2(name, displayName, author, version, description, hasSetupForm) {
    var card = pluginCard(displayName, name, author, version, description);
    var actions = card.querySelector(".plugin-actions");
    if (hasSetupForm) actions.appendChild(actionButton("Nastavení", "", function () {
      post({ type: "pluginSetup", pluginName: name });
    }));
    actions.appendChild(actionButton("Odinstalovat", "danger", function () {
      showConfirm("Opravdu chcete odinstalovat plugin \u201e" + (displayName || name) + "\u201c?", "Odinstalovat", "Zrušit")
        .then(function (agreed) { if (agreed) post({ type: "pluginUninstall", pluginName: name }); });
    }));
    $("installedPlugins").appendChild(card);
  }

  function addAvailablePlugin(name, displayName, author, version, description, isInstalled) {
    var card = pluginCard(displayName, name, author, version, description);
    var badge = document.createElement("span");
    badge.className = isInstalled ? "badge warning" : "badge ok";
    badge.textContent = isInstalled ? "Aktualizace" : "Nový";
    card.querySelector("h3").appendChild(document.createTextNode(" "));
    card.querySelector("h3").appendChild(badge);
    card.querySelector(".plugin-actions").appendChild(actionButton(isInstalled ? "Aktualizovat" : "Instalovat", "primary",
      function (button) {
        if (!post({ type: "pluginInstall", pluginName: name })) return;
        // The browser refreshes both lists when the installation succeeds.
        button.disabled = true;
        setTimeout(function () { button.disabled = false; }, 5000);
      }));
    $("availablePlugins").appendChild(card);
    $("pluginNews").classList.remove("hidden");
  }

  function clearInstalledPlugins() { $("installedPlugins").textContent = ""; }

  function clearAvailablePlugins() {
    $("availablePlugins").textContent = "";
    $("pluginNews").classList.add("hidden");
  }

  /* Buttons that only ask the browser */

  $("pdfSettings").addEventListener("click", function () { post({ type: "pdf-action", value: "settings" }); });
  $("tryFindApp").addEventListener("click", function () { post({ type: "tryfindapp" }); });
  $("clearCache").addEventListener("click", function () { post({ type: "clearCache" }); });
  $("clearCookies").addEventListener("click", function () {
    showConfirm("Vymazat všechny cookies? Budete odhlášeni ze všech webů včetně ISTP.", "Vymazat", "Zrušit")
      .then(function (agreed) { if (agreed) post({ type: "clearCookies" }); });
  });
  $("clearAllData").addEventListener("click", function () {
    showConfirm("Vymazat všechna data prohlížení? Budete odhlášeni ze všech webů.", "Vymazat vše", "Zrušit")
      .then(function (agreed) { if (agreed) post({ type: "clearAllData" }); });
  });

  /* Functions the browser calls */

  function setSwitch(id) { return function (on) { $(id).checked = on === true || String(on) === "true"; }; }

  function showNewVersion(available) {
    var on = available === true;
    $("newVersion").classList.toggle("hidden", !on);
    $("currentVersion").classList.toggle("hidden", on);
    $("navNewVersion").classList.toggle("hidden", !on);
  }

  Object.assign(window, {
    selectSection: selectSection,
    enableSaveButton: enableSaveButton,
    setStartupUrls: function (urls) { startupList.set(urls); },
    setIgnoreUrls: function (urls) { ignoreList.set(urls); },
    setWindowGroupingSwitch: setSwitch("winGrouping"),
    setKnIconsSwitch: setSwitch("knIcons"),
    setSavePasswordSwitch: setSwitch("savePassword"),
    setAutoFillPasswordSwitch: setSwitch("autoFillPassword"),
    setLogAppSwitch: setSwitch("logApp"),
    // -1: mixed content allowed, 0: blocked.
    setMixedContentSwitch: function (value) { $("mixedContent").checked = Number(value) !== 0; },
    showIsNewVerAvailable: showNewVersion,
    showIsPreviewVersion: function (on) { $("badgePreview").classList.toggle("hidden", on !== true); },
    showIsDebugVersion: function (on) { $("badgeDebug").classList.toggle("hidden", on !== true); },
    setAppVersion: function (version) { $("appVersion").textContent = String(version); },
    setChromiumVersion: function (version) { $("chromiumVersion").textContent = String(version); },
    setDownloadVersion: function (version) { $("downloadVersion").textContent = String(version); },
    addExtension2: addExtension2,
    addAvailablePlugin: addAvailablePlugin,
    clearInstalledPlugins: clearInstalledPlugins,
    clearAvailablePlugins: clearAvailablePlugins
  });

  selectSection(location.hash.replace(/^#/, "") || SECTIONS[0]);
})();
