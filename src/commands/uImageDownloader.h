#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkReply;

// Fetches an image of a page outside the browser's profile: a client of its own that sends no
// cookies and keeps none, asks the server every time and says it is "MyApp". Only a 2xx answer
// counts; a saved file is written beside its target and put in its place only when the whole
// image has arrived, so a failure never harms a file that was there. Main thread.
class TImageDownloader : public QObject {
  Q_OBJECT
public:
  static constexpr const char *UserAgent = "MyApp";

  explicit TImageDownloader(QObject *AParent = nullptr);

  using TFetched = std::function<void(bool AOk, const QByteArray &ABody)>;
  using TSaved = std::function<void(bool AOk)>;

  void Fetch(const QString &AURL, TFetched AHandler);
  void Save(const QString &AURL, const QString &AFileName, TSaved AHandler);

  // The name a save dialog proposes: the last segment of the address's path (no query, no fragment).
  static QString ProposedFileName(const QString &AURL);
  // The chosen name with the extension of the address's last segment in place of its own, or
  // without one when that segment has none.
  static QString WithImageExtension(const QString &AChosen, const QString &AURL);

private:
  QNetworkReply *Get(const QString &AURL);

  QNetworkAccessManager FNetwork;
};
