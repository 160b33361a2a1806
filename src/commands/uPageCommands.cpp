/*
 * Connects the page, link and image actions to their handlers and carries these out. The functions
 * in FHost supply the active page, the address under the context menu, tab opening and menu
 * closing. The work itself goes on to other objects: the browser runs edit commands and scripts,
 * FImages downloads, QRCode::Encode makes the bitmap. Commands on the page pass through ActivePage
 * first and do nothing without a ready browser. Copying, printing a selection and image downloads
 * finish in callbacks, which report the outcome or clean up.
 */
#include "commands/uPageCommands.h"

#include "address/uTarvoRouter.h"
#include "app/AppConst.h"
#include "app/uLogger.h"
#include "browser/uBrowserFrame.h"
#include "commands/uImageDownloader.h"
#include "commands/uMainActions.h"
#include "commands/uQRCode.h"
#include "commands/uQRCodeForm.h"
#include "engine/uWebBrowser.h"
#include "ui/uToast.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString SettingsPage = QStringLiteral("tarvo://settings");
// How long a copy may take before it counts as failed.
constexpr int CopyTimeout = 1000;

} // namespace

TPageCommands::TPageCommands(TMainActions &AActions, TCommandHost AHost, QObject *AParent)
    : QObject(AParent), FHost(std::move(AHost)), FImages(new TImageDownloader(this))
{
  // The commands call these members, not the dialogs themselves, so a replacement set after
  // construction takes effect at the next call.
  GetSaveFileName = [this](const QString &title, const QString &fileName, const QString &filter) {
    return QFileDialog::getSaveFileName(FHost.Window, title, fileName, filter);
  };
  ShowMessage = [this](const QString &text) {
    QMessageBox::information(FHost.Window, QString::fromUtf16(AppConst::AppTitle), text);
  };
  Connect(AActions);
}

TPageCommands::~TPageCommands() = default;

// Three helpers wire the actions. A handler given to on runs as it is and has to close the menus
// itself; onURL and onPage close the context menu first and then pass the address or the ready
// page. With this as the context object the connections end when it is destroyed.
void TPageCommands::Connect(TMainActions &A)
{
  const auto on = [this](QAction *AAction, std::function<void()> AHandler) {
    connect(AAction, &QAction::triggered, this, std::move(AHandler));
  };
  // The link and image commands act on the address of the last context menu.
  const auto onURL = [this, &on](QAction *AAction, std::function<void(const QString &)> AHandler) {
    // The address is read after the menu has closed, so BrowserURL must still return the clicked
    // address once CloseContextMenu has run.
    on(AAction, [this, handler = std::move(AHandler)]() {
      FHost.CloseContextMenu();
      handler(FHost.BrowserURL());
    });
  };
  const auto onPage = [this, &on](QAction *AAction, std::function<void(TBrowserFrame *)> AHandler) {
    on(AAction, [this, handler = std::move(AHandler)]() {
      FHost.CloseContextMenu();
      if (TBrowserFrame *frame = ActivePage())
        handler(frame);
    });
  };

  on(A.actPrintToPDF, [this]() { PrintToPDF(); });
  on(A.actSetup, [this]() {
    LogLine(QStringLiteral("ACTION_MANAGER | EXECUTE | ACT_SETUP"));
    FHost.CloseMenus();
    FHost.OpenInternalPage(SettingsPage, QString());
  });
  on(A.actNews, [this]() {
    FHost.CloseMenus();
    FHost.CreateNewTab(TarvoRouter().Resolve(QStringLiteral("tarvo://tips")));
  });
  on(A.actAbout, [this]() {
    FHost.CloseMenus();
    FHost.OpenInternalPage(SettingsPage, QStringLiteral("#oaplikaci"));
  });
  on(A.actPluginInfo, [this]() {
    FHost.CloseMenus();
    FHost.OpenInternalPage(SettingsPage, QString());
  });
  on(A.actPageCut, [this]() { Cut(); });
  on(A.actPageCopy, [this]() { Copy(); });
  on(A.actPagePaste, [this]() { Paste(); });
  on(A.actPageSelectAll, [this]() { SelectAll(); });
  onPage(A.actPageSaveAs, [](TBrowserFrame *frame) { frame->Browser()->ShowSaveAsUI(); });
  onPage(A.actPagePrint, [](TBrowserFrame *frame) { frame->Print(); });
  on(A.actPagePrintSelected, [this]() { PrintSelection(); });
  onPage(A.actPageTranslate, [this](TBrowserFrame *frame) {
    FHost.CloseMenus();
    frame->TranslatePage();
  });
  onPage(A.actPageQRCode, [this](TBrowserFrame *frame) { ShowQRCode(frame->Browser()->Source()); });
  onURL(A.actLinkNewCard, [this](const QString &url) { FHost.CreateNewTab(url); });
  onURL(A.actLinkNewWindow, [this](const QString &url) { FHost.OpenNewWindow(url); });
  onURL(A.actLinkCopy, [this](const QString &url) { CopyText(url, QStringLiteral("Odkaz byl zkopírován")); });
  onURL(A.actLinkQRCode, [this](const QString &url) { ShowQRCode(url); });
  onURL(A.actImageNewCard, [this](const QString &url) { FHost.CreateNewTab(url); });
  onURL(A.actImageSaveAs, [this](const QString &url) { SaveImage(url); });
  onURL(A.actImageCopy, [this](const QString &url) { CopyImage(url); });
  onURL(A.actImageCopyLink,
        [this](const QString &url) { CopyText(url, QStringLiteral("Adresa obrázku byla zkopírována")); });
  onURL(A.actImageQRCode, [this](const QString &url) { ShowQRCode(url); });
}

