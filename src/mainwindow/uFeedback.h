#pragma once
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class TFormShadow;
class TWebBrowser;

// The feedback window: the maker's feedback page in a borderless, rounded window over the main
// window, with a drag strip in the title-bar colour and a close button. Esc closes it, wherever
// its focus is; so does the page, 1.2 s after it posts {"type": "feedbackSent"}. It frees itself
// when closed; the main window keeps a guarded pointer and closes it when it closes itself.
class TfrmFeedback : public QWidget {
  Q_OBJECT
public:
  static constexpr int ClientWidth = 656;
  static constexpr int ClientHeight = 571;
  static constexpr int CloseDelay = 1200;

  // ABrowser: the page's browser, in the bank's profile.
  TfrmFeedback(QWidget *AOwner, const QColor &ATitleBarColor, std::unique_ptr<TWebBrowser> ABrowser);
  ~TfrmFeedback() override;

  // Shows the window with its shadow; the browser starts and loads the feedback page.
  void ShowWithShadow();
  TWebBrowser *Browser() const { return FBrowser.get(); }
  bool CloseTimerActive() const { return tmrClose.isActive(); }
  int CloseTimerRemaining() const { return tmrClose.remainingTime(); }

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void moveEvent(QMoveEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void CreateClosePanel(const QColor &ATitleBarColor);
  void SetCloseHover(bool AHover);
  void BeginDrag(const QPointF &AGlobalPos);
  void DragTo(const QPointF &AGlobalPos);
  void MessageReceived(const QString &AJson);

  QWidget *pnlDrag = nullptr;
  QLabel *lblTitle = nullptr;
  QWidget *ClosePanel = nullptr;
  QLabel *CloseLbl = nullptr;
  QWidget *WVWindowParent1 = nullptr;
  QTimer tmrClose;
  QColor FTitleBarColor;
  TFormShadow *FFormShadow = nullptr;
  bool FDragging = false; // moved by hand: no window manager took the move
  QPoint FDragOffset;
  std::unique_ptr<TWebBrowser> FBrowser;
};
