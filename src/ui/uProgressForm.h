#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TActivityIndicator;
class TFormShadow;

// A borderless progress window with a shadow (where windows are composed), over its owner: a
// title, a status line, a thin bar that shows progress or runs as a marquee, or a spinner, and a
// cancel button. While CriticalOperation is set it cannot be closed, by the user or by close();
// otherwise closing sets CancelRequested. It deletes itself, with its shadow, once closed, and
// raises OnDestroyed as it goes. Main thread.
class TProgressForm : public QWidget {
  Q_OBJECT
public:
  static constexpr int ShadowOffset = 5;

  explicit TProgressForm(QWidget *AOwner);
  ~TProgressForm() override;

  void ShowWithShadow();
  void ShowDeterminate(const QString &ATitle, const QString &AStatus, int AMax, bool ACritical);
  void ShowIndeterminate(const QString &ATitle, const QString &AStatus, bool ACritical);
  void ShowIndeterminateSpinner(const QString &ATitle, const QString &AStatus, bool ACritical);
  // The bar's position only while it shows progress; the status text always.
  void UpdateProgress(int AValue, const QString &AStatus);
  void UpdateStatus(const QString &AText);
  // Centred over AOwner, the shadow along.
  void UpdatePositionRelativeTo(const QWidget *AOwner);

  bool CancelRequested() const { return FCancelRequested; }
  bool CriticalOperation() const { return FCriticalOperation; }
  void SetCriticalOperation(bool AValue) { FCriticalOperation = AValue; }
  TFormShadow *FormShadow() const { return FFormShadow; }

  std::function<void()> OnDestroyed;

  QLabel *const lblTitle;
  QLabel *const lblStatus;
  QPushButton *const btnCancel;
  QProgressBar *const ProgressBar;
  TActivityIndicator *const ActivityIndicator;

protected:
  void showEvent(QShowEvent *AEvent) override;
  void moveEvent(QMoveEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void SetTexts(const QString &ATitle, const QString &AStatus, bool ACritical);
  void FollowWithShadow();

  bool FCancelRequested = false;
  bool FCriticalOperation = false;
  QPointer<TFormShadow> FFormShadow;
};
