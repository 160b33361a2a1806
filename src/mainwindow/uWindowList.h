#pragma once
#include "mainwindow/uMainForm.h"

#include <QList>
#include <QPointer>
#include <QString>

class TProcessContext;

// The main windows of the process. Every window shares the process's stores; a new one comes up
// a little offset from the window it was asked from. A window is freed when it closes; the
// program ends with the last one, as the application does by itself.
class TWindowList {
public:
  // Becomes the context's window opener.
  explicit TWindowList(TProcessContext &AContext, TMainForm::TBrowserFactory ABrowserFactory = nullptr);
  // Frees the windows still there; before the context goes.
  ~TWindowList();
  TWindowList(const TWindowList &) = delete;
  TWindowList &operator=(const TWindowList &) = delete;

  // A new shown window with AStartURL (the start pages when empty).
  TMainForm *Open(const QString &AStartURL);
  void CloseAll();
  QList<TMainForm *> Windows() const;

private:
  TProcessContext &FContext;
  TMainForm::TBrowserFactory FBrowserFactory;
  QList<QPointer<TMainForm>> FWindows;
};
