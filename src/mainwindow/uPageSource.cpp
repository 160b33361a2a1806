/*
 * Turns the result of the page source script into HTML and writes HTML to disk. HTMLOf checks and
 * decodes the raw result; the HTML then goes either to the receipts file or through the save
 * dialog, and both routes end in ReplaceFile, whose exception they let through to the caller.
 */
#include "mainwindow/uPageSource.h"

#include "app/AppConst.h"
#include "app/uLogger.h"
#include "platform/uCodePage.h"
#include "platform/uPlatform.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace PageSource {

namespace {

void RemoveFirst(QString &AText, const QString &APart)
{
  const qsizetype at = AText.indexOf(APart);
  if (at >= 0)
    AText.remove(at, APart.size());
}

} // namespace

bool IsTextResult(const QString &AResult)
{
  // The length check keeps a single quote character from counting as both the opening and the
  // closing one.
  return AResult.size() >= 2 && AResult.startsWith(u'"') && AResult.endsWith(u'"');
}

QString DecodeScriptResult(const QString &AResult)
{
  QString text = AResult;
  // Dropping the outer quotes is enough, with no JSON unescaping, because encodeURIComponent
  // leaves no quote or backslash in its output. "%3Cp%3E" in quotes becomes <p>.
  if (text.size() > 1 && text.startsWith(u'"'))
    text = text.mid(1, text.size() - 2);
  return QUrl::fromPercentEncoding(text.toUtf8());
}

QString HTMLOf(const QString &AResult)
{
  // A script that failed or found no page answers with something other than a text.
  if (!IsTextResult(AResult)) {
    LogLine(QStringLiteral("EXE_JSCRIPT | GET_SOURCE | EMPTY HTML"));
    return QString();
  }
  // The size logged is that of the encoded result with its quotes: 9 for the quoted %3Cp%3E, whose
  // HTML has 3 characters.
  LogLine(u"EXE_JSCRIPT | GET_SOURCE | HTML SIZE = " + QString::number(AResult.size()));
  return DecodeScriptResult(AResult);
}

QString MakeSourceFileName(const QString &AURL)
{
  QString name = AURL.trimmed().toLower();
  RemoveFirst(name, QStringLiteral("https://"));
  RemoveFirst(name, QStringLiteral("http://"));
  if (name.startsWith(u"www."))
    name.remove(0, 4);
  if (name.endsWith(u'/'))
    name.chop(1);
  for (const char16_t separator : {u'/', u'\\', u':', u'?', u'&', u'=', u'.'})
    name.replace(QChar(separator), u'_');
  // One pass only halves a long run, "____" to "__", hence the loop until single underscores
  // remain.
  while (name.contains(u"__"))
    name.replace(QStringLiteral("__"), QStringLiteral("_"));
  return u"Source_" + name;
}

QString ReceiptsFileName() { return AppConst::ProgramyRoot() + u"/Programy/Web.txt"; }

TReplaceFileError::TReplaceFileError(const QString &AMessage, bool AMoveFailed)
    : std::runtime_error(AMessage.toStdString()), FMoveFailed(AMoveFailed)
{
}

void ReplaceFile(const QString &AFileName, const QByteArray &AData)
{
  // The temporary file lies in the target's own folder, so the final rename does not have to cross
  // file systems.
  const QString temporary = AFileName + u".tmp";
  // Made anew, 0600: a leftover or a link put there by someone else is removed (the link itself,
  // not what it points to), and one that reappears makes the write fail.
  QFile::remove(temporary);
  QFile file;
  if (!Platform::CreatePrivateFile(file, temporary))
    throw TReplaceFileError(temporary + u": cannot be made anew as a file of the user's own", false);
  // Written data may still sit in the buffer; flushing here brings out an error such as a full
  // disk while the old target is untouched.
  if (file.write(AData) != AData.size() || !file.flush()) {
    // The error text is read before close(), which can reset it.
    const QString reason = temporary + u": " + file.errorString();
    file.close();
    QFile::remove(temporary);
    throw TReplaceFileError(reason, false);
  }
  file.close();
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(AFileName).toStdString(),
                          error);
  // The error_code overload reports failure here instead of throwing, so the temporary file is
  // removed before the exception leaves with MoveFailed set.
  if (error) {
    QFile::remove(temporary);
    throw TReplaceFileError(AFileName + u": " + QString::fromStdString(error.message()), true);
  }
}

void WriteReceiptsFile(const QString &AHTML)
{
  const QString fileName = ReceiptsFileName();
  // The folder has to exist before ReplaceFile creates its temporary file in it.
  Platform::MakePrivateFolder(QFileInfo(fileName).path());
  ReplaceFile(fileName, CodePage::ToWindows1250(AHTML));
}

QString WithCharset(const QString &AHTML)
{
  // The search ignores case and accepts a match anywhere in the text.
  if (AHTML.toLower().contains(u"charset="))
    return AHTML;
  return u"<meta charset=\"utf-8\">\r\n" + AHTML;
}

QString ApplyFilterExtension(const QString &AFileName, int AFilterIndex)
{
  static const char16_t *const extensions[] = {u".html", u".txt"};
  // Index 2, the all-files filter, and -1, a filter not found in the list, leave the name as it
  // is.
  if (AFilterIndex < 0 || AFilterIndex > 1)
    return AFileName;
  // The extension is what follows the last dot of the name itself, not of its folders.
  const qsizetype nameStart = AFileName.lastIndexOf(u'/') + 1;
  // With no slash nameStart is 0, and with no dot this is -1, so the whole name is kept as the
  // base. "/x/page.html" with filter 1 gives "/x/page.txt"; "/home/a.b/page" gives
  // "/home/a.b/page.txt", its only dot being in a folder.
  const qsizetype dot = AFileName.lastIndexOf(u'.');
  const QString base = dot >= nameStart ? AFileName.left(dot) : AFileName;
  return base + QString::fromUtf16(extensions[AFilterIndex]);
}

void SavePageSource(QWidget *AParent, const QString &AHTML, const QString &AProposedName)
{
  // The order matters: a filter's position here is the index ApplyFilterExtension uses to pick the
  // extension.
  const QStringList filters = {QStringLiteral("Webová stránka (*.html)"), QStringLiteral("Textový soubor (*.txt)"),
                               QStringLiteral("Všechny soubory (*.*)")};
  QFileDialog dialog(AParent, QStringLiteral("Uložit zdrojový kód"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.first());
  dialog.setDefaultSuffix(QStringLiteral("html"));
  dialog.selectFile(AProposedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString fileName =
      ApplyFilterExtension(dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter())));
  // A failed write throws, so the message below appears only once the file is in place.
  ReplaceFile(fileName, QByteArray("\xEF\xBB\xBF") + WithCharset(AHTML).toUtf8());
  QMessageBox::information(AParent, QString::fromUtf16(AppConst::AppTitle),
                           u"Zdrojový kód byl uložen do souboru\n" + fileName);
}

} // namespace PageSource
