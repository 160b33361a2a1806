#pragma once
#include "ui/uBaseMenuForm.h"
#include "ui/uShadowForm.h"

#include <QPointer>

#include <functional>

class TDownloadList;
struct TDownloadEntry;

// The popup of the download button: the recent downloads, newest first, each with its state and
// a submenu of what can be done with it, and a row that opens the whole list (edge://downloads/).
// It closes after a command and on a press outside it and its submenu (a press on AButton, the
// button that opened it, is left to the button).
class TfrmDownloadsMenu : public TfrmBaseMenu {
  Q_OBJECT
public:
  static constexpr int MaxRows = 8;

  TfrmDownloadsMenu(QWidget *AParent, TDownloadList *AList, QWidget *AButton, std::function<void()> AShowAll);
  ~TfrmDownloadsMenu() override;

  // "a.zip · 45 %" and the like.
  static QString RowText(const TDownloadEntry &AEntry);

protected:
  void BuildMenu() override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  QPointer<TDownloadList> FList;
  QPointer<QWidget> FButton;
  std::function<void()> FShowAll;
};
