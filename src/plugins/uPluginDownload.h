#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// One plugin package fetched into a new private file of the temporary folder (a name nobody can
// foresee), with its log lines. The transfer is given up when no data arrives for the time-out
// or the package grows past its limit. The file lives as long as the object. Main thread.
class TPluginDownload : public QObject {
  Q_OBJECT
public:
  // ASuccess false: AMessage is the failure's message for the user.
  using TDoneEvent = std::function<void(bool ASuccess, const QString &AMessage)>;

  TPluginDownload(QNetworkAccessManager *ANetwork, QObject *AParent = nullptr);
  ~TPluginDownload() override;

  // Starts the GET of AURL; ADone runs once, later, on the main thread (also when the start
  // fails). APluginName names the plugin in the log.
  void Start(const QString &AURL, const QString &ATempFolder, const QString &APluginName, int ATimeoutMs,
             qint64 AMaxBytes, TDoneEvent ADone);
  // The package, still open as it was written, to be read from there: its name, when the file
  // has one, may by then lead elsewhere. Valid after a successful download while the object lives.
  QFile *Package() const;

private:
  void ReceiveData();
  void Finished();
  void Fail(const QString &AMessage);
  void Done(bool ASuccess, const QString &AMessage);

  QNetworkAccessManager *FNetwork;
  std::unique_ptr<QTemporaryFile> FFile;
  QPointer<QNetworkReply> FReply;
  QString FPluginName;
  qint64 FMaxBytes = 0;
  // Why the transfer was given up by us, when it was.
  QString FAbortReason;
  TDoneEvent FDone;
};
