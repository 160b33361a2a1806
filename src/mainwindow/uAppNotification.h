#pragma once
#include "plugins/PluginCommon.h"

#include <QEvent>
#include <QList>

#include <functional>

class QObject;
class QWidget;
class TBrowserFrame;

// A notification posted to the main window (AppMsgConst.h: new version, run-time errors, plugin
// news) with the one parameter it carries. Posted, so it is handled from the event loop after
// the work that raised it has finished.
class TAppNotification : public QEvent {
public:
  TAppNotification(QEvent::Type AType, int AWParam) : QEvent(AType), FWParam(AWParam) {}
  int WParam() const { return FWParam; }

  static void Post(QObject *AReceiver, QEvent::Type AType, int AWParam);

  // What the main window shows for the notifications.
  struct TTargets {
    QWidget *btnNewVer = nullptr;
    QWidget *btnWarning = nullptr;
    QWidget *btnPluginInfo = nullptr;
    std::function<void()> OpenNews; // the news page in a tab
    std::function<void()> Resize;   // the window's resize step
  };
  // Applies AEvent when it is one of the three notifications; false for any other event.
  static bool Handle(QEvent *AEvent, const TTargets &ATargets);

private:
  int FWParam;
};

// Gives every tab the installed and the offered plugins, then posts the plugin news to the main
// window: wParam 1 when there are news, else 0.
void RefreshTabPlugins(QObject *AMainWindow, const QList<TBrowserFrame *> &AFrames,
                       const QList<TPluginInfo> &AInstalled, const QList<TPluginInfo> &AOffered, bool AHasNews);
