/*
 * Checks one feedback message and writes it to a JSON file of its own. Store tests the size of the
 * body, its JSON form and then the members, and touches the disk only when all of them passed.
 * Every refusal is a complete answer built by Failure, with a status and a JSON error text, which
 * the caller just passes on.
 */
#include "uFeedbackStore.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>

namespace {

TFeedbackStore::TAnswer Failure(int AStatus, const QString &AMessage)
{
  return {AStatus,
          QJsonDocument(QJsonObject{{QStringLiteral("error"), AMessage}}).toJson(QJsonDocument::Compact)};
}

// An optional text member no longer than ALimit; false when it is there but unfit.
bool OptionalText(const QJsonObject &AObject, const QString &AKey, qsizetype ALimit, QString &AValue)
{
  const QJsonValue value = AObject.value(AKey);
  // AValue keeps what the caller put there; that is how a missing category stays "jine".
  if (value.isUndefined() || value.isNull())
    return true;
  // The limit counts the text as sent, before surrounding blanks are trimmed.
  if (!value.isString() || value.toString().size() > ALimit)
    return false;
  AValue = value.toString().trimmed();
  return true;
}

// The accepted categories, compared with letter case. An empty text is not among them and is
// refused.
const QStringList Categories = {QStringLiteral("napad"), QStringLiteral("chyba"), QStringLiteral("pochvala"),
                                QStringLiteral("jine")};

} // namespace

TFeedbackStore::TFeedbackStore(const QString &AFolder) : FFolder(AFolder) {}

TFeedbackStore::TAnswer TFeedbackStore::Store(const QByteArray &ABody, const QString &ARemoteAddress)
{
  if (ABody.size() > MaxRequestSize)
    return Failure(413, QStringLiteral("Zpráva je příliš dlouhá."));
  const QJsonDocument document = QJsonDocument::fromJson(ABody);
  if (!document.isObject())
    return Failure(400, QStringLiteral("Neplatný požadavek."));
  const QJsonObject input = document.object();

  QString message, name, email, category = QStringLiteral("jine");
  // The text is trimmed by now, so a message of blanks counts as empty.
  if (!OptionalText(input, QStringLiteral("message"), MaxMessageLength, message) || message.isEmpty())
    return Failure(400,
                   QStringLiteral("Napište prosím zprávu (nejvýše %1 znaků).").arg(MaxMessageLength));
  if (!OptionalText(input, QStringLiteral("name"), 100, name) ||
      !OptionalText(input, QStringLiteral("email"), 200, email) ||
      !OptionalText(input, QStringLiteral("category"), 20, category) || !Categories.contains(category))
    return Failure(400, QStringLiteral("Neplatný požadavek."));
  const QJsonValue rating = input.value(QStringLiteral("rating"));
  // toInt gives 0 for a number that is not whole, so 4.5 fails as 4.5 != 0, while 5.0 passes and 6
  // fails the range.
  if (!rating.isUndefined() && !rating.isNull() &&
      (!rating.isDouble() || rating.toDouble() != rating.toInt() || rating.toInt() < 1 || rating.toInt() > 5))
    return Failure(400, QStringLiteral("Neplatné hodnocení."));

  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Two messages can arrive in the same millisecond, so an atomic counter ends the id: the first
  // message gets "-0001". Four digits are the least width, not a limit.
  const QString id = now.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
                     QStringLiteral("-%1").arg(FCounter.fetchAndAddRelaxed(1) + 1, 4, 10, QChar(u'0'));
  QJsonObject record{
      {QStringLiteral("id"), id},
      {QStringLiteral("received"), now.toString(Qt::ISODateWithMs)},
      {QStringLiteral("remoteAddress"), ARemoteAddress},
      {QStringLiteral("category"), category},
      {QStringLiteral("name"), name},
      {QStringLiteral("email"), email},
      {QStringLiteral("message"), message},
  };
  if (rating.isDouble())
    record.insert(QStringLiteral("rating"), rating.toInt());

  // Written under a temporary name and moved into place, so a reader never sees half a file.
  QSaveFile file(FFolder + u"/feedback-" + id + u".json");
  // The folder must exist before open creates the temporary file in it. If any step fails, commit
  // has not taken effect and no finished record appears.
  if (!QDir().mkpath(FFolder) || !file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(record).toJson()) < 0 || !file.commit()) {
    qWarning("SendFeedback: cannot write %s", qUtf8Printable(file.fileName()));
    return Failure(500, QStringLiteral("Zpětnou vazbu se nepodařilo uložit."));
  }
  return {200, QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("id"), id}})
                   .toJson(QJsonDocument::Compact)};
}
