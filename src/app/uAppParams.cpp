/*
 * Reads the command line and the marker files next to the executable, and keeps the bank, the
 * launch mode and the argument list in globals for the whole process. The parsing functions take
 * their input as parameters, while GetURLParam and IsRestart work on the stored arguments, so
 * SetArguments has to come first. WriteLaunchModeMarkers and DetectLaunchMode are the two ends of
 * one exchange through the disk, and RestartApplication hands its bank on in the same BANK: form
 * that ParseBank reads.
 */
#include "app/uAppParams.h"

#include "app/uLogger.h"
#include "platform/uPlatform.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QMetaObject>

#include <stdexcept>

namespace AppParams {

namespace {
int GBank = 0;
TLaunchMode GLaunchMode = lmTarvo;
QStringList GArguments;
} // namespace

int ParseBank(const QStringList &AArguments)
{
  // Index 0 is the program path. The first match decides: "bank:2" gives 2, while "BANK:x" gives 0
  // even if a valid one follows.
  for (qsizetype i = 1; i < AArguments.size(); ++i) {
    const QString &arg = AArguments.at(i);
    if (arg.startsWith(u"BANK:", Qt::CaseInsensitive)) {
      bool ok = false;
      const int bank = arg.mid(5).toInt(&ok);
      return ok ? bank : 0;
    }
  }
  return 0;
}

QString ParseURLParam(const QStringList &AArguments)
{
  for (qsizetype i = 1; i < AArguments.size(); ++i)
    LogFmt("Param[%d]=%s", int(i), qUtf8Printable(AArguments.at(i)));
  for (qsizetype i = 1; i < AArguments.size(); ++i) {
    const QString &arg = AArguments.at(i);
    if (arg.startsWith(u"--url=", Qt::CaseInsensitive))
      return arg.mid(6);
    // Tested after the "=" form, because "--url=X" begins with "--url" too. As the last argument
    // it has no value to take and is passed over.
    if (arg.startsWith(u"--url", Qt::CaseInsensitive) && i + 1 < AArguments.size())
      return AArguments.at(i + 1);
  }
  return {};
}

QString CleanStartURL(const QString &AURL)
{
  QString url = AURL.trimmed();
  // On Linux an argument arrives without the quotes of a shell; only a Windows-style caller
  // wraps it in a pair.
  while (url.size() >= 2 && (url.front() == u'"' || url.front() == u'\'') && url.back() == url.front())
    url = url.mid(1, url.size() - 2).trimmed();
  if (!url.isEmpty() && !HasKnownScheme(url))
    url.prepend(u"https://");
  return url;
}

bool HasKnownScheme(const QString &AURL)
{
  static const char16_t *const schemes[] = {u"http://", u"https://", u"file:///",
                                            u"tarvo://", u"edge://", u"about:"};
  for (const char16_t *scheme : schemes)
    if (AURL.startsWith(QStringView(scheme), Qt::CaseInsensitive))
      return true;
  return false;
}

namespace {
// The executable's path without its extension; the markers add theirs.
QString MarkerBase(const QString &AExecutablePath)
{
  // The suffix is the part after the last dot, so "Tarvo.exe" loses four characters, dot included,
  // and a name without a dot is used whole.
  const QString suffix = QFileInfo(AExecutablePath).suffix();
  QString base = AExecutablePath;
  if (!suffix.isEmpty())
    base.chop(suffix.size() + 1);
  return base;
}
} // namespace

TLaunchMode DetectLaunchMode(const QString &AExecutablePath)
{
  const QString base = MarkerBase(AExecutablePath);
  if (QFileInfo::exists(base + u".vant"))
    return lmVant;
  if (QFileInfo::exists(base + u".kelm"))
    return lmKelm;
  return lmTarvo;
}

bool WriteLaunchModeMarkers(const QString &AExecutablePath, const QString &AWord, QString *AError)
{
  const QString base = MarkerBase(AExecutablePath);
  // All three go before the new one is written, since a leftover .vant would win over a new .kelm.
  // If the write below then fails, no marker remains and DetectLaunchMode gives lmTarvo.
  for (const char16_t *extension : {u".tarvo", u".kelm", u".vant"}) {
    QFile marker(base + QStringView(extension));
    if (marker.exists() && !marker.remove()) {
      *AError = marker.fileName() + u": " + marker.errorString();
      return false;
    }
  }
  if (AWord != u"kelm" && AWord != u"vant")
    return true;
  QSaveFile marker(base + u'.' + AWord);
  if (!marker.open(QIODevice::WriteOnly) || marker.write(AWord.toUtf8()) < 0 || !marker.commit()) {
    *AError = marker.fileName() + u": " + marker.errorString();
    return false;
  }
  return true;
}

QString WindowClassName(TLaunchMode AMode)
{
  switch (AMode) {
  case lmKelm:
    return QStringLiteral("TfrmKelmar");
  case lmVant:
    return QStringLiteral("TfrmVantry");
  default:
    return QStringLiteral("TfrmTarvo");
  }
}

QString LaunchModeStatusText(TLaunchMode AMode)
{
  switch (AMode) {
  case lmKelm:
    return QStringLiteral("  Spuštěno v módu Kelmar");
  case lmVant:
    return QStringLiteral("  Spuštěno v módu Vantry");
  default:
    return {};
  }
}

QString LaunchModeName(TLaunchMode AMode)
{
  switch (AMode) {
  case lmKelm:
    return QStringLiteral("kelm");
  case lmVant:
    return QStringLiteral("vant");
  default:
    return QStringLiteral("tarvo");
  }
}

int Bank() { return GBank; }
void SetBank(int ABank) { GBank = ABank; }
TLaunchMode LaunchMode() { return GLaunchMode; }
void SetLaunchMode(TLaunchMode AMode) { GLaunchMode = AMode; }
void SetArguments(const QStringList &AArguments) { GArguments = AArguments; }
QString GetURLParam() { return ParseURLParam(GArguments); }
bool IsRestart() { return GArguments.contains(QString::fromUtf16(RestartArgument)); }

void RestartApplication()
{
  QString error;
  // Only the bank and the restart mark are handed over; a --url of this process is not, so the new
  // one finds no start address.
  const QStringList arguments{u"BANK:" + QString::number(Bank()), QString::fromUtf16(RestartArgument)};
  // A failed start throws before any window is closed, so this process goes on running.
  if (!Platform::StartDetachedProcess(Platform::ExecutablePath(), arguments, &error))
    throw std::runtime_error(error.toStdString());
  // Every window closes the usual way (the last one saves the settings), then the loop ends.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      []() {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
}

} // namespace AppParams
