/*
 * Lays a borderless window over the address edit, with its own input and a list of suggestions
 * below. ShowFor opens it in queued stages: show and fade in, take over the text, then focus.
 * Typed text is mirrored into the target edit and reported through OnChange; suggestions come in
 * through ShowSuggestions, and FItems and the list rows must stay parallel, as rows are looked up
 * by index. While open, an application-wide event filter handles keys, focus, outside presses and
 * moves, and every way out ends in CloseOverlay.
 */
#include "omnibox/uOmniboxOverlay.h"

#include "app/uCommon.h"
#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "platform/uCompositor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int FadeIntervalMs = 15;
// Opacity grows by 40 of 255 per tick: 40, 80, up to 240, and the seventh tick reaches 280 and
// ends the fade, after about 105 ms.
constexpr int FadeIncrement = 40;
constexpr int IconSize = 16;
constexpr int TextMargin = 12;
// The text margin of 12, the icon's 16 and a gap of 8.
constexpr int IconTextLeft = 36;
constexpr int TextVerticalInset = 6;
constexpr int DescriptionGap = 8;

const QColor InputColor(0xED, 0xF2, 0xFA);
const QColor SelectedRowColor(0xF4, 0xF3, 0xF1);
const QColor HotRowColor(0xFA, 0xF8, 0xF6);
const QColor TitleColor(0x22, 0x22, 0x22);
const QColor TypedPrefixColor(0x66, 0x66, 0x66);
const QColor DescriptionColor(0x88, 0x88, 0x88);

// Rows are drawn by the overlay itself.
class TSuggestionDelegate : public QStyledItemDelegate {
public:
  explicit TSuggestionDelegate(TfrmOmniboxOverlay *AOverlay)
      : QStyledItemDelegate(AOverlay), FOverlay(AOverlay)
  {
  }

  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
             const QModelIndex &AIndex) const override
  {
    FOverlay->DrawRow(*APainter, AOption.rect, AIndex.row(), AOption.state.testFlag(QStyle::State_Selected),
                      AOption.state.testFlag(QStyle::State_MouseOver));
  }

  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
  {
    // ShowSuggestions computes the overlay's height from the same RowHeight, so the two must agree
    // for whole rows to fit.
    return {0, TfrmOmniboxOverlay::RowHeight};
  }

private:
  TfrmOmniboxOverlay *FOverlay;
};

// The keys the overlay acts on itself, whatever shortcuts the windows behind it define.
bool IsOverlayKey(int AKey)
{
  return AKey == Qt::Key_Return || AKey == Qt::Key_Enter || AKey == Qt::Key_Escape || AKey == Qt::Key_Up ||
         AKey == Qt::Key_Down;
}

} // namespace

TfrmOmniboxOverlay::TfrmOmniboxOverlay(QWidget *AOwner)
    : QWidget(AOwner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      edtInput(new QLineEdit(this)), lstSuggest(new QListWidget(this))
{
  setObjectName(QStringLiteral("frmOmniboxOverlay"));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Base, Qt::white);
  setPalette(white);

  edtInput->setObjectName(QStringLiteral("edtInput"));
  edtInput->setFixedHeight(EditHeight);
  edtInput->setFrame(false);
  QPalette input = edtInput->palette();
  input.setColor(QPalette::Base, InputColor);
  edtInput->setPalette(input);
  QFont inputFont = QApplication::font();
  inputFont.setPointSize(10);
  edtInput->setFont(inputFont);

  lstSuggest->setObjectName(QStringLiteral("lstSuggest"));
  lstSuggest->setFrameShape(QFrame::NoFrame);
  QFont listFont(QStringLiteral("Segoe UI"));
  listFont.setPointSize(inputFont.pointSize() + 1);
  lstSuggest->setFont(listFont);
  lstSuggest->setItemDelegate(new TSuggestionDelegate(this));
  lstSuggest->setUniformItemSizes(true);
  lstSuggest->setSelectionMode(QAbstractItemView::SingleSelection);
  lstSuggest->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstSuggest->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstSuggest->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lstSuggest->setMouseTracking(true);
  lstSuggest->viewport()->setAttribute(Qt::WA_Hover);
  lstSuggest->hide();

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The overlay's height is set from the rows, not from the controls' minimum sizes.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->addWidget(edtInput);
  layout->addWidget(lstSuggest, 1);
  resize(width(), EditHeight);

  FFadeTimer.setInterval(FadeIntervalMs);
  connect(&FFadeTimer, &QTimer::timeout, this, &TfrmOmniboxOverlay::FadeStep);
  // textChanged also fires for text set by code, which is why ShowPending blocks signals while it
  // fills the input.
  connect(edtInput, &QLineEdit::textChanged, this, &TfrmOmniboxOverlay::InputChanged);
  connect(lstSuggest, &QAbstractItemView::clicked, this, &TfrmOmniboxOverlay::ListClicked);
}

