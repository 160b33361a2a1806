/*
 * Downloads an address either into memory (Fetch) or into a file (Save), and works out file names
 * for the save dialog. Both downloads start with Get, which sets the request's headers and cache
 * and cookie rules, and report through a handler once the reply has finished. Save streams: its
 * two slots share the file and a failure flag, and the last slot decides between commit and
 * cancel.
 */
#include "commands/uImageDownloader.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <memory>

namespace {

// Also called while data is still arriving, when the status is already known. An HTTP reply
// without a status reads as 0 and so fails.
bool Succeeded(QNetworkReply *AReply)
{
  const int status = AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Addresses without HTTP (data:, file:) have no status and succeed by having no error.
  const bool http = AReply->url().scheme().startsWith(u"http");
  return AReply->error() == QNetworkReply::NoError && (!http || (status >= 200 && status < 300));
}

} // namespace

TImageDownloader::TImageDownloader(QObject *AParent) : QObject(AParent) {}

// The caller has to dispose of the reply; Fetch and Save do so when it finishes.
QNetworkReply *TImageDownloader::Get(const QString &AURL)
{
  QNetworkRequest request{QUrl(AURL)};
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Manual: the client neither sends nor keeps cookies.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  return FNetwork.get(request);
}

void TImageDownloader::Fetch(const QString &AURL, TFetched AHandler)
{
  QNetworkReply *reply = Get(AURL);
  connect(reply, &QNetworkReply::finished, this, [reply, handler = std::move(AHandler)]() {
    // Deferred because the reply is still emitting its signal; its data can be read until control
    // returns to the event loop.
    reply->deleteLater();
    const bool ok = Succeeded(reply);
    if (handler)
      handler(ok, ok ? reply->readAll() : QByteArray());
  });
}

void TImageDownloader::Save(const QString &AURL, const QString &AFileName, TSaved AHandler)
{
  QNetworkReply *reply = Get(AURL);
  // Shared by both slots, so the file and the flag last as long as either connection does.
  auto file = std::make_shared<QSaveFile>(AFileName);
  auto failed = std::make_shared<bool>(false);
  // Blocks go to the file as they arrive, once the answer is known to be a success.
  connect(reply, &QNetworkReply::readyRead, this, [reply, file, failed]() {
    if (*failed)
      return;
    // The file is opened at the first block of a good answer. The body of a 404 page sets the flag
    // instead, and no file is opened for it.
    if (!file->isOpen() && (!Succeeded(reply) || !file->open(QIODevice::WriteOnly))) {
      *failed = true;
      return;
    }
    if (file->write(reply->readAll()) < 0)
      *failed = true;
  });
  connect(reply, &QNetworkReply::finished, this, [reply, file, failed, handler = std::move(AHandler)]() {
    reply->deleteLater();
    bool ok = !*failed && Succeeded(reply);
    if (ok && !file->isOpen())
      ok = file->open(QIODevice::WriteOnly); // an empty image
    // Bytes that no readyRead slot has taken are written first; commit then replaces the target,
    // and its failure is reported as well.
    if (ok)
      ok = file->write(reply->readAll()) >= 0 && file->commit();
    else if (file->isOpen())
      file->cancelWriting();
    if (handler)
      handler(ok);
  });
}

QString TImageDownloader::ProposedFileName(const QString &AURL) { return QUrl(AURL).fileName(); }

// Only the last suffix is exchanged. For /tmp/cat.jpg and an address ending in photo.png, 4
// characters (".jpg") are cut and the result is /tmp/cat.png; "a.b.jpg" would keep "a.b".
QString TImageDownloader::WithImageExtension(const QString &AChosen, const QString &AURL)
{
  const QFileInfo chosen(AChosen);
  const QString suffix = QFileInfo(ProposedFileName(AURL)).suffix();
  QString base = chosen.fileName();
  if (!chosen.suffix().isEmpty())
    base.chop(chosen.suffix().size() + 1);
  const QString name = suffix.isEmpty() ? base : base + u'.' + suffix;
  // QFileInfo gives "." as the path of a bare name too. Such a name is returned bare, while a
  // typed "./" is kept.
  return chosen.path() == u"." && !AChosen.startsWith(u"./") ? name : QDir(chosen.path()).filePath(name);
}
