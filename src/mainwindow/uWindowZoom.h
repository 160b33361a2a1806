#pragma once
#include <QObject>
#include <QPointer>

class TAddressRow;
class TTabHost;
class TfrmZoomScreen;
class QWidget;

// The zoom of a window's active tab: its steps, the zoom popup under the address row's magnifier,
// and the displays that show the factor. The main menu's zoom row listens to zoomShown.
class TWindowZoom : public QObject {
  Q_OBJECT
public:
  TWindowZoom(QWidget *AWindow, TTabHost *ATabs, TAddressRow *ARow);
  ~TWindowZoom() override;

  // -1 a level smaller, 0 back to 100 %, 1 a level larger (levels in commands/uZoomLevels); any
  // other value is ignored. Then the displays follow.
  void Step(int AValue);
  // The popup with the factor and its buttons, under the magnifier.
  void ShowPopup();
  void ClosePopup();
  // The active tab's factor, once more, wherever it shows.
  void UpdateDisplays();

Q_SIGNALS:
  void zoomShown(double AFactor);

private:
  QWidget *FWindow;
  TTabHost *FTabs;
  TAddressRow *FRow;
  QPointer<TfrmZoomScreen> FPopup;
};
