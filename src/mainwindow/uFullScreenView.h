#pragma once
#include <QPointer>
#include <QWidget>

#include <memory>

class TWebBrowser;

// A page alone on a whole monitor: the active tab's address loaded anew in a browser of the same
// profile (same cookies and logins), on the monitor the main window is on. Esc or F11 closes it
// and gives the activation back to the main window. It has no parent, so that it covers the
// screen like any window of its own; the main window keeps a guarded pointer and closes and frees
// it before its own tabs, so it neither outlives the profile nor keeps the program running.
class TfrmFullScreenView : public QWidget {
  Q_OBJECT
public:
  // AMainWindow: where it is placed and whom the activation goes back to.
  TfrmFullScreenView(QWidget *AMainWindow, std::unique_ptr<TWebBrowser> ABrowser);
  ~TfrmFullScreenView() override;

  // The address shown once the window is up.
  void LoadURL(const QString &AURL) { FURL = AURL; }
  // Covers the main window's monitor and starts the browser.
  void ShowView();
  TWebBrowser *Browser() const { return FBrowser.get(); }

protected:
  void resizeEvent(QResizeEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void ApplyZoom();

  QWidget *WVWindowParent1 = nullptr;
  QPointer<QWidget> FMainWindow;
  QString FURL;
  bool FBoundsApplied = false;
  std::unique_ptr<TWebBrowser> FBrowser;
};
