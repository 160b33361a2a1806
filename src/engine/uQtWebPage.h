#pragma once
#include <QPointer>
#include <QWebEnginePage>

class QDialog;
class QMessageBox;
class QWebEngineProfile;
class QWidget;

// The engine's page with the program's own answers to what a page asks of the user: its
// JavaScript dialogs, shown as plain text and never outliving the tab, and addresses that only
// another application opens, which go there only when the user agrees.
class TQtWebPage : public QWebEnginePage {
  Q_OBJECT
public:
  explicit TQtWebPage(QWebEngineProfile *AProfile);

  // Deletes the page and AView now, or, while one of the page's dialogs runs, ends the dialog and
  // deletes both once its loop has returned: the engine still runs the page's call below it.
  void Release(QWidget *AView);
  // Schemes the engine or the program loads in a tab; anything else belongs to another application.
  static bool IsBrowserScheme(const QString &AScheme);

protected:
  void javaScriptAlert(const QUrl &ASecurityOrigin, const QString &AMessage) override;
  bool javaScriptConfirm(const QUrl &ASecurityOrigin, const QString &AMessage) override;
  bool javaScriptPrompt(const QUrl &ASecurityOrigin, const QString &AMessage, const QString &ADefaultValue,
                        QString *AResult) override;
  bool acceptNavigationRequest(const QUrl &AURL, NavigationType AType, bool AIsMainFrame) override;

private:
  // The view showing the page: the dialogs belong to its window.
  QWidget *DialogParent() const;
  QMessageBox *MessageBox(const QUrl &ASecurityOrigin, const QString &AMessage);
  // Runs ADialog modal to the page's window; false when it was not accepted or the tab went meanwhile.
  bool RunDialog(QDialog *ADialog);
  void AskToOpenOutside(const QUrl &AURL);

  int FDialogDepth = 0;
  QPointer<QDialog> FDialog;
  bool FReleased = false;
  QPointer<QWidget> FReleasedView;
  QPointer<QMessageBox> FOutsideQuestion;
};
