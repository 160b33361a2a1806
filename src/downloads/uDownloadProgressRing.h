#pragma once
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class TDownloadList;

// The download button's progress while downloads run: a ring around the glyph that fills with the
// received share of all running downloads (a turning arc while a size is unknown), and the
// button's tooltip with the bytes and the speed of each. It lies over the button, lets every
// mouse event through, and goes with the button.
class TDownloadProgressRing : public QWidget {
  Q_OBJECT
public:
  TDownloadProgressRing(QAbstractButton *AButton, TDownloadList *AList);

  // The share of the bytes received, 0..1; -1 while a size is unknown; nothing runs: hidden.
  double Fraction() const { return FFraction; }
  // The button's hint followed by a line per running download.
  static QString ToolTipText(const QString &AHint, const TDownloadList &AList);

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void Update();

  QPointer<QAbstractButton> FButton;
  QPointer<TDownloadList> FList;
  QString FHint;
  double FFraction = 0;
  int FSpin = 0; // start angle of the turning arc, in sixteenths of a degree
  QTimer FSpinTimer; // runs while the arc turns
};
