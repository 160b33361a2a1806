#pragma once
#include <QColor>
#include <QWidget>

#include <functional>

// A flat button with rounded corners that takes a hover colour under the mouse: the zoom buttons
// of the main menu, the buttons of the bookmark dialogs. It may hold child controls. The colour
// setters only store; the normal colour shows from the next time the mouse leaves, so a design
// sets the current colour (SetColor) to the same value.
class TRoundedPanel : public QWidget {
  Q_OBJECT
public:
  explicit TRoundedPanel(QWidget *AParent = nullptr);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString &ACaption);
  // Negative: half the smaller side, a pill.
  int CornerRadius() const { return FCornerRadius; }
  void SetCornerRadius(int ARadius);
  QColor NormalColor() const { return FNormalColor; }
  void SetNormalColor(const QColor &AColor) { FNormalColor = AColor; }
  QColor HoverColor() const { return FHoverColor; }
  void SetHoverColor(const QColor &AColor) { FHoverColor = AColor; }
  // A one-pixel frame in the border colour (none while invalid), its hover colour under the mouse.
  void SetBorderColors(const QColor &ANormal, const QColor &AHover);
  QColor DisabledColor() const { return FDisabledColor; }
  void SetDisabledColor(const QColor &AColor) { FDisabledColor = AColor; }
  // What is painted now while enabled.
  QColor Color() const { return FColor; }
  void SetColor(const QColor &AColor);

  // A press and release of the left button inside.
  std::function<void()> OnClick;

  QSize sizeHint() const override { return {100, 40}; }

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void changeEvent(QEvent *AEvent) override;

private:
  void UpdateShape();

  QString FCaption;
  int FCornerRadius = 8;
  QColor FNormalColor = Qt::white;
  QColor FHoverColor;
  QColor FDisabledColor;
  QColor FColor;
  QColor FBorderColor;
  QColor FHoverBorderColor;
  bool FPressed = false;
};
