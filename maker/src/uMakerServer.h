#pragma once
#include "uContentFolder.h"
#include "uFeedbackStore.h"
#include "uServerInfoService.h"

#include <QString>

#include <memory>

class TMakerConfig;
class TPageTemplate;

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

struct TMakerOptions {
  QString ContentFolder; // served under "/Tarvo/"
  QString PackagesFolder; // built plugin packages, served under "/Tarvo/packages/" first
  QString ConfigFile;    // versions, runtime errors, offered plugins (JSON)
  QString DataFolder;    // where feedback is kept
  QString BindAddress = QStringLiteral("127.0.0.1");
  int Port = 8080;  // 0: any free port
  QString CertFile; // both set: HTTPS
  QString KeyFile;
};

// The maker's web server: the internal pages under "/Tarvo/", the server-info endpoint, the
// feedback store and the plugin packages.
class TMakerServer {
public:
  explicit TMakerServer(const TMakerOptions &AOptions);
  ~TMakerServer();
  TMakerServer(const TMakerServer &) = delete;
  TMakerServer &operator=(const TMakerServer &) = delete;

  // Opens the listening socket; false with AError set when that fails.
  bool Bind(QString &AError);
  int Port() const { return FPort; }
  // "http(s)://address:port/Tarvo/"
  QString BaseURL() const;
  // Serves until Stop; false when it could not.
  bool Run();
  // May be called from any thread.
  void Stop();

private:
  void SetUpRoutes();
  QString RequestBaseURL(const httplib::Request &ARequest, bool &AValid) const;
  // The configuration and a page template of the content folder; false (and a note on stderr)
  // when either cannot be read.
  bool LoadPage(const QString &ATemplate, TMakerConfig &AConfig, TPageTemplate &APage) const;
  void ServeFile(const httplib::Request &ARequest, httplib::Response &AResponse) const;
  void ServeRuntimeErrors(const httplib::Request &ARequest, httplib::Response &AResponse) const;
  void ServePluginsPage(const httplib::Request &ARequest, httplib::Response &AResponse) const;
  void ServeServerInfo(const httplib::Request &ARequest, httplib::Response &AResponse) const;
  void ServeFeedback(const httplib::Request &ARequest, httplib::Response &AResponse);

  TMakerOptions FOptions;
  TContentFolder FContent;
  TServerInfoService FServerInfo;
  TFeedbackStore FFeedback;
  std::unique_ptr<httplib::Server> FServer;
  int FPort = 0;
};
