#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// An HTTP server on a free loopback port, running on its own thread for one test.
class TLocalHttpServer {
public:
  TLocalHttpServer();
  // HTTPS with the given PEM certificate (chain) and private key.
  TLocalHttpServer(const QString &ACertificateFile, const QString &APrivateKeyFile);
  ~TLocalHttpServer();

  httplib::Server &Server() { return *FServer; }
  // Starts listening on 127.0.0.1; call after the routes are set.
  void Start();
  int Port() const { return FPort; }
  QString URL(const QString &APath = QString()) const;

private:
  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  bool FSecure = false;
};
