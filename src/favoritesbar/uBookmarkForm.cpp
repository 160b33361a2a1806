/*
 * Shows a small frameless dialog for one favorite and holds its caller in a local event loop until
 * the dialog is hidden or destroyed. Execute creates, places and fills the window, then waits.
 * Buttons, keys, presses outside and loss of activation lead to CloseWith, which stores the result
 * and closes; the Hide event then emits Closed, which ends the loop. The controls are read back
 * only for a save. While the picture dialog is open, FAllowDeactivate is false and blocks these
 * ways of closing.
 */
#include "favoritesbar/uBookmarkForm.h"

#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "favoritesbar/uBookmarkIcon.h"
#include "platform/uPlatform.h"
#include "ui/RoundedPanel.h"
#include "ui/uShadowForm.h"
#include "ui/uToast.h"
#include "ui/uWindowShape.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>

namespace {

const QColor SaveColor(0x00, 0x78, 0xD4), SaveHoverColor(0x00, 0x6A, 0xBC);
const QColor PlainColor(0xEF, 0xEF, 0xEF), PlainHoverColor(0xD4, 0xD4, 0xD4);

const QString PictureFilter = QStringLiteral("Obrázky (*.png *.jpg *.jpeg *.bmp *.gif);;PNG (*.png);;"
                                             "JPEG (*.jpg *.jpeg);;Bitmap (*.bmp);;GIF (*.gif)");

QLabel *Label(QWidget *AParent, const char *AName, const QString &AText, const QRect &AGeometry)
{
  auto *label = new QLabel(AText, AParent);
  label->setObjectName(QString::fromLatin1(AName));
  // As wide as its text, which the font in use decides; the height as laid out.
  label->setGeometry(AGeometry);
  label->resize(qMax(AGeometry.width(), label->sizeHint().width()), AGeometry.height());
  return label;
}

TRoundedPanel *RoundedButton(QWidget *AParent, const char *AName, const QString &ACaption, const QRect &AGeometry,
                             const QColor &AColor, const QColor &AHoverColor, const QColor &ATextColor)
{
  auto *button = new TRoundedPanel(AParent);
  button->setObjectName(QString::fromLatin1(AName));
  button->setGeometry(AGeometry);
  button->SetCornerRadius(8);
  button->SetCaption(ACaption);
  button->SetNormalColor(AColor);
  button->SetHoverColor(AHoverColor);
  button->SetColor(AColor);
  button->setCursor(Qt::PointingHandCursor);
  QFont font = button->font();
  font.setBold(true);
  button->setFont(font);
  QPalette colours = button->palette();
  colours.setColor(QPalette::WindowText, ATextColor);
  button->setPalette(colours);
  return button;
}

// Whether AWidget lies in AWindow, through windows of its own (a drop-down list's popup) too.
bool BelongsTo(const QWidget *AWidget, const QWidget *AWindow)
{
  for (const QWidget *widget = AWidget; widget; widget = widget->parentWidget())
    if (widget == AWindow)
      return true;
  return false;
}

} // namespace

TfrmBookmark::TfrmBookmark(QWidget *AOwner, const TBookmarkQuickData &AData, TFaviconCache *AFaviconCache)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      FData(AData), FFaviconCache(AFaviconCache), FOwner(AOwner)
{
  setObjectName(QStringLiteral("frmBookmark"));
  // The dialog must outlive its closing, because Execute still reads the result and the controls
  // from it and then deletes it itself.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(DialogWidth, DialogHeight);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(13);
  setFont(font);
  CreateControls();
  // The filter reports when the owner is hidden, which dismisses the dialog.
  if (AOwner)
    AOwner->installEventFilter(this);
}

