#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class QWidget;

enum TToastType { ttInfo, ttWarning, ttError };
enum TToastState { tsFadeIn, tsVisible, tsFadeOut };

// A short notification over the middle of the main window: a dark rounded box with white bold
// text that fades in, stays for its duration and fades out, then deletes itself and its window.
// Every 20 ms its alpha moves by 30, up to 230 and back to 0. Where windows are not composed
// the box stays opaque (a translucent window would come out black) and only the timing runs.
// The window is a tool window of the main window, so it keeps no program running; several
// toasts may show at once. Main thread.
class TToastHelper : public QObject {
  Q_OBJECT
public:
  static constexpr int TickInterval = 20;
  static constexpr int MaxAlpha = 230;
  static constexpr int MinWidth = 600;
  static constexpr int DefaultDuration = 1500;

  // Builds the hidden toast; AMainWindow may be none (then it is placed nowhere in particular).
  TToastHelper(QWidget *AMainWindow, const QString &AMsg, TToastType AToastType, int ADuration);
  ~TToastHelper() override;

  // A toast of the usual kind, shown at once.
  static TToastHelper *ShowToast(QWidget *AMainWindow, const QString &AMsg, TToastType AToastType = ttInfo,
                                 int ADuration = DefaultDuration);

  void Show();
  // One step of the fade, as the timer takes it.
  void Tick();

  TToastState State() const { return FState; }
  int Alpha() const { return FAlpha; }
  int Elapsed() const { return FElapsed; }
  QWidget *Form() const { return FForm; }
  QLabel *Label() const { return FLabel; }

private:
  void ApplyAlpha();

  QPointer<QWidget> FForm;
  QLabel *FLabel = nullptr;
  QTimer FTimer;
  TToastState FState = tsFadeIn;
  int FAlphaStep = 30;
  int FElapsed = 0;
  int FDuration = 0;
  int FAlpha = 0;
  bool FComposed = false; // decided when shown
};
