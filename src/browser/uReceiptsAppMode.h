#pragma once
#include <QString>

// The launch mode the installed receipts application's version calls for: its window finds the
// browser by the window class of the mode.
namespace ReceiptsAppMode {

struct TSuggestion {
  QString Mode;      // "tarvo", "kelm" or "vant"
  QString Toast;     // what the settings page says
  QString ToastType; // "info" or "warning"
};

// By the version's first four parts: above 2.4.30.0 tarvo, from 2.4.5.118 up kelm, below vant.
TSuggestion Suggest(const QString &AVersion);

// The receipts application's program file under the receipts root.
QString ProgramFileName();

} // namespace ReceiptsAppMode
