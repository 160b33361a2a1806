/*
 * Stacks menu rows on a panel, fits the window's height to the visible ones and runs the opening
 * of submenus. Entering a submenu row starts a single-shot timer, whose end calls the row's
 * factory from FSubMenus and places the new window; leaving the row before that stops it.
 * FPendingItem is the row waited for and FSubMenu the open window, both guarded pointers that turn
 * null when their object is deleted. A closed menu passes through closeEvent and raises OnClose,
 * while a parent drops its submenu through Release, without that call.
 */
#include "ui/uBaseMenuForm.h"

#include "app/SegoeFonts.h"
#include "app/uLogger.h"
#include "ui/uMenuItemPanel.h"
#include "ui/uShadowForm.h"
#include "ui/uWindowShape.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

namespace {
unsigned long long Handle(const QWidget *AWidget) { return quintptr(AWidget); }
} // namespace

TfrmBaseMenu::TfrmBaseMenu(QWidget *AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      FPanel(new QWidget(this)), FSubMenuTimer(this)
{
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  FPanel->setObjectName(QStringLiteral("FPanel"));
  resize(MenuWidth, 0);
  FSubMenuTimer.setObjectName(QStringLiteral("FSubMenuTimer"));
  FSubMenuTimer.setInterval(SubMenuDelay);
  FSubMenuTimer.setSingleShot(true);
  connect(&FSubMenuTimer, &QTimer::timeout, this, &TfrmBaseMenu::DoSubMenuTimer);
}

TfrmBaseMenu::~TfrmBaseMenu() { delete FFormShadow; }

// Runs after construction, from Create, because a virtual BuildMenu called in the constructor
// would not reach the concrete menu's version.
void TfrmBaseMenu::Build()
{
  BuildMenu();
  AdjustHeight();
}

QList<TMenuItemPanel *> TfrmBaseMenu::Items() const
{
  // The child list is in order of creation, which makes it the row order as long as no row is
  // raised or lowered.
  return FPanel->findChildren<TMenuItemPanel *>(Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------------------------------------
// Rows

TMenuItemPanel *TfrmBaseMenu::AddItem(TMenuPanelType AType, bool AEnabled)
{
  auto *item = new TMenuItemPanel(FPanel, AType, AEnabled);
  // A child added to a panel already on screen stays hidden until shown, and AdjustHeight would
  // pass it over.
  item->show();
  return item;
}

TMenuItemPanel *TfrmBaseMenu::AddSpacer() { return AddItem(mptSpacer, true); }

TMenuItemPanel *TfrmBaseMenu::AddSeparator() { return AddItem(mptSeparator, true); }

TMenuItemPanel *TfrmBaseMenu::AddActionItem(char16_t AIcon, QAction *AAction, const QString &AHotKey)
{
  TMenuItemPanel *item = AddItem(mptCommand, AAction != nullptr);
  QString text;
  QString hotKey = AHotKey;
  if (AAction) {
    // Each "&" goes, not just the one marking the access key: "&Open" becomes "Open", but "A && B"
    // loses both.
    text = AAction->text().remove(u'&');
    if (!AAction->shortcut().isEmpty())
      hotKey = AAction->shortcut().toString(QKeySequence::NativeText);
  }
  item->SetMenuItem(IconFont::GlyphText(AIcon), text, hotKey, false);
  item->SetAction(AAction);
  item->OnMouseEnter = [this]() { DoMenuItemEnter(); };
  return item;
}

TMenuItemPanel *TfrmBaseMenu::AddSubMenuItem(char16_t AIcon, const QString &AText, TSubMenuFactory ASubMenu)
{
  TMenuItemPanel *item = AddItem(mptSubMenu, true);
  FSubMenus.insert(item, std::move(ASubMenu));
  item->OnSubMenuEnter = [this](TMenuItemPanel *AItem) { DoSubMenuEnter(AItem); };
  item->OnSubMenuLeave = [this](TMenuItemPanel *AItem) { DoSubMenuLeave(AItem); };
  item->SetMenuItem(IconFont::GlyphText(AIcon), AText, IconFont::GlyphText(TMenuItemPanel::ArrowGlyph), true);
  return item;
}

TMenuItemPanel *TfrmBaseMenu::AddBitmapSwitchItem(const QPixmap &ABitmap, const QString &AText,
                                                  std::function<void()> AOnClick, std::function<void()> AOnToggle,
                                                  bool AChecked)
{
  TMenuItemPanel *item = AddItem(mptSwitch, true);
  item->SetSwitchItemBitmap(ABitmap, AText, AChecked, std::move(AOnToggle));
  item->OnClick = std::move(AOnClick);
  return item;
}

void TfrmBaseMenu::UpdateMenuItems()
{
  for (TMenuItemPanel *item : Items())
    item->UpdateFromAction();
  AdjustHeight();
}

void TfrmBaseMenu::AdjustHeight()
{
  // Rows stack from the top, each with its margins; hidden rows take no room.
  int y = 0;
  for (TMenuItemPanel *item : Items()) {
    if (item->isHidden())
      continue;
    const QMargins margins = item->Margins();
    item->setGeometry(margins.left(), y + margins.top(), width() - margins.left() - margins.right(),
                      item->height());
    y += margins.top() + item->height() + margins.bottom();
  }
  FPanel->setGeometry(0, 0, width(), y);
  resize(width(), y);
}

void TfrmBaseMenu::resizeEvent(QResizeEvent *AEvent)
{
  QWidget::resizeEvent(AEvent);
  // AdjustHeight gives the panel the window's width before it resizes the window, so the resize
  // event it causes finds equal widths and does not lay out again. Only a width changed from
  // elsewhere gets through.
  if (FPanel->width() != width())
    AdjustHeight();
}

// ---------------------------------------------------------------------------------------------
// Showing

void TfrmBaseMenu::ShowWithShadow()
{
  // The mask is cut to the size the window has now, so the rows must be laid out before this;
  // ShowBelow sees to it through UpdateMenuItems.
  setMask(RoundRectRegion(1, 1, width() - 1, height() - 1, 20, 20));
  if (!FFormShadow) {
    FFormShadow = TFormShadow::ShowNewBehind(this, ShadowOffset, ShadowOffset);
    if (FFormShadow)
      LogFmt("FORMSHADOW | HANDLE=%llx", Handle(FFormShadow));
  }
  show();
  raise();
}

void TfrmBaseMenu::ShowBelow(const QWidget *AButton)
{
  UpdateMenuItems();
  const QPoint bottomRight = AButton->mapToGlobal(QPoint(AButton->width(), AButton->height()));
  move(bottomRight.x() - width(), bottomRight.y());
  ShowWithShadow();
}

// ---------------------------------------------------------------------------------------------
// Submenus

void TfrmBaseMenu::DoMenuItemEnter()
{
  LogLine(QStringLiteral("SUBMENU | MENUITEM_ENTER | CALLER=\"DoMenuItemEnter\""));
}

void TfrmBaseMenu::DoSubMenuEnter(TMenuItemPanel *AItem)
{
  LogFmt("SUBMENU_ENTER | ITEM=%p", static_cast<void *>(AItem));
  if (FSubMenu) {
    // The open submenu stays, also when another submenu row is entered.
    LogLine(QStringLiteral("SUBMENU_ENTER | FSubMenu | ASSIGNED"));
    return;
  }
  FPendingItem = AItem;
  FSubMenuTimer.start();
}

void TfrmBaseMenu::DoSubMenuLeave(TMenuItemPanel *AItem)
{
  // A leave from a row no longer waited for must not cancel the wait of the row entered since.
  if (AItem != FPendingItem)
    return;
  FSubMenuTimer.stop();
  FPendingItem = nullptr;
}

void TfrmBaseMenu::DoSubMenuTimer()
{
  LogFmt("SUBMENU_TIMER | ITEM=%p", static_cast<void *>(FPendingItem.data()));
  FSubMenuTimer.stop();
  // The row may have been deleted during the wait, and a row without a factory yields an empty
  // function, which tests false.
  if (FPendingItem && FSubMenus.value(FPendingItem)) {
    OpenSubMenu(FPendingItem);
    FPendingItem = nullptr;
  }
}

void TfrmBaseMenu::OpenSubMenu(TMenuItemPanel *AItem)
{
  LogFmt("SUBMENU_OPEN | ITEM=%p", static_cast<void *>(AItem));
  if (FSubMenu)
    FSubMenu->Release();
  // A tool window of this menu's, so it stays above it.
  FSubMenu = FSubMenus.value(AItem)(this);
  LogFmt("SUBMENU_OPEN | HANDLE=%llx", Handle(FSubMenu));

  const QPoint rowTopLeft = AItem->mapToGlobal(QPoint(0, 0));
  const QScreen *screen = QGuiApplication::screenAt(rowTopLeft);
  if (!screen)
    screen = this->screen();
  const QRect work = screen->availableGeometry();
  // The factory must hand over a menu already built, as Create does, because its size decides the
  // side.
  const QSize size = FSubMenu->size();
  // The work area's right and bottom edges, the first pixels outside it.
  const int workRight = work.x() + work.width();
  const int workBottom = work.y() + work.height();
  // The submenu overlaps its row by 4 pixels. A row at 1500, 300 wide, puts it at 1796; if it is
  // 300 wide too and the work area ends at 1920, it does not fit and goes to 1500 - 300 + 4 =
  // 1204.
  int x = rowTopLeft.x() + AItem->width() - 4;
  if (x + size.width() > workRight)
    x = rowTopLeft.x() - size.width() + 4;
  int y = rowTopLeft.y();
  if (y + size.height() > workBottom)
    y = workBottom - size.height();
  // Left and top win over right and bottom, so a submenu larger than the work area still shows its
  // first rows.
  FSubMenu->move(qMax(x, work.x()), qMax(y, work.y()));
  FSubMenu->ShowWithShadow();

  const QWidget *active = QApplication::activeWindow();
  LogFmt("SUBMENU | HANDLE=%llx", Handle(FSubMenu));
  LogFmt("SUBMENU | ACTIVE=%d", active == FSubMenu ? 1 : 0);
  LogFmt("SUBMENU | FOREGROUND=%llx", Handle(active));
  FSubMenu->raise();
}

void TfrmBaseMenu::CloseSubMenu()
{
  LogLine(QStringLiteral("SUBMENU | CLOSE"));
  FSubMenuTimer.stop();
  FPendingItem = nullptr;
  if (FSubMenu)
    FSubMenu->Release();
  // The released window lives until the event loop deletes it, so the guarded pointer is not null
  // yet; left as it is, DoSubMenuEnter would still take the submenu for open.
  FSubMenu = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Closing

void TfrmBaseMenu::Release()
{
  if (FSubMenu)
    FSubMenu->Release();
  FSubMenuTimer.stop();
  HideShadow();
  hide();
  // Deletion waits for the event loop, so a handler of this window that is still running can
  // finish; hide() takes it off the screen at once.
  deleteLater();
}

void TfrmBaseMenu::HideShadow()
{
  if (FFormShadow)
    FFormShadow->hide();
}

void TfrmBaseMenu::closeEvent(QCloseEvent *AEvent)
{
  LogLine(QStringLiteral("SUBMENU | CLOSE_REQUEST | CALLER=\"DoClose\""));
  CloseSubMenu();
  HideShadow();
  AEvent->accept();
  // The window still exists here; its deletion follows the accepted close.
  if (OnClose)
    OnClose();
}
