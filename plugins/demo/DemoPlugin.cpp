// "Ukázkový plugin": a plugin a station user can try. For the pages it observes (every web page,
// or those whose address contains the text set in its setup form) it shows a panel with the
// page's title and size, read from the page's HTML, and the form fields of the page with their
// values as the user types, reported by its observer script.
#include <tarvo_plugin.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSettings>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QWidget>

#include <dlfcn.h>

namespace {

// Identifies the plugin both in the information given to the host and in every call to its
// callback, so the two cannot differ.
const char16_t *const PluginID = u"cz.dorvex.ukazka";

// Posts every field's value once the script runs and again at each change, as the host expects:
// a JSON text with "type" "init" or "fieldChanged", "logicalId" and "value".
const char16_t *const Observer =
    uR"JS((function () {
  if (window.__ukazkaObserver) return;
  window.__ukazkaObserver = true;
  var fields = document.querySelectorAll('input, select, textarea');
  function idOf(f, i) { return f.id || f.name || ('pole' + (i + 1)); }
  function valueOf(f) {
    if (f.type === 'password') return '••••';
    if (f.type === 'checkbox' || f.type === 'radio') return f.checked ? 'ano' : 'ne';
    return f.value;
  }
  function send(type, f, i) {
    if (f.type === 'hidden' || f.type === 'submit' || f.type === 'button') return;
    window.chrome.webview.postMessage(JSON.stringify({type: type, logicalId: idOf(f, i), value: valueOf(f)}));
  }
  fields.forEach(function (f, i) {
    send('init', f, i);
    f.addEventListener('input', function () { send('fieldChanged', f, i); });
    f.addEventListener('change', function () { send('fieldChanged', f, i); });
  });
})();)JS";

// Copies the host's text, so the result stays valid after the host's buffer is gone; null gives an
// empty text.
QString Text(const char16_t *AText) { return AText ? QString::fromUtf16(AText) : QString(); }

QString OwnFolder()
{
  Dl_info info{};
  // The address of a function in this library makes dladdr report the library's own file rather
  // than the host's executable.
  if (::dladdr(reinterpret_cast<void *>(&OwnFolder), &info) && info.dli_fname)
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
  return {};
}

// The plugin's settings, in a file next to the library.
struct TSettings {
  QString AddressFilter; // empty: every web page
  bool ShowValues = true;

  static QString FileName() { return OwnFolder() + u"/ukazka.ini"; }
  // Without a file or a key the defaults apply: an empty filter and shown values.
  void Load()
  {
    QSettings file(FileName(), QSettings::IniFormat);
    AddressFilter = file.value(QStringLiteral("AddressFilter")).toString();
    ShowValues = file.value(QStringLiteral("ShowValues"), true).toBool();
  }
  // The values reach the file at the latest when the local QSettings object is destroyed at the
  // end.
  void Save() const
  {
    QSettings file(FileName(), QSettings::IniFormat);
    file.setValue(QStringLiteral("AddressFilter"), AddressFilter);
    file.setValue(QStringLiteral("ShowValues"), ShowValues);
  }
};

// Shared by the setup form, which changes it, and by EvaluatePage and ShowFields, which read it at
// each call, so saved changes apply from the next page or form message.
TSettings GSettings;
// Null until SetUICallback and again after DestroyPlugin; AskHost does nothing then.
TPluginUICallback GUI = nullptr;

// The pointer passed on belongs to AParam, so it holds only while this call lasts. Without a
// parameter the callback gets an empty text, not null.
void AskHost(int AEvent, const QString &AParam = QString())
{
  if (GUI)
    GUI(PluginID, AEvent, reinterpret_cast<const char16_t *>(AParam.utf16()));
}