TfrmOmniboxOverlay::~TfrmOmniboxOverlay() = default;

void TfrmOmniboxOverlay::SetFaviconCache(TFaviconCache *ACache)
{
  if (FFaviconCache != ACache)
    FFaviconCache = ACache;
}

void TfrmOmniboxOverlay::ShowFor(QLineEdit *AEdit)
{
  // A second request while the overlay is open or still on screen is ignored, so the event filter
  // and the target are not replaced midway.
  if (FOpen || isVisible())
    return;
  FTargetEdit = AEdit;
  FOpen = true;
  FActivated = false;
  qApp->installEventFilter(this);
  // Showing waits for the event loop, so the event that asked for the overlay is finished first.
  // FOpen is already true in between, and a close in that time makes ShowPending return at once.
  QMetaObject::invokeMethod(this, &TfrmOmniboxOverlay::ShowPending, Qt::QueuedConnection);
}

void TfrmOmniboxOverlay::ShowPending()
{
  if (!FOpen)
    return;
  if (!FTargetEdit) {
    // Going through CloseOverlay rather than just returning removes the event filter and still
    // tells OnClose.
    CloseOverlay();
    return;
  }
  // Without a compositor a window's opacity is not drawn as such: the overlay shows at once.
  const bool fade = Platform::HasCompositor();
  // Set before show(), so that a fading overlay does not flash up at full opacity.
  setWindowOpacity(fade ? 0.0 : 1.0);
  setGeometry(QRect(FTargetEdit->mapToGlobal(QPoint(0, 0)), FTargetEdit->size()));
  show();
  raise();
  activateWindow();
  repaint();
  if (fade) {
    FFadeStep = 0;
    FFadeTimer.start();
  }
  {
    // The change handling runs once, also when the text is what the edit held before.
    const QSignalBlocker blocker(edtInput);
    edtInput->setText(FTargetEdit->text());
  }
  // Called by hand in place of the blocked signal, so OnChange also reports the text the overlay
  // opens with.
  InputChanged();
  QMetaObject::invokeMethod(this, &TfrmOmniboxOverlay::FocusInput, Qt::QueuedConnection);
}

void TfrmOmniboxOverlay::FocusInput()
{
  if (!FOpen)
    return;
  edtInput->setFocus();
  edtInput->selectAll();
}

void TfrmOmniboxOverlay::FadeStep()
{
  FFadeStep += FadeIncrement;
  if (FFadeStep < 255) {
    setWindowOpacity(FFadeStep / 255.0);
  } else {
    setWindowOpacity(1.0);
    FFadeTimer.stop();
  }
}

void TfrmOmniboxOverlay::CloseOverlay()
{
  if (!FOpen)
    return;
  // Cleared first because hiding and focus changes below can send events back into the filter;
  // with FOpen false they cannot close the overlay again or call OnClose twice.
  FOpen = false;
  FFadeTimer.stop();
  setWindowOpacity(1.0);
  FItems.clear();
  lstSuggest->clear();
  lstSuggest->hide();
  qApp->removeEventFilter(this);
  // Closed from its own keys or clicks, the overlay hands the keyboard back to the address bar's
  // window; X11 would otherwise leave the focus nowhere.
  const bool wasActive = isActiveWindow();
  hide();
  if (wasActive && FTargetEdit)
    FTargetEdit->window()->activateWindow();
  // Runs last, when the overlay is hidden and its state reset, so the handler meets a finished
  // close.
  if (OnClose)
    OnClose();
}

