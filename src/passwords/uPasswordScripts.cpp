/*
 * Supplies the JavaScript for saved passwords: the page script, read from the program's resources,
 * and the short calls that hand a sign-in to it.
 */
#include "passwords/uPasswordScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// Outside any namespace: the resource's initialiser is declared where it is called.
static QString ReadPageScript()
{
  // Resources linked in from a static library are not registered by themselves; without this call
  // the file might not be found.
  Q_INIT_RESOURCE(passwords);
  QFile file(QStringLiteral(":/passwords/passwords.js"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

namespace {

QString CallFill(const QString &AFunction, const QString &AOrigin, const QString &AUserName, const QString &APassword)
{
  // Encoding all three as one JSON array escapes quotes and backslashes, so a password a"b stays
  // one argument.
  const QByteArray arguments = QJsonDocument(QJsonArray{AOrigin, AUserName, APassword}).toJson(QJsonDocument::Compact);
  // Gives for example window.tarvoPasswords && window.tarvoPasswords.fill.apply(null,
  // ["o","u","p"]); which does nothing in a page without the object.
  return u"window.tarvoPasswords && window.tarvoPasswords." + AFunction + u".apply(null, " +
         QString::fromUtf8(arguments) + u");";
}

} // namespace

namespace PasswordScripts {

QString PageScript()
{
  // Read once per process; an empty result from a failed read is kept too.
  static const QString script = ReadPageScript();
  return script;
}

QString FillScript(const QString &AOrigin, const QString &AUserName, const QString &APassword)
{
  return CallFill(QStringLiteral("fill"), AOrigin, AUserName, APassword);
}

QString ChosenFillScript(const QString &AOrigin, const QString &AUserName, const QString &APassword)
{
  return CallFill(QStringLiteral("fillChosen"), AOrigin, AUserName, APassword);
}

} // namespace PasswordScripts
