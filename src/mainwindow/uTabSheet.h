#pragma once
#include <QString>
#include <QWidget>

// One page of the main window's page area: holds the tab's browser frame, filling it. Its caption
// is the page title ("Nová karta" while there is none).
class TTabSheet : public QWidget {
  Q_OBJECT
public:
  explicit TTabSheet(QWidget *AParent = nullptr);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString &ACaption) { FCaption = ACaption; }
  // A tab created blank waits for an address until it is first shown.
  bool AwaitingAddress() const { return FAwaitingAddress; }
  void SetAwaitingAddress(bool AValue) { FAwaitingAddress = AValue; }

  // Places a control on the page, filling it.
  void AddFilling(QWidget *AControl);

private:
  QString FCaption;
  bool FAwaitingAddress = false;
};