void TfrmOmniboxOverlay::UpdatePosition()
{
  if (!FTargetEdit)
    return;
  // Position and width follow the edit, while the height stays as ShowSuggestions set it for its
  // rows.
  setGeometry(QRect(FTargetEdit->mapToGlobal(QPoint(0, 0)), QSize(FTargetEdit->width(), height())));
}

void TfrmOmniboxOverlay::ShowSuggestions(const QList<TOmniboxSuggestion> &AItems)
{
  lstSuggest->setUpdatesEnabled(false);
  lstSuggest->clear();
  FItems = AItems;
  // Without a cache the index is -1, and DrawRow then leaves out the icon and moves the text left.
  const int defaultIcon = FFaviconCache ? FFaviconCache->DefaultPageIconIndex() : -1;
  for (TOmniboxSuggestion &item : FItems) {
    item.IconIndex = ShowsFavicon(item) ? SuggestionIconIndex(FFaviconCache, item.URL) : defaultIcon;
    // The list items stay empty: they supply only the row count and selection, and DrawRow takes
    // the content from FItems.
    new QListWidgetItem(lstSuggest);
  }
  lstSuggest->setUpdatesEnabled(true);
  lstSuggest->setVisible(!FItems.isEmpty());
  // Row 0 becomes current without being selected, so no suggestion is highlighted until the user
  // moves into the list.
  if (!FItems.isEmpty())
    lstSuggest->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  const int rows = int(std::min<qsizetype>(FItems.size(), MaxVisibleRows));
  // Rows beyond MaxVisibleRows do not add height and are reached by scrolling; an empty list
  // shrinks the overlay to the input alone.
  resize(width(), EditHeight + RowHeight * rows);
  UpdatePosition();
}

void TfrmOmniboxOverlay::NotifyFaviconReady(const QString &AURL, int AImageIndex)
{
  if (lstSuggest->isHidden())
    return;
  const QString url = AsciiLowerCase(AURL);
  // Several suggestions can share an address, so the search goes on after a match. Letter case is
  // ignored for ASCII letters, and only the rows concerned are repainted.
  for (int row = 0; row < FItems.size(); ++row) {
    TOmniboxSuggestion &item = FItems[row];
    if (ShowsFavicon(item) && AsciiLowerCase(item.URL) == url) {
      item.IconIndex = AImageIndex;
      lstSuggest->update(lstSuggest->model()->index(row, 0));
    }
  }
}

void TfrmOmniboxOverlay::InputChanged()
{
  const QString text = edtInput->text();
  if (FTargetEdit)
    FTargetEdit->setText(text);
  if (OnChange)
    OnChange(text);
}

bool TfrmOmniboxOverlay::InputKeyDown(const QKeyEvent &AKey)
{
  switch (AKey.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // The text is reported before the close. Return and Enter here take what stands in the input,
    // not a suggestion.
    if (OnAccept)
      OnAccept(edtInput->text(), AKey.modifiers());
    CloseOverlay();
    return true;
  case Qt::Key_Escape:
    if (OnCancel)
      OnCancel(this);
    CloseOverlay();
    return true;
  case Qt::Key_Down:
    // With no list to enter, the key is not consumed and goes on to the input.
    if (lstSuggest->isHidden() || lstSuggest->count() == 0)
      return false;
    // setFocus sends the input's FocusOut at once, and the flag keeps the filter from taking it
    // for a departure from the overlay.
    FInternalFocusChange = true;
    lstSuggest->setFocus();
    SelectRow(0);
    FInternalFocusChange = false;
    return true;
  default:
    return false;
  }
}

