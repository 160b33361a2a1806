#pragma once
#include "plugins/PluginCommon.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class TPluginLibrary;

// The host's record of one loaded plugin. Copies share the library; only the host unloads it,
// after which a copy's entry points must not be called.
struct TPlugin {
  std::shared_ptr<TPluginLibrary> Library;
  // The plugin's panel as CreatePlugin returned it; null once the plugin has deleted it.
  QPointer<QWidget> PanelHandle;
  // The panel's address as it was returned, for the log after the panel is gone.
  quintptr PanelAddress = 0;
  bool Loaded = false;
  bool Enabled = false;
  QString FileName;
  QImage Icon;
  qint32 ShowWidth = 0; // 0: the window's default
  QStringList Capabilities;
  TPluginInfo VersionInfo;

  TCreatePluginProc CreatePlugin = nullptr;
  TDestroyPluginProc DestroyPlugin = nullptr;
  TGetPluginInfoProc GetPluginInfo = nullptr;
  TEvaluatePageProc EvaluatePage = nullptr;
  TProcessFileProc ProcessFile = nullptr;
  TShowSetupFormProc ShowSetupForm = nullptr;
  TSetStatusCallbackProc SetStatusCallback = nullptr;
  TSetUICallbackProc SetUICallback = nullptr;
  TSetLogCallbackProc SetLogCallback = nullptr;

  bool HasCapability(const QString &ACapability) const
  {
    return Capabilities.contains(ACapability, Qt::CaseInsensitive);
  }
};
