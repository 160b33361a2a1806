#pragma once
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class TBrowserFrame;

// The tab's side of the settings page: the script that fills the page, and the page's requests
// (save the settings with the launch mode, clear browsing data, plugin requests, the PDF handler,
// the receipts application's version), each accepted only from the maker's pages and answered with
// the page's toasts. A child of its tab, made by the tab's owner; main thread only.
class TSettingsBridge : public QObject {
  Q_OBJECT
public:
  // Registers the page's message types and the filling on AFrame, and becomes its child.
  explicit TSettingsBridge(TBrowserFrame &AFrame);
  TSettingsBridge(const TSettingsBridge &) = delete;
  TSettingsBridge &operator=(const TSettingsBridge &) = delete;

  // The filling of the page, with the tab's plugin lists.
  QString FillScript() const;

  // Set by the owner. Writes the settings file; throws std::exception when it cannot. Without
  // it the record is saved with the window placement it holds.
  std::function<void()> SaveSettings;
  // The program whose launch-mode markers the page changes.
  QString ExecutablePath;
  // The bank's engine profile, whose site data "clear all data" marks for the next start.
  QString ProfileFolder;

private:
  void ApplySettings(const QJsonObject &AMessage);
  // The toast that follows a save: AMarkerFailed says the launch mode could not be changed.
  void ReportSaved(int ALevel, bool AMarkerFailed);
  void PdfAction(const QJsonObject &AMessage);
  void ClearCache();
  void ClearCookies();
  void ClearAllData();
  void TryFindApp();
  void Toast(const char *AText, const char *AType, int ASeconds);

  TBrowserFrame &FFrame;
};
