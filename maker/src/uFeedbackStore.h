#pragma once
#include <QAtomicInteger>
#include <QByteArray>
#include <QString>

// Keeps what users send from the feedback page: one JSON file per message in the data folder.
class TFeedbackStore {
public:
  struct TAnswer {
    int Status = 200;
    QByteArray Body; // JSON
  };

  explicit TFeedbackStore(const QString &AFolder);

  // ABody: the page's JSON object ("message" required; "name", "email", "category" and "rating"
  // optional).
  TAnswer Store(const QByteArray &ABody, const QString &ARemoteAddress);

  QString Folder() const { return FFolder; }

  static constexpr qsizetype MaxRequestSize = 64 * 1024;
  static constexpr qsizetype MaxMessageLength = 5000;

private:
  QString FFolder;
  QAtomicInteger<quint32> FCounter;
};
