#pragma once
#include <QString>
#include <QWidget>

// One page of the main window's page area: holds the tab's browser frame, filling it. Its caption
// is the page title ("Nová karta" while there is none); its tag is 1 while a tab created blank has
// not been shown yet.
class TTabSheet : public QWidget {
  Q_OBJECT
public:
  explicit TTabSheet(QWidget *AParent = nullptr);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString &ACaption) { FCaption = ACaption; }
  int Tag() const { return FTag; }
  void SetTag(int ATag) { FTag = ATag; }

  // Places a control on the page, filling it.
  void AddFilling(QWidget *AControl);

private:
  QString FCaption;
  int FTag = 0;
};
