#pragma once
#include <QByteArray>
#include <QString>

#include <stdexcept>

class QWidget;

// The active page's source for the receipts application, the save command, a requesting window
// and the plugins: the script that fetches it, its result, and the files it goes into.
namespace PageSource {

// Run in the page; its result is the JSON text of the HTML.
inline constexpr const char16_t *SourceScript = u"encodeURIComponent(document.documentElement.outerHTML)";

// A script result that is a JSON text (a failed script or a page without a document gives "null"
// or nothing).
bool IsTextResult(const QString &AResult);
// The HTML of a script result: the JSON string quotes removed, then percent-decoded as UTF-8.
QString DecodeScriptResult(const QString &AResult);
// The HTML of the source script's result, or empty when it is no text; either is logged.
QString HTMLOf(const QString &AResult);

// "Source_" + the address without scheme, "www." and a trailing "/", with separators as "_".
QString MakeSourceFileName(const QString &AURL);

// <root>/Programy/Web.txt under AppConst::ProgramyRoot
QString ReceiptsFileName();

// Putting a file in place failed; MoveFailed tells the last step (the move) from the writing.
class TReplaceFileError : public std::runtime_error {
public:
  TReplaceFileError(const QString &AMessage, bool AMoveFailed);
  bool MoveFailed() const { return FMoveFailed; }

private:
  bool FMoveFailed;
};

// Writes AData to AFileName + ".tmp" and moves it over AFileName, so a reader never sees half a
// file. Throws TReplaceFileError.
void ReplaceFile(const QString &AFileName, const QByteArray &AData);

// The receipts exchange file: the HTML in Windows-1250, no byte-order mark, its folder made when
// missing. Throws TReplaceFileError.
void WriteReceiptsFile(const QString &AHTML);

// The HTML as it is saved: with a UTF-8 charset declaration in front when it declares none.
QString WithCharset(const QString &AHTML);
// The chosen name with the extension of the chosen filter: 0 ".html", 1 ".txt", else as chosen.
QString ApplyFilterExtension(const QString &AFileName, int AFilterIndex);

// The save dialog of the page source, then the file (UTF-8 with byte-order mark) and a message
// naming it. Throws TReplaceFileError when the file cannot be put in place.
void SavePageSource(QWidget *AParent, const QString &AHTML, const QString &AProposedName);

} // namespace PageSource
