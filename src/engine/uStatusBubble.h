#pragma once
#include <QLabel>

// The small bubble at the bottom-left of a page with the address of the link under the mouse (or
// the host a page is loading from), as browsers show it. A child of the page's view, kept at its
// bottom-left corner; an empty text hides it. It never takes the mouse, so the link stays hovered.
class TStatusBubble : public QLabel {
  Q_OBJECT
public:
  explicit TStatusBubble(QWidget *AView);

  // Shown with AText, cut in the middle to fit the view; hidden for an empty text.
  void ShowText(const QString &AText);

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void Place();

  QString FText;
};
