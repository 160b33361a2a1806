#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QWidget;

enum TToastType { ttInfo, ttWarning, ttError };

// A short notification that fades in over the middle of a window, stays for its duration and
// fades out; the helper then frees itself and its window. Without a compositing manager the
// window cannot be translucent, so it appears and goes at once. Main thread only.
class TToastHelper : public QObject {
  Q_OBJECT
public:
  enum TToastState { tsFadeIn, tsVisible, tsFadeOut };

  // AMainWindow: the window to centre over; none: the active window, else the screen's middle.
  TToastHelper(const QString &AMsg, TToastType AToastType, int ADurationMs, QWidget *AMainWindow = nullptr);
  ~TToastHelper() override;

  void Show();
  // The toast window while it exists.
  QWidget *Form() const { return FForm; }
  TToastState State() const { return FState; }

  // Creates a toast and shows it; it frees itself when done.
  static TToastHelper *ShowToast(const QString &AMsg, TToastType AToastType = ttInfo, int ADurationMs = 1500,
                                 QWidget *AMainWindow = nullptr);

private:
  void Tick();

  QPointer<QWidget> FForm;
  QLabel *FLabel = nullptr;
  QTimer FTimer;
  TToastState FState = tsFadeIn;
  int FAlpha = 0;
  int FAlphaStep = 30;
  int FElapsed = 0;
  int FDuration = 0;
  bool FFade = true;
};
