#pragma once
#include <QFrame>

class QVBoxLayout;

// A small list window of saved passwords shown under a control: a frameless tool window (popup
// windows break without a window manager), closed and freed by a press outside it, by Escape or by
// its owner. Rows are added by the subclasses.
class TPasswordPopup : public QFrame {
  Q_OBJECT
public:
  explicit TPasswordPopup(QWidget *AOwner);
  ~TPasswordPopup() override;

  // Shows the window with its top-left corner at AGlobalPos, kept on AOwner's screen.
  void ShowAt(const QPoint &AGlobalPos);

protected:
  QVBoxLayout *Rows() const { return FRows; }
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;

private:
  QVBoxLayout *const FRows;
};
