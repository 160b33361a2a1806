#pragma once
#include "fake/uFakeWebBrowser.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"

#include <QList>

#include <functional>
#include <memory>

// A main window over scripted browsers, as the window tests open it: its
// process context, the window, and every browser the window asked for, in
// order. For the GUI tests, which link the window; the window goes before its
// context.
struct TFakeBrowserWindow {
  std::unique_ptr<TProcessContext> Context;
  std::unique_ptr<TMainForm> Form;
  QList<TFakeWebBrowser *> Browsers;

  TFakeBrowserWindow() = default;
  TFakeBrowserWindow(const TFakeBrowserWindow &) = delete;
  TFakeBrowserWindow &operator=(const TFakeBrowserWindow &) = delete;
  ~TFakeBrowserWindow() { Close(); }

  // Opens the context (ABeforeWindow sees it first) and shows the window.
  void
  Open(const std::function<void(TProcessContext &)> &ABeforeWindow = nullptr) {
    Context = std::make_unique<TProcessContext>(nullptr);
    Context->Open();
    if (ABeforeWindow)
      ABeforeWindow(*Context);
    Form = std::make_unique<TMainForm>(*Context, [this]() {
      auto browser = std::make_unique<TFakeWebBrowser>();
      Browsers << browser.get();
      return browser;
    });
    Form->show();
  }

  void Close() {
    Form.reset();
    Context.reset();
    Browsers.clear();
  }
};
