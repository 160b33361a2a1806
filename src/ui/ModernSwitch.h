#pragma once
#include <QTimer>
#include <QWidget>

#include <functional>

// An on/off switch whose knob slides to its new side: every 15 ms it covers a fifth of the way
// that is left. A change while it slides turns it round from where the knob is.
class TModernSwitch : public QWidget {
  Q_OBJECT
public:
  explicit TModernSwitch(QWidget *AParent = nullptr);

  bool Checked() const { return FChecked; }
  // Nothing when unchanged; else the knob starts towards the new side and OnChange is raised.
  void SetChecked(bool AChecked);
  // 0.0 is the off side, 1.0 the on side.
  float AnimPos() const { return FAnimPos; }
  float TargetPos() const { return FTargetPos; }
  bool Animating() const { return FTimer.isActive(); }
  bool Hover() const { return FHover; }

  // One step of the slide, as the timer takes it.
  void AnimateStep();

  std::function<void()> OnChange;

  QSize sizeHint() const override { return {36, 18}; }

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
  bool FChecked = false;
  bool FHover = false;
  float FAnimPos = 0.0f;
  float FTargetPos = 0.0f;
  QTimer FTimer;
  bool FPressed = false;
};