// Returns null unless the frame exists, has a browser and that browser is initialised, so a caller
// with a non-null result may use Browser() without further checks.
TBrowserFrame *TPageCommands::ActivePage() const
{
  TBrowserFrame *frame = FHost.GetActiveBrowser();
  return frame && frame->Browser() && frame->Browser()->Initialized() ? frame : nullptr;
}

void TPageCommands::Toast(const QString &AText) const
{
  TToastHelper::ShowToast(FHost.Window, AText, ttInfo, TToastHelper::DefaultDuration);
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void TPageCommands::Copy()
{
  FHost.CloseContextMenu();
  TBrowserFrame *frame = ActivePage();
  if (!frame)
    return;
  // The toast only for a copy that reached the clipboard.
  auto *wait = new QTimer(this);
  // The timer is also the context object of the clipboard connection, so deleting it ends the
  // listening. Without a clipboard change within 1000 ms it deletes itself and no toast appears.
  wait->setSingleShot(true);
  connect(QApplication::clipboard(), &QClipboard::dataChanged, wait, [this, wait]() {
    wait->deleteLater();
    wait->disconnect();
    Toast(QStringLiteral("Vybraný text byl zkopírován"));
  });
  connect(wait, &QTimer::timeout, wait, &QObject::deleteLater);
  wait->start(CopyTimeout);
  // Sent last, because the listener has to be in place before the clipboard can change.
  frame->Browser()->EditCommand(ecCopy);
}

void TPageCommands::Cut()
{
  FHost.CloseContextMenu();
  if (TBrowserFrame *frame = ActivePage())
    frame->Browser()->EditCommand(ecCut);
}

void TPageCommands::SelectAll()
{
  FHost.CloseContextMenu();
  if (TBrowserFrame *frame = ActivePage())
    frame->Browser()->EditCommand(ecSelectAll);
}

QString TPageCommands::PasteScript(const QString &AText)
{
  // The text as a JSON string, which is a script string literal as it is.
  QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact));
  // QJsonDocument takes only an array or an object at the top, hence the array whose brackets are
  // cut here: a"b becomes ["a\"b"] and then "a\"b".
  literal = literal.mid(1, literal.size() - 2);
  // The text is added to the end of the focused element's value; an element without a value
  // property is left alone.
  return u"(function(t) {  const el = document.activeElement;  if (el && (\"value\" in el)) el.value += t;})(" +
         literal + u");";
}

void TPageCommands::Paste()
{
  FHost.CloseContextMenu();
  TBrowserFrame *frame = ActivePage();
  const QString text = QApplication::clipboard()->text();
  if (frame && !text.isEmpty())
    frame->Browser()->ExecuteScript(PasteScript(text));
}

void TPageCommands::CopyText(const QString &AText, const QString &AToast)
{
  QApplication::clipboard()->setText(AText);
  Toast(AToast);
}

// ---------------------------------------------------------------------------------------------
// Printing

void TPageCommands::PrintToPDF()
{
  FHost.CloseMenus();
  TBrowserFrame *frame = ActivePage();
  if (!frame)
    return;
  const QString fileName = GetSaveFileName(QStringLiteral("Uložit jako PDF"), QString(),
                                           QStringLiteral("Formát PDF (*.pdf)"));
  if (!fileName.isEmpty())
    frame->PrintToPDF(fileName);
}

