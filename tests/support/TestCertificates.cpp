/*
 * Creates a test CA with openssl, signs a server certificate with it and enters the CA in an NSS
 * database with certutil. The tools run one after another in AFolder, where later steps read the
 * files of earlier ones, so their order matters and the first failure ends the run.
 */
#include "support/TestCertificates.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStringList>

namespace {

// Runs a tool in AFolder; its error output when it fails, else empty.
QString RunTool(const QString &AProgram, const QStringList &AArguments, const QString &AFolder)
{
  QProcess process;
  process.setWorkingDirectory(AFolder);
  process.start(AProgram, AArguments);
  // waitForFinished() is also false when the tool could not start. The text begins with the
  // program's name, so a failure is not mistaken for the empty string of success.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return AProgram + u": " + QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
  return QString();
}

} // namespace

QString MakeTrustedCertificate(const QString &AFolder, const QString &AHome)
{
  QDir().mkpath(AFolder);
  // The signing step takes the extensions from this file, not from the request. The address needs
  // an IP entry, as a DNS entry would not match it.
  WriteFileBytes(
      AFolder + u"/server.ext",
      "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  const QString nss = AHome + u"/.pki/nssdb";
  QDir().mkpath(nss);
  // -nodes and --empty-password keep the tools from asking for a password. -N makes the database
  // before -A adds to it, and "C,," trusts the CA for issuing server certificates only.
  const QList<QPair<QString, QStringList>> steps = {
      {"openssl",
       {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
        "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Tarvo Test CA", "-addext",
        "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}},
      {"openssl",
       {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key",
        "-out", "server.csr", "-subj", "/CN=127.0.0.1"}},
      {"openssl",
       {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-out",
        "server.crt", "-days", "2", "-extfile", "server.ext"}},
      {"certutil", {"-d", u"sql:" + nss, "-N", "--empty-password"}},
      {"certutil", {"-d", u"sql:" + nss, "-A", "-t", "C,,", "-n", "tarvo-test-ca", "-i", "ca.crt"}},
  };
  for (const auto &step : steps)
    if (const QString error = RunTool(step.first, step.second, AFolder); !error.isEmpty())
      return error;
  return QString();
}
