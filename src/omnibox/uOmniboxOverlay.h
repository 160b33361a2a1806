#pragma once
#include "omnibox/uOmniboxSuggestions.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPainter;
class TFaviconCache;

// The borderless window that lies over the address bar while the user types: an edit of its own
// and, below it, the owner-drawn suggestions. It knows nothing of navigation or history; the
// owner fills the list on every change of the text and acts on the accepted text. It fades in
// where the window system composes windows and is opaque from the start where it does not.
//
// While open it watches the whole application: a mouse press outside it, the application losing
// activation or another window becoming active close it, and it follows the address edit when
// that edit or its window moves or changes size.
class TfrmOmniboxOverlay : public QWidget {
  Q_OBJECT
public:
  using TOmniboxAcceptEvent = std::function<void(const QString &AText, Qt::KeyboardModifiers AShift)>;
  using TOmniboxChangeEvent = std::function<void(const QString &AText)>;
  using TOmniboxCloseEvent = std::function<void()>;
  using TOmniboxCancelEvent = std::function<void(TfrmOmniboxOverlay *ASender)>;

  static constexpr int EditHeight = 28;
  static constexpr int RowHeight = 36;
  static constexpr int MaxVisibleRows = 8;

  explicit TfrmOmniboxOverlay(QWidget *AOwner = nullptr);
  ~TfrmOmniboxOverlay() override;

  // Opens the overlay over AEdit (a moment later, from the event loop); nothing when already open.
  void ShowFor(QLineEdit *AEdit);
  void CloseOverlay();
  // Back to the target edit's screen position and width, keeping the own height.
  void UpdatePosition();
  void ShowSuggestions(const QList<TOmniboxSuggestion> &AItems);
  // Rows that show the address's icon take the new one.
  void NotifyFaviconReady(const QString &AURL, int AImageIndex);

  TFaviconCache *FaviconCache() const { return FFaviconCache; }
  void SetFaviconCache(TFaviconCache *ACache);
  // The rows, in list order.
  const QList<TOmniboxSuggestion> &Suggestions() const { return FItems; }
  // Between ShowFor and CloseOverlay.
  bool IsOpen() const { return FOpen; }

  // Owner drawing of one row into ARect.
  void DrawRow(QPainter &APainter, const QRect &ARect, int ARow, bool ASelected, bool AHot) const;

  TOmniboxAcceptEvent OnAccept;
  TOmniboxCancelEvent OnCancel;
  TOmniboxChangeEvent OnChange;
  TOmniboxCloseEvent OnClose;

  QLineEdit *const edtInput;
  QListWidget *const lstSuggest;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void ShowPending();
  void FocusInput();
  void FadeStep();
  void InputChanged();
  bool InputKeyDown(const QKeyEvent &AKey);
  bool ListKeyDown(const QKeyEvent &AKey);
  void ListClicked();
  void SelectRow(int ARow);
  // Outside presses, deactivation, other windows activated, the target moving.
  void WatchApplication(QObject *AWatched, QEvent *AEvent);

  QPointer<QLineEdit> FTargetEdit;
  bool FInternalFocusChange = false;
  bool FOpen = false;
  bool FActivated = false; // the overlay has been the active window since it opened
  TFaviconCache *FFaviconCache = nullptr;
  QTimer FFadeTimer;
  int FFadeStep = 0;
  QList<TOmniboxSuggestion> FItems;
};
