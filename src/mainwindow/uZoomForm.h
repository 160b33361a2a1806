#pragma once
#include <QWidget>

#include <functional>

class QLabel;
class TFormShadow;
class TGlyphButton;
class TRoundedPanel;

// The zoom popup under the zoom button: the active tab's zoom (lblZoomValue), a smaller and a
// larger step (btnZoomMinus, btnZoomPlus) and back to 100 % (btnZoomReset). It closes itself, and
// frees itself, as soon as it loses the activation or the mouse is pressed outside it; the owner
// keeps only a guarded pointer. The buttons only report; the owner zooms and then calls ShowZoom.
class TfrmZoomScreen : public QWidget {
  Q_OBJECT
public:
  explicit TfrmZoomScreen(QWidget *AOwner);
  ~TfrmZoomScreen() override;

  // Shows the popup with its top-left corner at ATopLeft (screen), with its shadow, and activates it.
  void ShowWithShadow(const QPoint &ATopLeft);
  // The label shows AFactor in percent; minus and plus are enabled while a step can still change it.
  void ShowZoom(double AFactor);

  std::function<void()> OnZoomOut;
  std::function<void()> OnZoomIn;
  std::function<void()> OnZoomReset;

protected:
  bool event(QEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  QLabel *lblZoomValue = nullptr;
  TGlyphButton *btnZoomMinus = nullptr;
  TGlyphButton *btnZoomPlus = nullptr;
  TRoundedPanel *btnZoomReset = nullptr;
  TFormShadow *FFormShadow = nullptr;
};