void TfrmBookmark::CreateControls()
{
  lblNadpis = Label(this, "lblNadpis", QString(), QRect(16, 16, 154, 17));
  QFont bold = lblNadpis->font();
  bold.setBold(true);
  lblNadpis->setFont(bold);
  imgIcon = Label(this, "imgIcon", QString(), QRect(234, 17, 16, 16));
  // Pictures of any size are fitted to the label, so ShowIcon need not scale them.
  imgIcon->setScaledContents(true);
  btnChangeIcon = RoundedButton(this, "btnChangeIcon", QStringLiteral("Změnit"), QRect(272, 10, 81, 28), PlainColor,
                                PlainHoverColor, Qt::black);
  Label(this, "Label2", QStringLiteral("Název"), QRect(17, 56, 36, 17));
  inlDescription = new QLineEdit(this);
  inlDescription->setObjectName(QStringLiteral("inlDescription"));
  inlDescription->setGeometry(72, 53, 281, 25);
  inlDescription->setPlaceholderText(QStringLiteral("Zadejte název oblíbené položky"));
  Label(this, "Label3", QStringLiteral("Složka"), QRect(16, 99, 37, 17));
  cbxFolder = new QComboBox(this);
  cbxFolder->setObjectName(QStringLiteral("cbxFolder"));
  cbxFolder->setGeometry(72, 93, 281, 25);
  cbxFolder->addItem(QStringLiteral("Lišta oblíbených záložek"));
  cbxFolder->setCurrentIndex(0);
  Label(this, "Label1", QStringLiteral("Oblast paměti:"), QRect(17, 136, 85, 17));
  // Radio buttons with the same parent exclude each other, so the user can check just one bank and
  // ReadBack needs to ask only for bank 0.
  rbnBank0 = new QRadioButton(QStringLiteral("Bank 0"), this);
  rbnBank0->setObjectName(QStringLiteral("rbnBank0"));
  rbnBank0->setGeometry(129, 137, 81, 17);
  rbnBank1 = new QRadioButton(QStringLiteral("Bank 1"), this);
  rbnBank1->setObjectName(QStringLiteral("rbnBank1"));
  rbnBank1->setGeometry(231, 137, 81, 17);
  btnSave = RoundedButton(this, "btnSave", QStringLiteral("Uložit"), QRect(173, 176, 81, 32), SaveColor,
                          SaveHoverColor, Qt::white);
  btnRemove = RoundedButton(this, "btnRemove", QStringLiteral("Odebrat"), QRect(272, 176, 81, 32), PlainColor,
                            PlainHoverColor, Qt::black);

  for (QRadioButton *radio : {rbnBank0, rbnBank1})
    radio->setCursor(Qt::PointingHandCursor);
  btnSave->OnClick = [this]() { CloseWith(brSave); };
  btnRemove->OnClick = [this]() { CloseWith(brRemove); };
  btnChangeIcon->OnClick = [this]() { ChangeIcon(); };
}

quint16 TfrmBookmark::Execute(QWidget *AOwner, TBookmarkQuickData &AData, const QPoint &APosition,
                              TFaviconCache *AFaviconCache)
{
  // The owner is the parent and may be destroyed while the loop runs, taking the dialog with it;
  // the guarded pointer then becomes null.
  QPointer<TfrmBookmark> dialog = new TfrmBookmark(AOwner, AData, AFaviconCache);
  // The work area of the screen the dialog opens on, not of the primary one.
  const QScreen *screen = QGuiApplication::screenAt(APosition);
  // The point may lie on no screen at all; the owner's screen, or else the primary one, takes
  // over.
  if (!screen)
    screen = AOwner ? AOwner->screen() : QGuiApplication::primaryScreen();
  if (screen)
    dialog->move(Placement(APosition, dialog->size(), screen->availableGeometry()));
  dialog->setMask(RoundRectRegion(1, 1, DialogWidth - 1, DialogHeight - 1, 20, 20));
  dialog->Fill();

  QEventLoop loop;
  // Two ways out of the loop: Closed when the dialog is hidden, destroyed when it goes together
  // with its owner.
  connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
  connect(dialog, &TfrmBookmark::Closed, &loop, &QEventLoop::quit);
  // The shadow first: the dialog, shown after it, lies above it and ends up with the activation.
  dialog->FFormShadow = TFormShadow::ShowNewBehind(dialog, ShadowOffset, ShadowOffset);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  dialog->inlDescription->setFocus(Qt::ActiveWindowFocusReason);
  // The dialog may already have been dismissed while it was being shown. Closed was then emitted
  // before the loop ran, and entering the loop now would wait for a signal that has already
  // passed.
  if (dialog->isVisible())
    loop.exec();

  if (!dialog)
    return brNone; // gone with its owner
  const quint16 result = dialog->FResult;
  // With other results AData keeps the values the caller passed in.
  if (result == brSave) {
    dialog->ReadBack();
    AData = dialog->FData;
  }
  delete dialog.data();
  return result;
}

