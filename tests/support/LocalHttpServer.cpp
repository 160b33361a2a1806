/*
 * Wraps a cpp-httplib server: the constructor picks plain HTTP or TLS, Start binds and then
 * listens on a thread, and the destructor ends that thread.
 */
#include "support/LocalHttpServer.h"

#include <httplib.h>

#include <chrono>

TLocalHttpServer::TLocalHttpServer() : FServer(std::make_unique<httplib::Server>()) {}

TLocalHttpServer::TLocalHttpServer(const QString &ACertificateFile, const QString &APrivateKeyFile)
    : FServer(std::make_unique<httplib::SSLServer>(ACertificateFile.toLocal8Bit().constData(),
                                                   APrivateKeyFile.toLocal8Bit().constData())),
      FSecure(true)
{
}

TLocalHttpServer::~TLocalHttpServer()
{
  // Makes listen_after_bind return so the join can finish; without Start there is no thread to
  // join.
  FServer->stop();
  if (FThread.joinable())
    FThread.join();
}

void TLocalHttpServer::Start()
{
  // Bound before the thread starts, so FPort is set when Start returns.
  FPort = FServer->bind_to_any_port("127.0.0.1");
  FThread = std::thread([this]() { FServer->listen_after_bind(); });
  while (!FServer->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

QString TLocalHttpServer::URL(const QString &APath) const
{
  const QString scheme = FSecure ? QStringLiteral("https") : QStringLiteral("http");
  return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(FPort).arg(APath);
}