bool TfrmOmniboxOverlay::ListKeyDown(const QKeyEvent &AKey)
{
  const int row = lstSuggest->currentRow();
  switch (AKey.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (const QList<QListWidgetItem *> selected = lstSuggest->selectedItems(); !selected.isEmpty()) {
      // OnAccept must come before CloseOverlay, which empties FItems and with it the text passed
      // here.
      if (OnAccept)
        OnAccept(FItems.at(lstSuggest->row(selected.first())).Text, AKey.modifiers());
      CloseOverlay();
    }
    return true;
  case Qt::Key_Escape:
    CloseOverlay();
    return true;
  case Qt::Key_Up:
    // Up from the first row, or with no current row (-1), returns to the input instead of wrapping
    // round.
    if (row <= 0)
      edtInput->setFocus();
    else
      SelectRow(row - 1);
    return true;
  case Qt::Key_Down:
    // With three rows, Down on row 2 finds 3 < 3 false and stays there; the key is consumed all
    // the same.
    if (row + 1 < lstSuggest->count())
      SelectRow(row + 1);
    return true;
  default:
    return false;
  }
}

void TfrmOmniboxOverlay::SelectRow(int ARow)
{
  // The current row and the selection move together, because ListKeyDown steps from the one and
  // accepts the other.
  lstSuggest->setCurrentRow(ARow, QItemSelectionModel::ClearAndSelect);
  lstSuggest->scrollToItem(lstSuggest->item(ARow));
}

void TfrmOmniboxOverlay::ListClicked()
{
  const QList<QListWidgetItem *> selected = lstSuggest->selectedItems();
  if (selected.isEmpty())
    return;
  if (OnAccept)
    OnAccept(FItems.at(lstSuggest->row(selected.first())).Text, Qt::NoModifier);
  CloseOverlay();
}

bool TfrmOmniboxOverlay::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (!FOpen)
    return false;
  const QEvent::Type type = AEvent->type();
  if (AWatched == edtInput || AWatched == lstSuggest) {
    // An accepted ShortcutOverride makes Qt deliver the key as an ordinary KeyPress, which the
    // branch below then handles, instead of firing a shortcut.
    if (type == QEvent::ShortcutOverride && IsOverlayKey(static_cast<QKeyEvent *>(AEvent)->key())) {
      AEvent->accept();
      return true;
    }
    if (type == QEvent::KeyPress) {
      const auto &key = *static_cast<QKeyEvent *>(AEvent);
      // True consumes the key; false lets the control handle it itself, such as letters in the
      // input.
      return AWatched == edtInput ? InputKeyDown(key) : ListKeyDown(key);
    }
  }
  if (AWatched == edtInput && type == QEvent::FocusOut) {
    // The focus has already moved on: staying inside the overlay (to the list) keeps it open.
    const QWidget *next = QApplication::focusWidget();
    // A popup reason means that a menu, such as the input's own context menu, has taken the focus
    // for a while, so the overlay stays open.
    if (!FInternalFocusChange && static_cast<QFocusEvent *>(AEvent)->reason() != Qt::PopupFocusReason &&
        !(next && isAncestorOf(next)))
      CloseOverlay();
    return false;
  }
  if (AWatched == lstSuggest->viewport() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
      static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
    // A press moves the focus to the list without closing; the click (if any) follows the release.
    FInternalFocusChange = type == QEvent::MouseButtonPress;
    // The flag is set before the focus moves, since FocusOut arrives during setFocus, and the
    // release of the button clears it.
    if (FInternalFocusChange)
      lstSuggest->setFocus();
  }
  WatchApplication(AWatched, AEvent);
  return false;
}

