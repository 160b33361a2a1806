// Whether a compositing manager runs, read from a real X server: this test runs on xcb whenever a
// display is at hand (the Xvfb of the test run, which has no compositing manager), and plays the
// manager itself by claiming the screen's selection from a connection of its own.

#include "platform/uCompositor.h"

#include <QGuiApplication>
#include <QTest>

#include <X11/Xlib.h>

class CompositorTest : public QObject {
  Q_OBJECT

private:
  Display *Helper = nullptr;

  Atom Selection(const char *AName) const { return XInternAtom(Helper, AName, False); }

  // The name a manager of the display's default screen claims.
  QByteArray OwnScreenSelection() const
  {
    return "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(Helper));
  }

private slots:
  void initTestCase()
  {
    if (QGuiApplication::platformName() != u"xcb")
      QSKIP("needs an X server (DISPLAY)");
    Helper = XOpenDisplay(nullptr);
    QVERIFY(Helper);
    if (XGetSelectionOwner(Helper, Selection(OwnScreenSelection().constData())) != None)
      QSKIP("a compositing manager already runs on this display");
  }

  void cleanupTestCase()
  {
    if (Helper)
      XCloseDisplay(Helper);
  }

  void cleanup() { Platform::OverrideCompositor(std::nullopt); }

  void followsTheOwnerOfTheScreensSelection_data()
  {
    QTest::addColumn<QByteArray>("claimed");
    QTest::addColumn<bool>("expected");
    QTest::newRow("nobody claims") << QByteArray() << false;
    QTest::newRow("this screen's manager") << OwnScreenSelection() << true;
    QTest::newRow("another screen's manager") << QByteArray("_NET_WM_CM_S7") << false;
    QTest::newRow("a window manager only") << QByteArray("WM_S0") << false;
  }

  void followsTheOwnerOfTheScreensSelection()
  {
    QFETCH(QByteArray, claimed);
    QFETCH(bool, expected);
    const Window owner = XCreateSimpleWindow(Helper, DefaultRootWindow(Helper), 0, 0, 1, 1, 0, 0, 0);
    if (!claimed.isEmpty())
      XSetSelectionOwner(Helper, Selection(claimed.constData()), owner, CurrentTime);
    XSync(Helper, False);
    QCOMPARE(Platform::HasCompositor(), expected);

    // The manager goes away with its window: the answer follows at once.
    XDestroyWindow(Helper, owner);
    XSync(Helper, False);
    QCOMPARE(Platform::HasCompositor(), false);
  }

  void aTestCanFixTheAnswer()
  {
    Platform::OverrideCompositor(true);
    QCOMPARE(Platform::HasCompositor(), true);
    const Window owner = XCreateSimpleWindow(Helper, DefaultRootWindow(Helper), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(Helper, Selection(OwnScreenSelection().constData()), owner, CurrentTime);
    XSync(Helper, False);
    Platform::OverrideCompositor(false);
    QCOMPARE(Platform::HasCompositor(), false);
    Platform::OverrideCompositor(std::nullopt);
    QCOMPARE(Platform::HasCompositor(), true);
    XDestroyWindow(Helper, owner);
    XSync(Helper, False);
  }
};

int main(int argc, char **argv)
{
  // The test run sets the offscreen platform for every GUI test; this one needs the X server.
  if (!qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  CompositorTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "compositor_test.moc"
