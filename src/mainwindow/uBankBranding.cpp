#include "mainwindow/uBankBranding.h"

#include "app/AppConst.h"
#include "app/uAppSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>

// Resources of a static library register only when asked to.
static void InitBankIcons()
{
  static const bool registered = []() {
    Q_INIT_RESOURCE(BankIcons);
    return true;
  }();
  Q_UNUSED(registered);
}

TBankBranding::TBankBranding(QWidget *AMainWindow, int ABank) : FMainWindow(AMainWindow), FBank(ABank) {}

bool TBankBranding::IsISTPPage(const QString &AURL)
{
  const QString url = AURL.toLower();
  const QString host = AppConst::ISTPHost().toLower();
  return url.contains(host + u"/default.aspx") || url == u"https://" + host + u'/';
}

QIcon TBankBranding::BankIcon(const QString &AName)
{
  if (AName != u"ICON_STK" && AName != u"ICON_SME" && AName != u"ICON_DEFAULT")
    return {};
  // Drawn once: the icon goes to every window, and setting the same one again costs nothing. The
  // pictures go with the application, not after it.
  static QHash<QString, QIcon> drawn;
  static const bool clearedAtExit = []() {
    qAddPostRoutine([]() { drawn.clear(); });
    return true;
  }();
  Q_UNUSED(clearedAtExit);
  if (const auto known = drawn.constFind(AName); known != drawn.constEnd())
    return *known;
  InitBankIcons();
  QSvgRenderer renderer(u":/" + AName);
  if (!renderer.isValid())
    return {};
  QIcon icon;
  // Window sizes only, up to large icons on a high-density screen: every size goes to the desktop
  // each time a window is made, and a 256-pixel one would be three quarters of the data.
  for (const int size : {16, 20, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  drawn.insert(AName, icon);
  return icon;
}

void TBankBranding::UpdateISTPState(const QStringList &ATabURLs)
{
  const bool hasISTP = std::any_of(ATabURLs.cbegin(), ATabURLs.cend(), &TBankBranding::IsISTPPage);
  if (hasISTP == FHasISTP)
    return;
  FHasISTP = hasISTP;
  ApplyBankBranding();
}

void TBankBranding::ApplyBankBranding()
{
  if (!UserSetup().Design.UseBankColors || !FMainWindow)
    return;
  QString title = QString::fromUtf16(AppConst::AppTitle);
  QString iconName = QStringLiteral("ICON_DEFAULT");
  if (FHasISTP) {
    if (FBank == 0) {
      title = QStringLiteral("Tarvo - Technická");
      iconName = QStringLiteral("ICON_STK");
    } else if (FBank == 1) {
      title = QStringLiteral("Tarvo - Emise");
      iconName = QStringLiteral("ICON_SME");
    } else {
      return; // further banks keep what they have
    }
  }
  FMainWindow->setWindowTitle(title);
  // The application's icon is the taskbar's; the window takes it over.
  const QIcon icon = BankIcon(iconName);
  if (QApplication::windowIcon().cacheKey() != icon.cacheKey())
    QApplication::setWindowIcon(icon);
  FMainWindow->setWindowIcon(icon);
}