void TfrmOmniboxOverlay::WatchApplication(QObject *AWatched, QEvent *AEvent)
{
  switch (AEvent->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::NonClientAreaMouseButtonPress: {
    const auto *mouse = static_cast<QMouseEvent *>(AEvent);
    const bool button = mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton ||
                        mouse->button() == Qt::MiddleButton;
    // Not the press that is opening the overlay.
    if (button && isVisible() && !frameGeometry().contains(mouse->globalPosition().toPoint()))
      CloseOverlay();
    break;
  }
  case QEvent::ApplicationDeactivate:
    CloseOverlay();
    break;
  case QEvent::WindowActivate:
    // Another window coming to the front closes the overlay; an activation still on its way from
    // before the overlay itself became active does not.
    if (AWatched == this)
      FActivated = true;
    else if (FActivated && AWatched->isWidgetType() && static_cast<QWidget *>(AWatched)->isWindow())
      CloseOverlay();
    break;
  case QEvent::Move:
  case QEvent::Resize:
    // A move of the top-level window shifts the edit on the screen without a Move event for the
    // edit itself, so both are watched.
    if (FTargetEdit && (AWatched == FTargetEdit || AWatched == FTargetEdit->window()))
      UpdatePosition();
    break;
  default:
    break;
  }
}

void TfrmOmniboxOverlay::DrawRow(QPainter &APainter, const QRect &ARect, int ARow, bool ASelected,
                                 bool AHot) const
{
  // FItems and the list widget are not emptied in the same instant, so a paint may ask for a row
  // that no longer has an item.
  if (ARow < 0 || ARow >= FItems.size())
    return;
  const TOmniboxSuggestion &item = FItems.at(ARow);
  APainter.fillRect(ARect, ASelected ? SelectedRowColor : AHot ? HotRowColor : QColor(Qt::white));

  int textLeft = ARect.left() + TextMargin;
  // In a row starting at x = 0 the icon stands at 12 and the text at 36; without an icon the text
  // starts at 12.
  if (item.IconIndex >= 0 && FFaviconCache && FFaviconCache->Images()) {
    FFaviconCache->Images()->Draw(APainter, ARect.left() + TextMargin,
                                  ARect.top() + (RowHeight - IconSize) / 2, item.IconIndex);
    textLeft = ARect.left() + IconTextLeft;
  }
  const QRect area(QPoint(textLeft, ARect.top() + TextVerticalInset),
                   QPoint(ARect.right(), ARect.bottom() - TextVerticalInset));
  constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

  // Title: what has been typed, when the title begins with it, in grey and never bold.
  const QString typed = edtInput->text();
  // For "new" typed and the title "News today", the head is "New" and the tail "s today". The head
  // is cut from the title, so it keeps the title's own capitals.
  const bool typedPrefix = !typed.isEmpty() && item.Title.size() >= typed.size() &&
                           AsciiLowerCase(item.Title.left(typed.size())) == AsciiLowerCase(typed);
  QFont titleFont = lstSuggest->font();
  titleFont.setBold(ASelected && !typedPrefix);
  APainter.setFont(titleFont);
  const QFontMetrics title = APainter.fontMetrics();
  const QString head = typedPrefix ? item.Title.left(typed.size()) : QString();
  const QString tail = item.Title.mid(head.size());
  // An empty head has no width, so the tail then starts at the left edge of the text area.
  const int headWidth = title.horizontalAdvance(head);
  if (!head.isEmpty()) {
    APainter.setPen(TypedPrefixColor);
    APainter.drawText(area, flags, head);
  }
  const QRect tailArea = area.adjusted(headWidth, 0, 0, 0);
  APainter.setPen(TitleColor);
  APainter.drawText(tailArea, flags, title.elidedText(tail, Qt::ElideRight, tailArea.width()));
  const int titleWidth = headWidth + title.horizontalAdvance(tail);

  // Description: after the title's full width, whether or not the title was cut.
  const QRect descriptionArea = area.adjusted(titleWidth + DescriptionGap, 0, 0, 0);
  // A title 200 wide puts the description 208 from the text's left edge; in an area of 180 nothing
  // is left for it, and it is omitted.
  if (descriptionArea.width() <= 0)
    return;
  QFont descriptionFont = lstSuggest->font();
  descriptionFont.setPointSize(descriptionFont.pointSize() - 1);
  APainter.setFont(descriptionFont);
  APainter.setPen(DescriptionColor);
  APainter.drawText(
      descriptionArea, flags,
      APainter.fontMetrics().elidedText(u"– " + item.Description, Qt::ElideRight, descriptionArea.width()));
}
