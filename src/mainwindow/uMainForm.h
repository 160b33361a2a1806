#pragma once
#include "app/uAppSettings.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class TDebugLogger;
class QLabel;

// The program's one top-level window per process. It owns the per-process stores and services,
// creates them in a fixed order and frees them in reverse when it is destroyed.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget *AParent = nullptr);
  ~TMainForm() override;

  // Where the window is now, as the settings file stores it.
  TWindowPlacement CurrentPlacement() const;

  // Scales a size given at 96 dots per inch to the screen's pixel density.
  int Scaled(int APixels) const;

protected:
  bool event(QEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void ApplyStartPosition();
  void OnWVInitialized();

  std::unique_ptr<TDebugLogger> FLogger;
  QStringList FStartupURLs;
  bool FStartupLoading = false;
  int FStartupIndex = 0;
  bool FSettingsSaved = false;
  QLabel *FStatusMode = nullptr;
  QLabel *FStatusBank = nullptr;
};
