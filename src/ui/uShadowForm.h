#pragma once
#include <QWidget>

// The soft shadow behind a popup (menus, the progress window): a black window at 60 of 255
// opacity, one pixel beyond its form at the left and top and a few at the right and bottom,
// lying directly below it. It never takes the focus and lets the mouse through. A translucent
// window needs a compositing manager, so shadows are made only where one runs (ShowNewBehind);
// without one a popup goes without.
class TFormShadow : public QWidget {
  Q_OBJECT
public:
  static constexpr int Alpha = 60;

  explicit TFormShadow(QWidget *AParent = nullptr);

  // A new shadow shown behind AParentForm, or none where windows are not composed. The caller
  // owns it; it is parented to AParentForm's own parent, so it lives no longer than that.
  static TFormShadow *ShowNewBehind(QWidget *AParentForm, int AOffsetX, int AOffsetY);

  // Nothing without a form. Takes its place behind AParentForm, clipped to a rounded rectangle,
  // and shows itself below it without taking the activation.
  void ShowBehind(QWidget *AParentForm, int AOffsetX, int AOffsetY);
  // The same place and size, for forms that move or change size.
  void UpdatePosition(QWidget *AParentForm, int AOffsetX, int AOffsetY);

protected:
  void paintEvent(QPaintEvent *AEvent) override;
};