QPoint TfrmBookmark::Placement(const QPoint &APosition, const QSize &ASize, const QRect &AWorkArea)
{
  // The anchor is the point widened by one pixel on every side; right and bottom edges exclusive.
  const int anchorRight = APosition.x() + 1, anchorTop = APosition.y() - 1, anchorBottom = APosition.y() + 1;
  // Computed from position and size because QRect::right() and bottom() lie one pixel inside these
  // edges.
  const int workRight = AWorkArea.x() + AWorkArea.width(), workBottom = AWorkArea.y() + AWorkArea.height();
  // The dialog's right edge is aligned with the anchor: for x 1000 and a width of 300, left is
  // 701. The right margin is enforced after the left one, so it wins when the work area is too
  // narrow for both.
  int left = anchorRight - ASize.width();
  if (left < AWorkArea.x() + ScreenMargin)
    left = AWorkArea.x() + ScreenMargin;
  if (left + ASize.width() > workRight - ScreenMargin)
    left = workRight - ASize.width() - ScreenMargin;
  // Below the anchor by preference, above it when there is no room. With a height of 200 and a
  // work area ending at 1040, y 500 gives top 507; y 900 would give 907 and reach 1107, so top
  // becomes 693.
  int top = anchorBottom + 6;
  if (top + ASize.height() > workBottom - ScreenMargin)
    top = anchorTop - ASize.height() - 6;
  // Checked last, so the top edge stays within the work area even when the dialog fits neither
  // below nor above.
  if (top < AWorkArea.y() + ScreenMargin)
    top = AWorkArea.y() + ScreenMargin;
  return {left, top};
}

void TfrmBookmark::Fill()
{
  inlDescription->setText(FData.Title);
  inlDescription->selectAll();
  rbnBank0->setChecked(FData.Bank == 0);
  rbnBank1->setChecked(FData.Bank == 1);
  lblNadpis->setText(FData.IsNew ? QStringLiteral("Přidat oblíbenou položku")
                                 : QStringLiteral("Upravit oblíbenou položku"));
  // The label was created without text, so its width has to be measured again now.
  lblNadpis->resize(qMax(lblNadpis->width(), lblNadpis->sizeHint().width()), lblNadpis->height());
  // The icon cached for the address comes first, then the default page icon; without a cache the
  // label stays empty.
  const QImage icon = CachedIcon();
  if (!icon.isNull())
    ShowIcon(icon);
  else if (FFaviconCache)
    ShowIcon(FFaviconCache->Images()->Image(FFaviconCache->DefaultPageIconIndex()));
}

void TfrmBookmark::ShowIcon(const QImage &AImage) { imgIcon->setPixmap(QPixmap::fromImage(AImage)); }

QImage TfrmBookmark::CachedIcon() const
{
  return FFaviconCache ? FFaviconCache->Images()->Image(FFaviconCache->GetIconIndex(FData.URL)) : QImage();
}

void TfrmBookmark::ReadBack()
{
  // Surrounding blanks are dropped, so a title of blanks alone becomes empty. The address has no
  // control here and stays as it was.
  FData.Title = inlDescription->text().trimmed();
  FData.Bank = rbnBank0->isChecked() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Closing

void TfrmBookmark::CloseWith(quint16 AResult)
{
  // The result is left alone too, so a refused attempt leaves no trace.
  if (!FAllowDeactivate)
    return;
  // Stored before close(), because hiding the window can bring a deactivation that looks at
  // FResult.
  FResult = AResult;
  close();
}

void TfrmBookmark::Deactivate()
{
  // Losing the activation while a widget of this application holds the mouse grab does not count
  // as leaving the dialog.
  if (!FAllowDeactivate || QWidget::mouseGrabber())
    return;
  // A result already chosen is kept: after a click on save, the deactivation caused by closing
  // must not turn brSave into brDismissed.
  CloseWith(FResult == brNone ? quint16(brDismissed) : FResult);
}

void TfrmBookmark::closeEvent(QCloseEvent *AEvent)
{
  // Close requests that do not come through CloseWith, such as one from the window system, are
  // refused here during the picture dialog.
  if (!FAllowDeactivate) {
    AEvent->ignore();
    return;
  }
  AEvent->accept();
}

bool TfrmBookmark::event(QEvent *AEvent)
{
  switch (AEvent->type()) {
  case QEvent::Show:
    // Without a window manager nothing takes the activation away: a press outside counts too.
    qApp->installEventFilter(this);
    break;
  case QEvent::Hide:
    // The application-wide filter is active only while the dialog is visible, and the shadow goes
    // at the same moment.
    qApp->removeEventFilter(this);
    delete FFormShadow.data();
    // Emitted for every hiding, whatever caused it, so the loop in Execute does not depend on
    // CloseWith.
    emit Closed();
    break;
  case QEvent::WindowDeactivate:
    Deactivate();
    break;
  default:
    break;
  }
  return QWidget::event(AEvent);
}

bool TfrmBookmark::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  const QEvent::Type type = AEvent->type();
  // The owner's events arrive here through the filter set in the constructor.
  if (AWatched == FOwner && type == QEvent::Hide) {
    Deactivate();
    return false;
  }
  // Only presses from the window system count, not ones the program sends itself. While a popup
  // such as the folder list is open, a press concerns that popup and does not dismiss the dialog.
  if ((type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) &&
      AEvent->spontaneous() && !QApplication::activePopupWidget()) {
    // A press may pass through objects that are not widgets, such as the native window; these are
    // ignored. The event is not consumed, so the widget pressed still gets it.
    const auto *widget = qobject_cast<QWidget *>(AWatched);
    if (widget && !BelongsTo(widget, this))
      Deactivate();
    return false;
  }
  // The dialog's own controls; not the picture dialog, which is a window of its own.
  if (type == QEvent::KeyPress && AWatched != this && AWatched->isWidgetType() &&
      static_cast<QWidget *>(AWatched)->window() == this && HandleKey(*static_cast<QKeyEvent *>(AEvent)))
    return true;
  return QWidget::eventFilter(AWatched, AEvent);
}

