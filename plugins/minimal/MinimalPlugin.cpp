// The smallest useful plugin, as docs/plugins.md shows it: a panel with one label for the pages
// of one site.
#include <tarvo_plugin.h>

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>

namespace {

// The panel keeps itself as large as the column the browser gives it.
class TPanel : public QLabel {
public:
  explicit TPanel(QWidget *AHost) : QLabel(QStringLiteral("Ahoj z pluginu!"), AHost)
  {
    setAlignment(Qt::AlignCenter);
    resize(AHost->size());
    AHost->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override
  {
    if (AWatched == parent() && AEvent->type() == QEvent::Resize)
      resize(static_cast<QResizeEvent *>(AEvent)->size());
    return QLabel::eventFilter(AWatched, AEvent);
  }
};

QPointer<TPanel> GPanel;

} // namespace

TARVO_PLUGIN_EXPORT TPluginWidget CreatePlugin(TPluginWidget HostPanel)
{
  GPanel = new TPanel(HostPanel);
  return GPanel;
}

TARVO_PLUGIN_EXPORT void DestroyPlugin(void) { delete GPanel.data(); }

TARVO_PLUGIN_EXPORT const char16_t *GetPluginInfo(void)
{
  return u"{\"id\": \"cz.dorvex.ahoj\", \"name\": \"Ahoj\", \"version\": \"1.0.0\","
         u" \"apiVersion\": 1, \"capabilities\": []}";
}

TARVO_PLUGIN_EXPORT void EvaluatePage(TPluginResponse *Response, const char16_t *URL)
{
  if (QString::fromUtf16(URL).startsWith(u"https://istp.md.gov.cz/"))
    Response->ShowForm = 1;
}
