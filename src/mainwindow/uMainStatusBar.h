#pragma once
#include <QImage>
#include <QStatusBar>
#include <QStringList>

#include <functional>

// The main window's status bar: four panels, from the left the launch mode, the bank (drawn navy
// for bank 1), the plugin mark and the rest. Each panel has its hint, shown at once when the
// mouse moves onto it.
class TMainStatusBar : public QStatusBar {
  Q_OBJECT
public:
  enum TPanel { spLaunchMode, spBank, spPlugins, spRest, spCount };

  explicit TMainStatusBar(QWidget *AParent = nullptr);

  QString PanelText(int APanel) const { return FTexts.value(APanel); }
  void SetPanelText(int APanel, const QString &AText);
  int PanelWidth(int APanel) const { return FWidths.value(APanel); }
  QRect PanelRect(int APanel) const;
  int PanelAt(const QPoint &APos) const;
  QString PanelHint(int APanel) const;

  // The bank panel's text ("B:#" + bank), colours and hint.
  void SetBank(int ABank);
  int Bank() const { return FBank; }
  void SetPluginsLoaded(bool AValue);
  void SetPluginMark(const QImage &AImage);

  // A mouse press anywhere on the bar.
  std::function<void()> OnMouseDown;

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  bool event(QEvent *AEvent) override;
  void changeEvent(QEvent *AEvent) override;

private:
  void UpdatePanelWidths();
  void ShowHint(const QPoint &APos, const QPoint &AGlobalPos);

  QStringList FTexts;
  QList<int> FWidths;
  int FBank = 0;
  bool FPluginsLoaded = false;
  QImage FPluginMark;
  QString FShownHint;
};
