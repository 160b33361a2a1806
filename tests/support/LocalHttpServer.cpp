#include "support/LocalHttpServer.h"

#include <httplib.h>

#include <chrono>

TLocalHttpServer::TLocalHttpServer() : FServer(std::make_unique<httplib::Server>()) {}

TLocalHttpServer::~TLocalHttpServer()
{
  FServer->stop();
  if (FThread.joinable())
    FThread.join();
}

void TLocalHttpServer::Start()
{
  FPort = FServer->bind_to_any_port("127.0.0.1");
  FThread = std::thread([this]() { FServer->listen_after_bind(); });
  while (!FServer->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

QString TLocalHttpServer::URL(const QString &APath) const
{
  return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(APath);
}
