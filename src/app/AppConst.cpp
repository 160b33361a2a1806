#include "app/AppConst.h"

#include <QDir>
#include <QtGlobal>

namespace AppConst {

static QString FromEnv(const char *name, const char *fallback)
{
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

QString MakerBaseURL()
{
  QString url = FromEnv("TARVO_MAKER_URL", TARVO_DEFAULT_MAKER_URL);
  if (!url.endsWith(u'/'))
    url += u'/';
  return url;
}

QString PublicIPServiceURL() { return FromEnv("TARVO_PUBLIC_IP_URL", TARVO_DEFAULT_PUBLIC_IP_URL); }
QString ISTPHost() { return FromEnv("TARVO_ISTP_HOST", TARVO_DEFAULT_ISTP_HOST); }
QString TranslateHost() { return FromEnv("TARVO_TRANSLATE_HOST", TARVO_DEFAULT_TRANSLATE_HOST); }

QString ProgramyRoot()
{
  const QString root = qEnvironmentVariable("TARVO_PROGRAMY_ROOT");
  return root.isEmpty() ? QDir::homePath() : QDir::cleanPath(root);
}

TBuildVersion BuildVersion() { return {TARVO_VERSION_MAJOR, TARVO_VERSION_MINOR, TARVO_VERSION_PATCH}; }

} // namespace AppConst