// The panel: the page's title and size, then the form fields.
class TDemoPanel : public QWidget {
public:
  // AHost must not be null: its size is read and it becomes both the parent and the watched
  // object.
  explicit TDemoPanel(QWidget *AHost) : QWidget(AHost)
  {
    setObjectName(QStringLiteral("pnlUkazka"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *heading = new QLabel(QStringLiteral("Ukázkový plugin"), this);
    QFont bold = heading->font();
    bold.setPointSize(bold.pointSize() + 3);
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    FTitle = new QLabel(this);
    FTitle->setObjectName(QStringLiteral("lblTitle"));
    FTitle->setWordWrap(true);
    FSize = new QLabel(this);
    FSize->setObjectName(QStringLiteral("lblSize"));
    layout->addWidget(FTitle);
    layout->addWidget(FSize);

    auto *fieldsHeading = new QLabel(QStringLiteral("Pole formuláře"), this);
    fieldsHeading->setFont(QFont(font().family(), font().pointSize(), QFont::Bold));
    layout->addSpacing(8);
    layout->addWidget(fieldsHeading);
    FFields = new QTableWidget(0, 2, this);
    FFields->setObjectName(QStringLiteral("tblFields"));
    FFields->setHorizontalHeaderLabels({QStringLiteral("Pole"), QStringLiteral("Hodnota")});
    FFields->horizontalHeader()->setStretchLastSection(true);
    FFields->verticalHeader()->hide();
    FFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The stretch factor gives the table all the spare height, while the labels and the button
    // keep theirs.
    layout->addWidget(FFields, 1);

    auto *close = new QPushButton(QStringLiteral("Zavřít panel"), this);
    // The panel does not hide itself; closing is left to the host.
    connect(close, &QPushButton::clicked, this, []() { AskHost(peClosePanel); });
    layout->addWidget(close);

    // Must come after the labels and the table are created, because it writes to them.
    Clear();
    // The event filter sees later resizes only, so the first size is taken over here.
    resize(AHost->size());
    AHost->installEventFilter(this);
  }

  // Puts the panel into its waiting state, both at the start and when EvaluatePage accepts a new
  // page, so the previous page's data is not shown for the new one.
  void Clear()
  {
    FTitle->setText(QStringLiteral("Stránka: čeká se na obsah…"));
    FSize->clear();
    FFields->setRowCount(0);
  }

  void ShowPage(const QString &AHTML)
  {
    const QRegularExpression titleTag(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = titleTag.match(AHTML);
    // The captured text is still HTML: converting it decodes entities and simplified() joins line
    // breaks and runs of spaces, so "A &amp;amp; B" spread over two lines becomes "A & B" for a
    // source of "A &amp; B".
    const QString title = match.hasMatch() ? QTextDocumentFragment::fromHtml(match.captured(1)).toPlainText().simplified()
                                           : QString();
    FTitle->setText(u"Stránka: " + (title.isEmpty() ? QStringLiteral("(bez titulku)") : title));
    // The first number counts UTF-16 units: "é" is 1 character and 2 bytes, an emoji usually 2 and
    // 4.
    FSize->setText(QStringLiteral("Velikost: %1 znaků, %2 bajtů v UTF-8")
                       .arg(QLocale(QLocale::Czech).toString(AHTML.size()),
                            QLocale(QLocale::Czech).toString(AHTML.toUtf8().size())));
  }

  // Expects an object such as {"type":"form","payload":{"name":"Jan"}}, which gives one row. Each
  // such message replaces the whole table.
  void ShowFields(const QString &AJson)
  {
    // Text that is not valid JSON gives an empty object, which fails the type test below and
    // leaves the table as it was.
    const QJsonObject message = QJsonDocument::fromJson(AJson.toUtf8()).object();
    if (message.value(QStringLiteral("type")).toString() != u"form")
      return;
    const QJsonObject payload = message.value(QStringLiteral("payload")).toObject();
    // The rows must exist before setItem fills them; a smaller count also drops rows left from the
    // last message.
    FFields->setRowCount(int(payload.size()));
    int row = 0;
    // QJsonObject keeps its keys sorted, so the rows follow the field names, not their order on
    // the page.
    for (auto field = payload.begin(); field != payload.end(); ++field, ++row) {
      FFields->setItem(row, 0, new QTableWidgetItem(field.key()));
      FFields->setItem(row, 1, new QTableWidgetItem(GSettings.ShowValues ? field.value().toString()
                                                                          : QStringLiteral("(skryto)")));
    }
  }

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override
  {
    // The host never sizes the panel: it follows the column.
    if (AWatched == parent() && AEvent->type() == QEvent::Resize)
      resize(static_cast<QResizeEvent *>(AEvent)->size());
    // The event is only observed, not consumed, so the host widget still handles its own resize.
    return QWidget::eventFilter(AWatched, AEvent);
  }
  // Receives the host's data, sent as a custom Qt event: page source goes to ShowPage, form data
  // to ShowFields. The type has to be tested before the cast, since other events do not carry this
  // data.
  bool event(QEvent *AEvent) override
  {
    if (AEvent->type() != QEvent::Type(TARVO_PLUGIN_COPYDATA_EVENT))
      return QWidget::event(AEvent);
    const TPluginCopyData &data = static_cast<TPluginCopyDataEvent *>(AEvent)->Data;
    if (data.Kind == cdkPluginPageSource)
      ShowPage(Text(data.Data));
    else if (data.Kind == cdkPluginFormData)
      ShowFields(Text(data.Data));
    // Other kinds of data are ignored but still count as handled.
    return true;
  }

private:
  QLabel *FTitle = nullptr;
  QLabel *FSize = nullptr;
  QTableWidget *FFields = nullptr;
};

// Both pointers turn null by themselves when Qt deletes the object, for example the panel with its
// parent or the dialog on closing, so a test for null is enough before use.
QPointer<TDemoPanel> GPanel;
QPointer<QDialog> GSetup;

// Keeps at most one setup dialog: a further call brings the open one to the front, with whatever
// has been typed in it.
void OpenSetupForm()
{
  if (GSetup) {
    GSetup->raise();
    GSetup->activateWindow();
    return;
  }
  // Without a panel the dialog has no parent and stands as a window of its own.
  auto *dialog = new QDialog(GPanel ? GPanel->window() : nullptr);
  dialog->setObjectName(QStringLiteral("frmUkazkaSetup"));
  // Deleting on close also clears GSetup, so the next call builds a new dialog from the current
  // settings.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Ukázkový plugin – nastavení"));
  auto *form = new QFormLayout(dialog);
  auto *filter = new QLineEdit(GSettings.AddressFilter, dialog);
  filter->setObjectName(QStringLiteral("edtAddressFilter"));
  filter->setPlaceholderText(QStringLiteral("všechny stránky"));
  form->addRow(QStringLiteral("Sledovat adresy obsahující:"), filter);
  auto *values = new QCheckBox(QStringLiteral("Zobrazovat hodnoty polí"), dialog);
  values->setObjectName(QStringLiteral("chkShowValues"));
  values->setChecked(GSettings.ShowValues);
  form->addRow(values);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Uložit"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Zrušit"));
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // The pointers are captured by value because show() returns at once and this function has ended
  // by the time the button is clicked. Settings change only here, so cancelling leaves them alone.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, filter, values]() {
    // Trimming turns a filter of spaces into an empty one, which matches every web page.
    GSettings.AddressFilter = filter->text().trimmed();
    GSettings.ShowValues = values->isChecked();
    GSettings.Save();
    AskHost(peShowToast, QStringLiteral("Nastavení ukázkového pluginu bylo uloženo."));
    dialog->accept();
  });
  GSetup = dialog;
  dialog->show();
}

