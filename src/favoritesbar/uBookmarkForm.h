#pragma once
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QRadioButton;
class TFaviconCache;
class TFormShadow;
class TRoundedPanel;

// What the bookmark dialog works on: a copy the caller fills and gets back after a save.
struct TBookmarkQuickData {
  int ID = 0; // 0 for a new favorite
  QString Title;
  QString URL; // not shown; keys the icon
  quint8 Bank = 0;
  int FolderID = 0; // left as given
  bool IsNew = false;
};

// The dialog's result codes.
enum TBookmarkResult : quint16 { brNone = 0, brSave = 1, brDismissed = 2, brRemove = 3 };

// The small borderless popup that adds the current page to the favorites or edits or removes a
// favorite: its name, its bank and its icon. It returns what the user chose and leaves applying
// it to the caller; only a new icon ("Změnit") takes effect at once, in the favicon cache.
// Enter saves; Escape, a press outside it or the loss of the activation dismiss it.
//
// Execute waits in an event loop of its own while the rest of the program goes on. The loop ends
// when the dialog closes and also when its owner window is destroyed (the dialog goes with it),
// so a caller must not rely on anything but its own locals afterwards and must look the favorite
// up again by its identifier. Main thread.
class TfrmBookmark : public QWidget {
  Q_OBJECT
public:
  static constexpr int DialogWidth = 372;
  static constexpr int DialogHeight = 228;
  static constexpr int ScreenMargin = 8;
  static constexpr int ShadowOffset = 5;

  // Shows the dialog for AData near APosition (a point on the screen) over AOwner and returns when
  // it has closed; AData takes the fields on brSave and is otherwise left as it was.
  static quint16 Execute(QWidget *AOwner, TBookmarkQuickData &AData, const QPoint &APosition,
                         TFaviconCache *AFaviconCache);

  // Where a dialog of ASize goes for APosition within the work area AWorkArea: its right edge at
  // the point and its top 7 pixels below it, or above the point near the bottom, always 8 pixels
  // inside the work area.
  static QPoint Placement(const QPoint &APosition, const QSize &ASize, const QRect &AWorkArea);

  // The open dialog's controls, for the tests.
  QLabel *lblNadpis = nullptr;
  QLabel *imgIcon = nullptr;
  TRoundedPanel *btnChangeIcon = nullptr;
  QLineEdit *inlDescription = nullptr;
  QComboBox *cbxFolder = nullptr;
  QRadioButton *rbnBank0 = nullptr;
  QRadioButton *rbnBank1 = nullptr;
  TRoundedPanel *btnSave = nullptr;
  TRoundedPanel *btnRemove = nullptr;

  quint16 Result() const { return FResult; }
  bool AllowDeactivate() const { return FAllowDeactivate; }

signals:
  // Hidden, whatever the reason.
  void Closed();
  // The picture dialog of "Změnit", just before it runs.
  void PictureDialogOpening(QFileDialog *APicker);

protected:
  bool event(QEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  TfrmBookmark(QWidget *AOwner, const TBookmarkQuickData &AData, TFaviconCache *AFaviconCache);

  void CreateControls();
  void Fill();
  void ShowIcon(const QImage &AImage);
  // The cache's icon of the address; a null image when it has none.
  QImage CachedIcon() const;
  // Closes with the result unless the dialog may not close now.
  void CloseWith(quint16 AResult);
  // The loss of the activation, a press outside or Escape.
  void Deactivate();
  bool HandleKey(const QKeyEvent &AKey);
  void ChangeIcon();
  void ReportUnreadablePicture();
  void ReadBack();

  TBookmarkQuickData FData;
  TFaviconCache *FFaviconCache;
  QPointer<QWidget> FOwner;
  QPointer<TFormShadow> FFormShadow;
  bool FAllowDeactivate = true;
  quint16 FResult = brNone;
};