// Keys delivered to the dialog itself are handled here; those for its child controls are caught by
// eventFilter before the control sees them.
void TfrmBookmark::keyPressEvent(QKeyEvent *AEvent)
{
  if (!HandleKey(*AEvent))
    QWidget::keyPressEvent(AEvent);
}

bool TfrmBookmark::HandleKey(const QKeyEvent &AKey)
{
  // True means the key is used up. That holds even when closing is blocked and the key has no
  // effect.
  switch (AKey.key()) {
  case Qt::Key_Escape:
    Deactivate();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    CloseWith(brSave);
    return true;
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// The icon

void TfrmBookmark::ChangeIcon()
{
  // The picture dialog takes the activation; the popup stays open meanwhile.
  FAllowDeactivate = false;
  // Without an existing pictures folder an empty path is passed, which leaves the starting folder
  // to Qt.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  QPointer<TfrmBookmark> self(this);
  QPointer<QFileDialog> picker =
      new QFileDialog(this, FData.Title, QDir(pictures).exists() ? pictures : QString(), PictureFilter);
  picker->setObjectName(QStringLiteral("dlgOpenPicture"));
  picker->setFileMode(QFileDialog::ExistingFile);
  picker->setAcceptMode(QFileDialog::AcceptOpen);
  picker->setSizeGripEnabled(true);
  // Emitted when the picker is set up but not yet shown, the last point at which a listener can
  // still change it.
  emit PictureDialogOpening(picker);
  const bool chosen = picker->exec() == QDialog::Accepted;
  // No member may be used from here on if the dialog was destroyed while the picker ran.
  if (!self)
    return; // went with its owner
  // The picker is a child of the dialog and guarded separately. Cancelling gives an empty name,
  // which skips the change but not the steps at the end.
  const QString file = picker && chosen ? picker->selectedFiles().value(0) : QString();
  delete picker.data();

  if (!file.isEmpty()) {
    const QImage picture = BookmarkIcon::LoadPicture(file);
    // The icon is made as wide as the cache's image list, or 16 without a cache.
    const int size = FFaviconCache ? FFaviconCache->Images()->Width() : 16;
    const QByteArray png = BookmarkIcon::ToIconPng(picture, size);
    if (png.isEmpty()) {
      Platform::DebugOutput(u"Bookmark icon unreadable: " + file);
      ReportUnreadablePicture();
    } else {
      // The chosen picture is shown first and replaced by the cached icon if the cache returns
      // one. The icon goes into the cache at once, not on save, so dismissing the dialog
      // afterwards does not take it back.
      ShowIcon(picture);
      if (FFaviconCache)
        FFaviconCache->SetUserIcon(FData.URL, png);
      if (const QImage icon = CachedIcon(); !icon.isNull())
        ShowIcon(icon);
    }
  }
  // Must be reached after a cancelled or unreadable choice too; with the flag left false the
  // dialog could no longer be closed by its user.
  FAllowDeactivate = true;
  activateWindow();
  inlDescription->setFocus(Qt::OtherFocusReason);
}

void TfrmBookmark::ReportUnreadablePicture()
{
  // The toast is given the owner's window, not the dialog, and no window when there is no owner.
  TToastHelper::ShowToast(FOwner ? FOwner->window() : nullptr, QStringLiteral("Obrázek se nepodařilo načíst"),
                          ttWarning);
}
