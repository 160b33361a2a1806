/*
 * Turns a submitted text into a navigation. SubmitAddressText handles the modifier keys and picks
 * the active tab, then NavigateInput resolves the text and sends it to a tab or to a new window.
 * The owner's callbacks do the work on tabs and windows, and each is tested before use because it
 * may be unset.
 */
#include "mainwindow/uAddressRules.h"

#include "browser/uBrowserFrame.h"

// Shift is tested first, so Shift+Alt opens a new window. Ctrl plays no part here and can be
// combined with either.
TAddressMode TAddressRules::ModeForShift(Qt::KeyboardModifiers AShift)
{
  if (AShift & Qt::ShiftModifier)
    return amNewWindow;
  if (AShift & Qt::AltModifier)
    return amNewTab;
  return amCurrentTab;
}

void TAddressRules::SubmitAddressText(const QString &AText, Qt::KeyboardModifiers AShift) const
{
  QString text = AText.trimmed();
  if (text.isEmpty())
    return;
  // Completion comes before the text is resolved, so Ctrl+Shift opens the completed address in a
  // new window.
  if (AShift & Qt::ControlModifier)
    text = AddressText::CompleteDomain(text, true);
  NavigateInput(text, GetActiveBrowser ? GetActiveBrowser() : nullptr, ModeForShift(AShift));
}

void TAddressRules::NavigateInput(const QString &AText, TBrowserFrame *AFrame, TAddressMode AMode) const
{
  TBrowserFrame *frame = AFrame;
  // AFrame is not used in this mode: the tab is created blank and then navigated like an existing
  // one.
  if (AMode == amNewTab)
    frame = CreateNewTab ? CreateNewTab(QStringLiteral("about:blank"), false, QString()) : nullptr;
  const QString text = AText.trimmed();
  if (!frame || text.isEmpty())
    return;
  const TAddressTarget target = AddressText::ResolveInput(text);
  // Returns before the address bar is touched, so the current tab and its text stay as they are.
  if (AMode == amNewWindow) {
    if (OpenNewWindow)
      OpenNewWindow(target.URL);
    return;
  }
  if (!target.ShownText.isEmpty() && SetAddressText)
    SetAddressText(target.ShownText);
  frame->Navigate(target.URL);
}
