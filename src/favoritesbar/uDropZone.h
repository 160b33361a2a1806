#pragma once
#include <QWidget>

// The thin marker of a gap between two buttons of the favorites bar. It carries the gap's index in
// the bar area's list (folders counted) and shows in the highlight colour while a dragged button
// is over it.
class TDropZone : public QWidget {
  Q_OBJECT
public:
  static constexpr int ZoneWidth = 4;

  TDropZone(QWidget *AParent, int AGapIndex);

  int GapIndex() const { return FGapIndex; }
  bool Highlighted() const { return FHighlighted; }
  void SetHighlighted(bool AValue);

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  int FGapIndex;
  bool FHighlighted = false;
};
