/*
 * Carries notifications to the main window through Qt's event queue and applies them there. Post
 * queues an event, and Handle later turns it into button visibility, the news page and a resize.
 * RefreshTabPlugins updates the tabs first and then uses the same path to report plugin news.
 */
#include "mainwindow/uAppNotification.h"

#include "app/AppMsgConst.h"
#include "browser/uBrowserFrame.h"
#include "server/WebVersion.h"

#include <QCoreApplication>
#include <QWidget>

void TAppNotification::Post(QObject *AReceiver, QEvent::Type AType, int AWParam)
{
  // The event must be created with new: the queue takes ownership and deletes it after delivery.
  QCoreApplication::postEvent(AReceiver, new TAppNotification(AType, AWParam));
}

bool TAppNotification::Handle(QEvent *AEvent, const TTargets &ATargets)
{
  auto setVisible = [](QWidget *AButton, bool AVisible) {
    if (AButton)
      AButton->setVisible(AVisible);
  };
  const QEvent::Type type = AEvent->type();
  if (type == AppMsg::WM_NEW_VERSION) {
    // The event only says that the version information changed; the answer is read from
    // AppVersion() on handling. If there is no new version, the button is hidden and the news page
    // stays closed.
    const bool isNew = AppVersion().IsNewVersion;
    setVisible(ATargets.btnNewVer, isNew);
    if (isNew && ATargets.OpenNews)
      ATargets.OpenNews();
  } else if (type == AppMsg::WM_RUNTIME_ERRORS) {
    setVisible(ATargets.btnWarning, true);
  } else if (type == AppMsg::WM_PLUGIN_NEWS) {
    // An event of this type that is not a TAppNotification gives null here and hides the button,
    // as a parameter of 0 does.
    const auto *notification = dynamic_cast<const TAppNotification *>(AEvent);
    setVisible(ATargets.btnPluginInfo, notification && notification->WParam() != 0);
  } else {
    return false;
  }
  // Reached only for the three notifications, after the buttons have changed, so the resize step
  // works with their new visibility.
  if (ATargets.Resize)
    ATargets.Resize();
  return true;
}

void RefreshTabPlugins(QObject *AMainWindow, const QList<TBrowserFrame *> &AFrames,
                       const QList<TPluginInfo> &AInstalled, const QList<TPluginInfo> &AOffered, bool AHasNews)
{
  for (TBrowserFrame *frame : AFrames) {
    frame->SetPluginInfos(AInstalled);
    frame->SetAvailablePlugins(AOffered);
  }
  // Posted even without news, since the 0 is what hides a plugin button shown earlier.
  TAppNotification::Post(AMainWindow, AppMsg::WM_PLUGIN_NEWS, AHasNews ? 1 : 0);
}
