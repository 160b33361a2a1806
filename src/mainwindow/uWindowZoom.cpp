/*
 * Changes the zoom of the active tab's browser and passes the result to the places that show it.
 * The popup's buttons call back into Step, which sets the factor and ends in UpdateDisplays. That
 * reads the factor back from the browser, so no copy of it is kept here.
 */
#include "mainwindow/uWindowZoom.h"

#include "browser/uBrowserFrame.h"
#include "commands/uZoomLevels.h"
#include "engine/uWebBrowser.h"
#include "mainwindow/uAddressRow.h"
#include "mainwindow/uTabHost.h"
#include "mainwindow/uURLDisplay.h"
#include "mainwindow/uZoomForm.h"
#include "ui/uGlyphButton.h"

TWindowZoom::TWindowZoom(QWidget *AWindow, TTabHost *ATabs, TAddressRow *ARow)
    : QObject(AWindow), FWindow(AWindow), FTabs(ATabs), FRow(ARow)
{
}

// The popup frees itself when closed, so the pointer may already be null, which delete ignores.
TWindowZoom::~TWindowZoom() { delete FPopup.data(); }

void TWindowZoom::Step(int AValue)
{
  if (AValue < -1 || AValue > 1)
    return;
  TBrowserFrame *frame = FTabs->ActiveFrame();
  if (!frame || !frame->Browser()->Initialized())
    return;
  TWebBrowser *browser = frame->Browser();
  const double factor = ZoomLevels::SteppedFactor(browser->ZoomFactor(), AValue);
  // An unchanged factor is not set again, but the displays are refreshed all the same.
  if (!qFuzzyCompare(factor, browser->ZoomFactor()))
    browser->SetZoomFactor(factor);
  UpdateDisplays();
}

void TWindowZoom::UpdateDisplays()
{
  FRow->UpdateZoomIndicator();
  const TBrowserFrame *frame = FTabs->ActiveFrame();
  if (!frame || !frame->Browser()->Initialized())
    return;
  const double factor = frame->Browser()->ZoomFactor();
  if (FPopup)
    FPopup->ShowZoom(factor);
  Q_EMIT zoomShown(factor);
}

void TWindowZoom::ClosePopup()
{
  if (FPopup)
    FPopup->close();
}

void TWindowZoom::ShowPopup()
{
  ClosePopup();
  FPopup = new TfrmZoomScreen(FWindow);
  FPopup->OnZoomOut = [this]() { Step(-1); };
  FPopup->OnZoomIn = [this]() { Step(1); };
  FPopup->OnZoomReset = [this]() { Step(0); };
  const QWidget *button = FRow->URLDisplay->btnZoom;
  // With the button's right edge at x = 900 and a popup 324 wide, the popup starts at x = 576.
  const QPoint below = button->mapToGlobal(QPoint(button->width(), button->height()));
  // Under the button, its right edge at the button's right edge.
  FPopup->ShowWithShadow(QPoint(below.x() - FPopup->width(), below.y()));
  // The new popup's label starts at a fixed 100 %; this gives it the tab's real factor.
  UpdateDisplays();
}
