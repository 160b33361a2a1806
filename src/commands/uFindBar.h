#pragma once
#include "browser/uBrowserFrame.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class TGlyphButton;

// Find in page for the active tab, since the engine shows no find UI here: a strip above the page
// with the text (edtFindText), the engine's count as "n z m" (lblFindCount) and buttons for the
// previous and next match and for closing. Matches are highlighted while the text is typed;
// Enter and Shift+Enter go to the next and previous match, Esc closes the bar and clears the
// highlight. The bar follows one tab at a time; another tab closes it on the old one first.
// Main thread.
class TFindBar : public QWidget {
  Q_OBJECT
public:
  explicit TFindBar(QWidget *AParent = nullptr);
  ~TFindBar() override;

  // The tab the bar searches in (none: the bar closes).
  void Attach(TBrowserFrame *AFrame);
  TBrowserFrame *Frame() const { return FFrame; }

  // Shows the bar with the page's selection as text (the last text when nothing is selected),
  // selected and focused, and highlights the matches.
  void Open();
  // The next or previous match; with no text yet, the same as Open.
  void FindNext();
  void FindPrevious();
  // Hides the bar and clears the page's highlight.
  void CloseBar();

  // The count as the bar shows it: AActiveMatch (from 1) of AMatches.
  static QString CountText(int AMatches, int AActiveMatch);

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void Step(bool AForward);
  void TextEdited(const QString &AText);
  void ShowCount(int AMatches, int AActiveMatch);
  void Detach();

  QPointer<TBrowserFrame> FFrame;
  QLineEdit *edtFindText = nullptr;
  QLabel *lblFindCount = nullptr;
  TGlyphButton *btnFindPrev = nullptr;
  TGlyphButton *btnFindNext = nullptr;
  TGlyphButton *btnFindClose = nullptr;
};