// With nothing selected it answers false before it has touched the page. Only the first range is
// cloned. The copy must be a direct child of the body, because the print style hides the body's
// other children. SelectionPrintCleanupScript finds both added elements by the same class and id,
// so these names have to change in both scripts together.
QString TPageCommands::SelectionPrintScript()
{
  // The copy alone is printed: everything else of the body leaves the printed layout, so that
  // a selection of a long page prints on as few pages as it needs.
  return QStringLiteral(
      "(function() {"
      "  const selection = window.getSelection();"
      "  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return false;"
      "  const style = document.createElement(\"style\");"
      "  style.id = \"tarvoPrintSelectionStyle\";"
      "  style.textContent = \"@media print { body > :not(.printSelection) { display:none !important; }"
      " .printSelection { position:static; width:100%; } }\";"
      "  (document.head || document.documentElement).appendChild(style);"
      "  const copy = document.createElement(\"div\");"
      "  copy.className = \"printSelection\";"
      "  copy.appendChild(selection.getRangeAt(0).cloneContents());"
      "  document.body.appendChild(copy);"
      "  return true;"
      "})();");
}

QString TPageCommands::SelectionPrintCleanupScript()
{
  return QStringLiteral("(function() {"
                        "  document.querySelectorAll(\".printSelection, #tarvoPrintSelectionStyle\")"
                        ".forEach(e => e.remove());"
                        "})();");
}

void TPageCommands::PrintSelection()
{
  FHost.CloseContextMenu();
  TBrowserFrame *frame = ActivePage();
  if (!frame)
    return;
  // Two steps: the copy is in the page before the print starts and leaves after it has finished.
  const QPointer<TBrowserFrame> page(frame);
  frame->Browser()->ExecuteScriptWithResult(SelectionPrintScript(), [page](int, const QString &AResult) {
    if (!page)
      return;
    // Any other answer, such as false for no selection, prints the whole page instead.
    if (AResult != u"true") {
      page->Print();
      return;
    }
    // Cleaning up right after this call, not in its callback, could take the copy away while the
    // print still needs it.
    page->Browser()->ShowPrintUI([page]() {
      if (page)
        page->Browser()->ExecuteScript(SelectionPrintCleanupScript());
    });
  });
}

// ---------------------------------------------------------------------------------------------
// QR codes and images

void TPageCommands::ShowQRCode(const QString &AText)
{
  FHost.CloseMenus();
  const QImage bitmap = QRCode::Encode(AText);
  if (bitmap.isNull()) {
    LogLine(QStringLiteral("QRCODE | TEXT TOO LONG"));
    return;
  }
  // No pointer to the form is kept: the window is its parent and it deletes itself on closing.
  auto *form = new TfrmQRCode(FHost.Window, bitmap);
  form->setAttribute(Qt::WA_DeleteOnClose);
  // The form's size is already final, as its constructor fixes it. On a 1920 by 1080 screen at the
  // origin the centre is (959, 539), which puts the 220 pixel form at (850, 430).
  if (const QScreen *screen = FHost.Window ? FHost.Window->screen() : QGuiApplication::primaryScreen()) {
    QRect place(QPoint(), form->size());
    place.moveCenter(screen->geometry().center());
    form->move(place.topLeft());
  }
  form->open();
}

// The dialog starts in the pictures folder with a name made from the address. The chosen name goes
// through WithImageExtension together with the address before the download starts, and a message
// box reports success and failure alike.
void TPageCommands::SaveImage(const QString &AURL)
{
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QString chosen = GetSaveFileName(
      QStringLiteral("Uložit obrázek jako"), QDir(folder).filePath(TImageDownloader::ProposedFileName(AURL)),
      QStringLiteral("Obrázek (*.png *.jpg *.jpeg *.gif *.bmp);;Všechny soubory (*.*)"));
  if (chosen.isEmpty())
    return;
  FImages->Save(AURL, TImageDownloader::WithImageExtension(chosen, AURL), [this](bool AOk) {
    ShowMessage(AOk ? QStringLiteral("Obrázek uložen.") : QStringLiteral("Stažení obrázku selhalo."));
  });
}

// The clipboard is not written until the body has been decoded, so a failed download or a body
// that is no image leaves its old contents in place.
void TPageCommands::CopyImage(const QString &AURL)
{
  FImages->Fetch(AURL, [this](bool AOk, const QByteArray &ABody) {
    QImage image;
    // The format is recognised from the content.
    if (!AOk || !image.loadFromData(ABody)) {
      ShowMessage(QStringLiteral("Stažení obrázku selhalo."));
      return;
    }
    QApplication::clipboard()->setImage(image);
    Toast(QStringLiteral("Obrázek byl zkopírován"));
  });
}