// The setup-form capability announced here corresponds to the exported ShowSetupForm.
QString InfoJson()
{
  const QJsonObject info{
      {QStringLiteral("id"), QString::fromUtf16(PluginID)},
      {QStringLiteral("name"), QStringLiteral("Ukázkový plugin")},
      {QStringLiteral("version"), QStringLiteral("1.0.0")},
      {QStringLiteral("author"), QStringLiteral("Dorvex s.r.o.")},
      {QStringLiteral("description"),
       QStringLiteral("Ukáže titulek a velikost stránky a vyplňovaná pole jejích formulářů.")},
      {QStringLiteral("apiVersion"), TARVO_PLUGIN_API_VERSION},
      {QStringLiteral("capabilities"), QJsonArray{QStringLiteral(TARVO_PLUGIN_CAP_SETUP_FORM)}},
  };
  return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
}

// Holds the text behind the pointer that GetPluginInfo returns; a local string would be gone on
// return.
QString GInfo;

} // namespace

TARVO_PLUGIN_EXPORT TPluginWidget CreatePlugin(TPluginWidget HostPanel)
{
  // Loaded before the panel exists, so the saved filter and value setting are in force for the
  // first page.
  GSettings.Load();
  GPanel = new TDemoPanel(HostPanel);
  return GPanel;
}

TARVO_PLUGIN_EXPORT void DestroyPlugin(void)
{
  // The dialog is a child of the panel's window, not of the panel, so it needs its own delete.
  // Deleting null is harmless if either is already gone.
  delete GSetup.data();
  delete GPanel.data();
  GUI = nullptr;
}

// The returned text stays valid until the next call, which replaces GInfo.
TARVO_PLUGIN_EXPORT const char16_t *GetPluginInfo(void)
{
  GInfo = InfoJson();
  return reinterpret_cast<const char16_t *>(GInfo.utf16());
}

TARVO_PLUGIN_EXPORT void EvaluatePage(TPluginResponse *Response, const char16_t *URL)
{
  const QString url = Text(URL);
  const bool web = url.startsWith(u"http://", Qt::CaseInsensitive) || url.startsWith(u"https://", Qt::CaseInsensitive);
  // An empty filter is contained in every address, so all http and https pages pass. With the
  // filter "form", an address containing "FORM" passes too. A rejected page leaves both the
  // response and the panel untouched.
  if (!web || !url.contains(GSettings.AddressFilter, Qt::CaseInsensitive))
    return;
  if (GPanel)
    GPanel->Clear();
  Response->ShowForm = 1;
  Response->SendSource = 1;
  // The script is a string literal, so the pointer stays valid for as long as the library is
  // loaded.
  Response->JSObserver = Observer;
}

TARVO_PLUGIN_EXPORT void ShowSetupForm(void) { OpenSetupForm(); }

TARVO_PLUGIN_EXPORT void SetUICallback(TPluginUICallback Callback) { GUI = Callback; }
