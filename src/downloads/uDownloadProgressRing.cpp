/*
 * Paints a progress ring over a button. Each Changed signal of the list runs Update, which
 * rewrites the button's tooltip and then either hides the ring or derives FFraction; paintEvent
 * draws from FFraction and FSpin. A negative fraction selects the turning arc, whose angle the
 * timer advances.
 */
#include "downloads/uDownloadProgressRing.h"

#include "downloads/uDownloadList.h"
#include "ui/uToolTipText.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

namespace {
const QColor RingColor(0x1A, 0x73, 0xE8);
const QColor TrackColor(0xDA, 0xDC, 0xE0);
} // namespace

TDownloadProgressRing::TDownloadProgressRing(QAbstractButton *AButton, TDownloadList *AList)
    : QWidget(AButton), FButton(AButton), FList(AList), FHint(AButton->toolTip())
{
  setObjectName(QStringLiteral("DownloadProgressRing"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  resize(AButton->size());
  AButton->installEventFilter(this);
  hide();
  connect(AList, &TDownloadList::Changed, this, &TDownloadProgressRing::Update);
  FSpinTimer.setInterval(50);
  connect(&FSpinTimer, &QTimer::timeout, this, [this]() {
    // Each tick turns the arc 15 degrees clockwise: 240 of 5760 units, so 24 ticks of 50 ms make a
    // full turn in 1.2 s. The remainder keeps its sign, so FSpin stays between -5520 and 0.
    FSpin = (FSpin - 16 * 15) % (16 * 360);
    update();
  });
  Update();
}

QString TDownloadProgressRing::ToolTipText(const QString &AHint, const TDownloadList &AList)
{
  QStringList lines{AHint};
  for (const TDownloadEntry &entry : AList.Entries()) {
    if (entry.State != desInProgress)
      continue;
    lines << QFileInfo(entry.FileName).fileName() + u": " + TDownloadList::TransferText(entry);
  }
  return lines.join(u'\n');
}

void TDownloadProgressRing::Update()
{
  if (!FButton || !FList)
    return;
  // File names come from the servers.
  FButton->setToolTip(ToolTipText::Plain(ToolTipText(FHint, *FList)));
  if (!FList->HasActive()) {
    FSpinTimer.stop();
    hide();
    return;
  }
  qint64 received = 0;
  qint64 total = 0;
  FList->ActiveProgress(received, total);
  // 30 of 120 bytes give 0.25. A received count beyond the total is held at 1, and a total of zero
  // or less gives -1.
  FFraction = total > 0 ? qBound(0.0, double(received) / double(total), 1.0) : -1;
  // The arc turns while a size is unknown.
  if (FFraction < 0 && !FSpinTimer.isActive())
    FSpinTimer.start();
  else if (FFraction >= 0)
    FSpinTimer.stop();
  show();
  raise();
  update();
}

bool TDownloadProgressRing::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == FButton && AEvent->type() == QEvent::Resize)
    resize(FButton->size());
  return QWidget::eventFilter(AWatched, AEvent);
}

void TDownloadProgressRing::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Taking off 4 pixels leaves a margin of 2 on the tighter sides, enough for the half of the 2.5
  // wide pen that falls outside the ellipse.
  const int side = qMin(width(), height()) - 4;
  const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  QPen pen(TrackColor, 2.5);
  painter.setPen(pen);
  painter.drawEllipse(ring);
  pen.setColor(RingColor);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Clockwise from the top.
  if (FFraction < 0)
    painter.drawArc(ring, 90 * 16 + FSpin, -90 * 16);
  else
    painter.drawArc(ring, 90 * 16, -int(FFraction * 360 * 16));
}
