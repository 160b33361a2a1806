#pragma once
#include <QTimer>
#include <QWidget>

// A spinning activity indicator: a ring of dots, one of them dark, that turns while it animates.
class TActivityIndicator : public QWidget {
  Q_OBJECT
public:
  static constexpr int Dots = 8;

  explicit TActivityIndicator(QWidget *AParent = nullptr);

  bool Animate() const { return FTimer.isActive(); }
  void SetAnimate(bool AValue);
  // The dot that is darkest now, 0 .. Dots - 1.
  int Frame() const { return FFrame; }

  QSize sizeHint() const override { return {32, 32}; }

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  void Step();

  QTimer FTimer;
  int FFrame = 0;
};
