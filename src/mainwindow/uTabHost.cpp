/*
 * Keeps a tab strip and a stack of pages in step, with one TTabSheet and its browser frame for
 * each tab. The strip stores the page pointer as tab data, so a lookup by index goes from the
 * strip to the page and on to its frame. User actions on the strip come back through the callbacks
 * set in the constructor. Frame events arrive through those set in ConnectFrame, which update the
 * strip or are handed on to the window. Strip and stack must hold the same order, because
 * SwitchTab uses one index for both.
 */
#include "mainwindow/uTabHost.h"

#include "browser/uBrowserFrame.h"
#include "engine/uWebBrowser.h"
#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "ui/uChromeTabs.h"
#include "commands/uHotKey.h"
#include "mainwindow/uTabSheet.h"

#include <QStackedWidget>

namespace {
const QString NewTabCaption = QStringLiteral("Nová karta");
const QString AboutBlank = QStringLiteral("about:blank");
} // namespace

TTabHost::TTabHost(QWidget *AStripParent, QWidget *APagesParent, TFaviconCache *ACache,
                   TBrowserFactory AFactory)
    : QObject(AStripParent), ChromeTabs1(new TChromeTabs(AStripParent)),
      PageControl1(new QStackedWidget(APagesParent)), FFaviconCache(ACache), FBrowserFactory(std::move(AFactory))
{
  ChromeTabs1->setObjectName(QStringLiteral("ChromeTabs1"));
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Tabs store only an image index; the picture is fetched from the cache's image list when the
  // strip asks for it.
  ChromeTabs1->SetImageSource([cache = FFaviconCache](int index) { return cache->Images()->Image(index); });
  ChromeTabs1->OnActiveTabChanged = [this]() { StripActiveTabChanged(); };
  ChromeTabs1->OnCloseButtonClick = [this](int index) { CloseTab(index); };
  ChromeTabs1->OnTabMoved = [this](int from, int to) { StripTabMoved(from, to); };
}

TTabHost::~TTabHost() = default;

