/*
 * Answers what a page asks of the user: script dialogs run through RunDialog in a nested event
 * loop, and addresses with foreign schemes are refused as navigations and offered to the desktop
 * instead. Because the tab can be closed inside such a loop, Release and RunDialog share
 * FDialogDepth, FReleased and FReleasedView: while a dialog runs, Release only marks the page, and
 * the outermost RunDialog schedules the deletion.
 */
#include "engine/uQtWebPage.h"

#include "app/uLogger.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include <utility>

TQtWebPage::TQtWebPage(QWebEngineProfile *AProfile) : QWebEnginePage(AProfile) {}

void TQtWebPage::Release(QWidget *AView)
{
  // No dialog loop is below this call, so nothing will return into the page after it is deleted.
  if (FDialogDepth == 0) {
    delete AView;
    delete this;
    return;
  }
  // Set before the dialog is rejected, so that RunDialog finds it once exec returns.
  FReleased = true;
  FReleasedView = AView;
  if (FDialog)
    FDialog->reject();
  // Without its parent the view no longer dies with the tab's window, and it stays hidden until
  // RunDialog disposes of it.
  AView->hide();
  AView->setParent(nullptr);
}

bool TQtWebPage::IsBrowserScheme(const QString &AScheme)
{
  static const QStringList schemes = {
      QStringLiteral("http"),  QStringLiteral("https"),       QStringLiteral("file"),
      QStringLiteral("about"), QStringLiteral("data"),        QStringLiteral("blob"),
      QStringLiteral("view-source"), QStringLiteral("chrome"), QStringLiteral("devtools"),
      QStringLiteral("javascript"), QStringLiteral("filesystem"), QStringLiteral("qrc")};
  const QString scheme = AScheme.toLower();
  // Schemes registered by the program count as well. For an unregistered one, such as "mailto",
  // schemeByName gives a scheme with an empty name, which does not match.
  return schemes.contains(scheme) || QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name() == scheme.toLatin1();
}

QWidget *TQtWebPage::DialogParent() const { return QWebEngineView::forPage(this); }

QMessageBox *TQtWebPage::MessageBox(const QUrl &ASecurityOrigin, const QString &AMessage)
{
  auto *box = new QMessageBox(DialogParent());
  const QString host = ASecurityOrigin.host();
  // Addresses without a host, such as "data:" ones, get the general title.
  box->setWindowTitle(host.isEmpty() ? QStringLiteral("Zpráva stránky") : QStringLiteral("%1 říká").arg(host));
  // The page's words, never markup of the program's window.
  box->setTextFormat(Qt::PlainText);
  box->setText(AMessage);
  return box;
}

bool TQtWebPage::RunDialog(QDialog *ADialog)
{
  // The dialog is a child of the view and may be destroyed while its loop runs; the guarded
  // pointer is then null and the delete below does nothing.
  const QPointer<QDialog> dialog(ADialog);
  // Dialogs can nest: the outer one is remembered here and becomes the current one again when this
  // one ends.
  const QPointer<QDialog> outer = std::exchange(FDialog, dialog);
  ADialog->setWindowModality(Qt::WindowModal);
  ++FDialogDepth;
  // FReleased is read after exec, since the tab may be closed during the loop; an accepted answer
  // then counts as false.
  const bool accepted = ADialog->exec() == QDialog::Accepted && !FReleased;
  --FDialogDepth;
  FDialog = outer;
  delete dialog.data();
  // With two dialogs nested, the inner call leaves at depth 1 and deletes nothing; the outer one
  // reaches 0.
  if (FReleased && FDialogDepth == 0) {
    // After the engine's call has returned to the event loop.
    if (FReleasedView)
      FReleasedView->deleteLater();
    deleteLater();
  }
  return accepted;
}

void TQtWebPage::javaScriptAlert(const QUrl &ASecurityOrigin, const QString &AMessage)
{
  if (!FReleased)
    RunDialog(MessageBox(ASecurityOrigin, AMessage));
}

bool TQtWebPage::javaScriptConfirm(const QUrl &ASecurityOrigin, const QString &AMessage)
{
  // A released page gets a refusal at once instead of a new dialog.
  if (FReleased)
    return false;
  QMessageBox *box = MessageBox(ASecurityOrigin, AMessage);
  box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  box->button(QMessageBox::Cancel)->setText(QStringLiteral("Zrušit"));
  return RunDialog(box);
}

bool TQtWebPage::javaScriptPrompt(const QUrl &ASecurityOrigin, const QString &AMessage,
                                  const QString &ADefaultValue, QString *AResult)
{
  if (FReleased)
    return false;
  auto *dialog = new QInputDialog(DialogParent());
  const QString host = ASecurityOrigin.host();
  dialog->setWindowTitle(host.isEmpty() ? QStringLiteral("Zpráva stránky") : QStringLiteral("%1 říká").arg(host));
  dialog->setLabelText(AMessage);
  // The input dialog offers no text format of its own, so its labels are set directly. The search
  // finds only labels that already exist, so it stays after setLabelText.
  for (QLabel *label : dialog->findChildren<QLabel *>())
    label->setTextFormat(Qt::PlainText);
  dialog->setTextValue(ADefaultValue);
  dialog->setCancelButtonText(QStringLiteral("Zrušit"));
  const QPointer<QInputDialog> alive(dialog);
  const bool accepted = RunDialog(dialog);
  if (accepted && AResult && alive)
    *AResult = alive->textValue();
  return accepted;
}

bool TQtWebPage::acceptNavigationRequest(const QUrl &AURL, NavigationType AType, bool AIsMainFrame)
{
  if (IsBrowserScheme(AURL.scheme()))
    return QWebEnginePage::acceptNavigationRequest(AURL, AType, AIsMainFrame);
  // Another application's address: never opened behind the user's back, at most asked once at a time.
  // The program's own "edge:" addresses are no other application's.
  LogLine(QStringLiteral("NAVIGATION | OUTSIDE | %1").arg(AURL.scheme()));
  // Frames inside the page are refused without a question.
  if (AIsMainFrame && !FOutsideQuestion && AURL.scheme().compare(u"edge", Qt::CaseInsensitive) != 0)
    AskToOpenOutside(AURL);
  return false;
}

void TQtWebPage::AskToOpenOutside(const QUrl &AURL)
{
  auto *box = new QMessageBox(DialogParent());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QStringLiteral("Otevřít v jiné aplikaci?"));
  box->setTextFormat(Qt::PlainText);
  // Only the displayed text is cut to 300 characters; openUrl receives the whole address.
  box->setText(QStringLiteral("Stránka chce otevřít adresu v jiné aplikaci:\n%1")
                   .arg(AURL.toDisplayString().left(300)));
  QPushButton *open = box->addButton(QStringLiteral("Otevřít"), QMessageBox::AcceptRole);
  // Cancel is the default, so a stray Enter does not start the other application.
  box->setDefaultButton(box->addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole));
  box->setWindowModality(Qt::WindowModal);
  connect(box, &QMessageBox::buttonClicked, this, [open, AURL](QAbstractButton *button) {
    if (button == open)
      QDesktopServices::openUrl(AURL);
  });
  // The box deletes itself on closing, which empties this pointer and allows the next question.
  FOutsideQuestion = box;
  // Returns at once, unlike exec, so the navigation is refused while the question is still open
  // and FDialogDepth is not involved.
  box->open();
}