// The frame is found as a direct child of the page instead of being kept in a field. A null page,
// or one whose frame has not been made yet, gives null.
TBrowserFrame *TTabHost::FrameOfPage(const QWidget *APage)
{
  return APage ? APage->findChild<TBrowserFrame *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int TTabHost::Count() const { return PageControl1->count(); }

int TTabHost::ActiveIndex() const { return ChromeTabs1->ActiveTabIndex(); }

// Asks the stack, while ActiveIndex asks the strip. AddTab switches the stack first, so events
// raised while AStart runs already count as coming from the active tab.
TTabSheet *TTabHost::ActivePage() const { return qobject_cast<TTabSheet *>(PageControl1->currentWidget()); }

TBrowserFrame *TTabHost::ActiveFrame() const { return FrameOfPage(ActivePage()); }

TBrowserFrame *TTabHost::FrameAt(int AIndex) const { return FrameOfPage(ChromeTabs1->TabData(AIndex)); }

// Gives -1 for a frame whose tab has been closed: its page lives on until deleteLater takes
// effect, but the strip no longer knows it. Event handlers rely on this to ignore late events.
int TTabHost::IndexOfFrame(const TBrowserFrame *AFrame) const
{
  for (int i = 0; i < ChromeTabs1->TabCount(); ++i)
    if (FrameAt(i) == AFrame)
      return i;
  return -1;
}

QList<TBrowserFrame *> TTabHost::Frames() const
{
  QList<TBrowserFrame *> frames;
  for (int i = 0; i < ChromeTabs1->TabCount(); ++i)
    if (TBrowserFrame *frame = FrameAt(i))
      frames << frame;
  return frames;
}

// Page, strip tab and frame are made in this order so that IndexOfFrame already finds the tab when
// AStart raises events. AStart is called without a check and must not be empty. The strip index is
// taken before it runs, so AStart must not close or move tabs.
TBrowserFrame *TTabHost::AddTab(bool ABlank, const QString &ANavigationSection,
                                const std::function<void(TBrowserFrame *)> &AStart)
{
  auto *page = new TTabSheet(PageControl1);
  page->SetCaption(NewTabCaption);
  page->SetAwaitingAddress(ABlank);
  PageControl1->addWidget(page);
  PageControl1->setCurrentWidget(page);

  const int index = ChromeTabs1->AddTab(page->Caption(), page);

  auto *frame = new TBrowserFrame(page, FBrowserFactory ? FBrowserFactory() : nullptr);
  frame->SetFaviconCache(FFaviconCache);
  frame->SetNavigationSection(ANavigationSection);
  frame->FindHotKey = &HotKey::FindHotKey;
  page->AddFilling(frame);
  // Connected before AStart, otherwise events of the first navigation would be lost.
  ConnectFrame(frame);
  AStart(frame);

  // StripActiveTabChanged hands the page's frame to the window, so the frame has to be in place
  // and started by now.
  ChromeTabs1->SetActiveTabIndex(index);
  ChromeTabs1->SetTabImageIndex(index, ABlank ? FFaviconCache->NewTabIconIndex()
                                              : FFaviconCache->DefaultPageIconIndex());
  return frame;
}

// The comparison is made when the event arrives. Events of a background tab are dropped, not kept
// for later, so the window has to read the frame's state afresh on OnActiveTabChanged.
template <typename THandler, typename... TArgs>
void TTabHost::PassOnFromActive(const THandler &AHandler, TBrowserFrame *AFrame, TArgs &&...AArgs) const
{
  if (AHandler && AFrame && AFrame == ActiveFrame())
    AHandler(AFrame, std::forward<TArgs>(AArgs)...);
}

// The lambdas read the On... fields when an event arrives, so the window may set or change its
// handlers after a tab was made. A handler that is not set is skipped.
void TTabHost::ConnectFrame(TBrowserFrame *AFrame)
{
  AFrame->OnTitleChanged = [this](TBrowserFrame *sender) { FrameTitleChanged(sender); };
  AFrame->OnURLChanged = [this](TBrowserFrame *sender) { FrameURLChanged(sender); };
  AFrame->OnLoadingStateChanged = [this](TBrowserFrame *sender) { FrameLoadingStateChanged(sender); };
  AFrame->OnNavStateChanged = [this](TBrowserFrame *sender) { PassOnFromActive(OnActiveNavStateChanged, sender); };
  AFrame->OnSecurityChanged = [this](TBrowserFrame *sender) { PassOnFromActive(OnActiveSecurityChanged, sender); };
  AFrame->OnZoomChanged = [this](TBrowserFrame *sender) { PassOnFromActive(OnActiveZoomChanged, sender); };
  AFrame->OnCanTranslate = [this](TBrowserFrame *sender) { PassOnFromActive(OnActiveCanTranslate, sender); };
  AFrame->OnNavigationStarting = [this](TBrowserFrame *sender, const QString &url) {
    PassOnFromActive(OnActiveNavigationStarting, sender, url);
  };
  AFrame->OnPageReady = [this](TBrowserFrame *sender, const QString &url) {
    PassOnFromActive(OnActivePageReady, sender, url);
  };
  AFrame->OnPluginData = [this](TBrowserFrame *sender, const QHash<QString, QString> &fields) {
    PassOnFromActive(OnActivePluginData, sender, fields);
  };
  AFrame->OnProcessDownload = [this](TBrowserFrame *, const QString &input, QString &output) {
    if (OnProcessDownload)
      OnProcessDownload(input, output);
  };
  AFrame->OnPluginInstall = [this](const QString &name) {
    if (OnPluginInstall)
      OnPluginInstall(name);
  };
  AFrame->OnPluginUninstall = [this](const QString &name) {
    if (OnPluginUninstall)
      OnPluginUninstall(name);
  };
  AFrame->OnPluginSetup = [this](const QString &name) {
    if (OnPluginSetup)
      OnPluginSetup(name);
  };
  // The index is looked up at the time of the request, since tabs may have been moved or closed
  // after the frame was connected.
  AFrame->OnCloseRequest = [this](TBrowserFrame *sender) {
    if (const int index = IndexOfFrame(sender); index >= 0)
      CloseTab(index);
  };
  // A page's new window and a tab it asks for both become tabs of this window.
  AFrame->OnNewWindow = [this](TBrowserFrame *, const QString &url) {
    if (OnPageOpensTab)
      OnPageOpensTab(url);
  };
  AFrame->OnOpenTab = [this](const QString &url) {
    if (OnOpenTab)
      OnOpenTab(url);
  };
  AFrame->OnHistoryAdd = [this](TBrowserFrame *, const QString &url, const QString &title) {
    if (OnHistoryAdd)
      OnHistoryAdd(url, title);
  };
  AFrame->OnHotKey = [this](THotKeyAction action) {
    if (OnHotKey)
      OnHotKey(action);
  };
  AFrame->OnContextMenuAction = [this](TBrowserFrame *sender, int selection, int editable, const QString &data) {
    if (OnContextMenuAction)
      OnContextMenuAction(sender, selection, editable, data);
  };
  AFrame->OnStartupPageReady = [this](TBrowserFrame *sender, const QString &url) {
    if (OnStartupPageReady)
      OnStartupPageReady(sender, url);
  };
}

void TTabHost::FrameTitleChanged(TBrowserFrame *AFrame)
{
  const int index = IndexOfFrame(AFrame);
  if (index < 0)
    return;
  const QString title = AFrame->GetDocumentTitle();
  // The unchecked cast relies on AddTab putting nothing but TTabSheet pointers into the strip's
  // tab data.
  static_cast<TTabSheet *>(ChromeTabs1->TabData(index))->SetCaption(title.isEmpty() ? NewTabCaption : title);
  ChromeTabs1->SetTabCaption(index, title);
}

void TTabHost::FrameURLChanged(TBrowserFrame *AFrame)
{
  // The icon of the new address as far as it is known; a page icon that arrives later replaces it.
  if (const int index = IndexOfFrame(AFrame); index >= 0) {
    const QString url = AFrame->CurrentURL();
    int image = FFaviconCache->GetIconIndex(url);
    // A negative index means that the cache has no icon for the address.
    if (image < 0)
      image = url == AboutBlank ? FFaviconCache->NewTabIconIndex() : FFaviconCache->DefaultPageIconIndex();
    ChromeTabs1->SetTabImageIndex(index, image);
  }
  if (OnAddressesChanged)
    OnAddressesChanged();
  PassOnFromActive(OnActiveURLChanged, AFrame);
}

void TTabHost::FrameLoadingStateChanged(TBrowserFrame *AFrame)
{
  if (const int index = IndexOfFrame(AFrame); index >= 0)
    ChromeTabs1->SetTabSpinning(index, AFrame->IsLoading());
  PassOnFromActive(OnActiveLoadingStateChanged, AFrame);
}

// The frame is told to close while its page is still whole. The page leaves the stack before the
// strip drops the tab. An index without a page is ignored.
void TTabHost::CloseTab(int AIndex)
{
  auto *page = qobject_cast<TTabSheet *>(ChromeTabs1->TabData(AIndex));
  if (!page)
    return;
  if (ChromeTabs1->TabCount() == 1) {
    if (OnLastTabClose)
      OnLastTabClose();
    return;
  }
  if (TBrowserFrame *frame = FrameOfPage(page))
    frame->BeginClose();
  // Removal leaves the page a child of the stack, which is how DestroyAll still finds it while it
  // waits for deletion.
  PageControl1->removeWidget(page);
  // Later: the request may come from inside one of the tab's own events.
  page->deleteLater();
  ChromeTabs1->DeleteTab(AIndex);
  if (OnAddressesChanged)
    OnAddressesChanged();
}

void TTabHost::CloseActiveTab()
{
  if (const int index = ChromeTabs1->ActiveTabIndex(); index >= 0)
    CloseTab(index);
}

// Goes by the stack's children and not by the strip, and tells the frames to close before the
// first page is deleted. A page closed earlier gets BeginClose a second time here. The strip is
// not emptied, so its tab data must not be used afterwards.
void TTabHost::DestroyAll()
{
  const auto pages = PageControl1->findChildren<TTabSheet *>(QString(), Qt::FindDirectChildrenOnly);
  for (TTabSheet *page : pages)
    if (TBrowserFrame *frame = FrameOfPage(page))
      frame->BeginClose();
  // Deleting a page directly also cancels a deleteLater still pending for it, so no page is freed
  // twice.
  qDeleteAll(pages);
}

void TTabHost::StripActiveTabChanged()
{
  if (auto *page = qobject_cast<TTabSheet *>(ChromeTabs1->TabData(ChromeTabs1->ActiveTabIndex())))
    PageControl1->setCurrentWidget(page);
  TTabSheet *page = ActivePage();
  const bool awaitingAddress = page && page->AwaitingAddress();
  // Cleared before the window is told, so the first showing of a blank tab is reported just once,
  // even if the handler switches tabs.
  if (awaitingAddress)
    page->SetAwaitingAddress(false);
  if (OnActiveTabChanged)
    OnActiveTabChanged(FrameOfPage(page), awaitingAddress);
}

// ATo is the position after the removal. Moving A from 0 to 2 in A B C leaves B C, and inserting
// at 2 gives B C A.
void TTabHost::StripTabMoved(int AFrom, int ATo)
{
  // Pages keep the strip's order, which tab switching by offset relies on.
  QWidget *page = PageControl1->widget(AFrom);
  QWidget *current = PageControl1->currentWidget();
  PageControl1->removeWidget(page);
  PageControl1->insertWidget(ATo, page);
  // Taking out the current page makes the stack show another one, so the page shown before is put
  // back.
  PageControl1->setCurrentWidget(current);
}

// Each side is set only where it differs, so activating the tab that is already active raises no
// needless change.
void TTabHost::ActivatePage(TTabSheet *APage)
{
  if (!APage)
    return;
  if (PageControl1->currentWidget() != APage)
    PageControl1->setCurrentWidget(APage);
  const int index = ChromeTabs1->IndexOfData(APage);
  if (index >= 0 && ChromeTabs1->ActiveTabIndex() != index)
    ChromeTabs1->SetActiveTabIndex(index);
}

void TTabHost::SwitchTab(int AOffset)
{
  const int count = PageControl1->count();
  if (count < 2)
    return;
  // In C++ the remainder keeps the sign of the dividend, hence the added count. With 4 tabs at
  // index 0 and offset -1, -1 % 4 is -1, plus 4 is 3, the last tab. From index 3 with offset 1 the
  // result is 0.
  const int index = ((PageControl1->currentIndex() + AOffset) % count + count) % count;
  PageControl1->setCurrentIndex(index);
  ChromeTabs1->SetActiveTabIndex(index);
}

// An index past the end is ignored, not clamped: with 3 tabs, 5 does nothing, while a negative
// index picks tab 2.
void TTabHost::ActivateTabByIndex(int AIndex)
{
  const int count = ChromeTabs1->TabCount();
  if (count == 0)
    return;
  const int index = AIndex < 0 ? count - 1 : AIndex;
  if (index >= count)
    return;
  ActivatePage(qobject_cast<TTabSheet *>(ChromeTabs1->TabData(index)));
}

void TTabHost::SetTabIconForURL(const QString &AURL, int AImageIndex)
{
  for (int i = 0; i < ChromeTabs1->TabCount(); ++i) {
    const TBrowserFrame *frame = FrameAt(i);
    // The whole address is compared, ignoring case, so a tab whose address differs in its query or
    // fragment keeps its icon.
    if (frame && frame->CurrentURL().compare(AURL, Qt::CaseInsensitive) == 0)
      ChromeTabs1->SetTabImageIndex(i, AImageIndex);
  }
}
