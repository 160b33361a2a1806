/*
 * Keeps sign-ins in the desktop's secret service through libsecret, whose calls here block and
 * therefore run on a worker thread. Find and List hand a search to RunLogins, Save and Remove hand
 * their work to RunResult; both queue the outcome back to the store's own thread, where the
 * handler runs. Each job first gets the library's functions and checks for the service, and
 * answers psrUnavailable when either is missing. Items carry the bank, origin and user name as
 * attributes, and the bank is part of every lookup, which keeps the banks apart.
 */
#include "passwords/uSecretServiceStore.h"

#include "app/uLogger.h"
#include "platform/uLazyLibrary.h"

#include <QMetaObject>

// GLib's headers use a name Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <memory>

// The functions reached through a TSecretFunctions pointer. Calling another one that way needs its
// name added here; the remaining GLib calls in this code are made directly.
#define SECRET_FUNCTIONS(F)                                                                                  \
  F(secret_password_searchv_sync) F(secret_retrievable_get_attributes)                                      \
  F(secret_retrievable_retrieve_secret_sync) F(secret_value_get_text) F(secret_value_unref)                  \
  F(secret_password_store_sync) F(secret_password_clear_sync) F(g_bus_get_sync)                             \
  F(g_dbus_connection_call_sync) F(g_object_unref)

TARVO_LAZY_FUNCTIONS(TSecretFunctions, SECRET_FUNCTIONS)

namespace {

constexpr char ServiceName[] = "org.freedesktop.secrets";

// The secret service's library brings the D-Bus and object layers along; it is opened when a
// password is first looked up or saved (on the store's worker). Null, logged, when it cannot be.
const TSecretFunctions *Secret()
{
  QString error;
  const TSecretFunctions *functions = TLazyLibrary::Functions<TSecretFunctions>(QStringLiteral("secret-1"), 0, error);
  if (!functions)
    LogFmt("PASSWORDS | LIBRARY | FAILED: %s", qUtf8Printable(error));
  return functions;
}

// Used alike for storing, searching and removing. With SECRET_SCHEMA_NONE libsecret matches the
// schema name as well as the attributes, so renaming either would leave earlier items unfound. The
// entry with the null name ends the attribute list.
const SecretSchema *Schema()
{
  static const SecretSchema schema = {"cz.dorvex.tarvo.Password",
                                      SECRET_SCHEMA_NONE,
                                      {{"bank", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
                                       {"origin", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

struct TErrorFree {
  void operator()(GError *AError) const { g_error_free(AError); }
};
using TError = std::unique_ptr<GError, TErrorFree>;

// The failure for the log: what went wrong, never what was stored.
TPasswordStoreResult Failed(const char *AOperation, GError *AError)
{
  // Takes ownership of AError and frees it on return, so callers must not use it afterwards.
  const TError error(AError);
  LogFmt("PASSWORDS | %s | FAILED: %s", AOperation, error ? error->message : "?");
  return psrFailed;
}

// Calls a method of the bus daemon and waits at most 5000 ms. GLib takes over a freshly made
// AArguments; null means no arguments. A reply of another type than AReply counts as a failure, so
// callers can unpack it without checking. On true the caller owns *AResult and must unref it.
bool CallBus(const TSecretFunctions &ASecret, GDBusConnection *ABus, const char *AMethod, GVariant *AArguments, const GVariantType *AReply,
             GVariant **AResult)
{
  *AResult = ASecret.g_dbus_connection_call_sync(ABus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", AMethod, AArguments, AReply,
                                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  return *AResult != nullptr;
}

// True when the session bus has a secret service, running or started on demand.
bool ServiceAvailable(const TSecretFunctions &ASecret)
{
  // A counted reference to the shared session connection, given back at the end.
  GDBusConnection *bus = ASecret.g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus)
    return false;
  bool available = false;
  GVariant *reply = nullptr;
  // A running service settles the question here; the list of startable names is fetched only when
  // this says no or fails. In the worst case the two calls wait 5000 ms each.
  if (CallBus(ASecret, bus, "NameHasOwner", g_variant_new("(s)", ServiceName), G_VARIANT_TYPE("(b)"), &reply)) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    available = owned;
    g_variant_unref(reply);
  }
  if (!available &&
      CallBus(ASecret, bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), &reply)) {
    GVariantIter *names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar *name = nullptr;
    // "&s" borrows each name from the reply, so the names are not freed, but the reply must live
    // until the loop ends.
    while (g_variant_iter_loop(names, "&s", &name))
      available = available || g_strcmp0(name, ServiceName) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
  }
  ASecret.g_object_unref(bus);
  return available;
}

QString Attribute(GHashTable *AAttributes, const char *AName)
{
  // A missing attribute is looked up as null and becomes an empty string.
  return QString::fromUtf8(static_cast<const char *>(g_hash_table_lookup(AAttributes, AName)));
}

// The items of the bank (of one origin when AOrigin is given), with their passwords when AWithSecrets.
TPasswordStoreResult Search(int ABank, const QString &AOrigin, bool AWithSecrets, QList<TSavedLogin> &ALogins)
{
  const TSecretFunctions *secret = Secret();
  if (!secret || !ServiceAvailable(*secret))
    return psrUnavailable;
  // The keys are literals and are not freed; the values are allocated copies that go with the
  // table.
  GHashTable *attributes = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
  // The table holds text even for the integer attribute: bank 3 is searched as "3".
  g_hash_table_insert(attributes, const_cast<char *>("bank"), g_strdup_printf("%d", ABank));
  const QByteArray origin = AOrigin.toUtf8();
  // Without an origin the search covers the whole bank, which is how List uses it.
  if (!AOrigin.isEmpty())
    g_hash_table_insert(attributes, const_cast<char *>("origin"), g_strdup(origin.constData()));
  GError *error = nullptr;
  // SECRET_SEARCH_ALL is needed to get more than the first match. The unlock flag is not given, so
  // a locked keyring stays locked.
  const int flags = SECRET_SEARCH_ALL | (AWithSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
  GList *items = secret->secret_password_searchv_sync(Schema(), attributes, SecretSearchFlags(flags), nullptr, &error);
  g_hash_table_unref(attributes);
  if (error)
    return Failed("SEARCH", error);
  // No match gives a null list: the loop is skipped and the result is psrDone with no sign-ins.
  for (GList *node = items; node; node = node->next) {
    auto *item = static_cast<SecretRetrievable *>(node->data);
    GHashTable *itemAttributes = secret->secret_retrievable_get_attributes(item);
    TSavedLogin login{Attribute(itemAttributes, "origin"), Attribute(itemAttributes, "username"), QString()};
    g_hash_table_unref(itemAttributes);
    if (AWithSecrets) {
      // Items of a locked keyring have no secret here.
      SecretValue *value = secret->secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr);
      // Left out altogether rather than returned with an empty password. Find can therefore give
      // fewer sign-ins than List, which does not ask for secrets.
      if (!value)
        continue;
      login.Password = QString::fromUtf8(secret->secret_value_get_text(value));
      secret->secret_value_unref(value);
    }
    ALogins.append(login);
  }
  // Frees the list nodes and drops the reference held on each item.
  g_list_free_full(items, secret->g_object_unref);
  // The origin decides first and the user name only between equal origins, so ("a", "z") comes
  // before ("b", "a").
  std::sort(ALogins.begin(), ALogins.end(), [](const TSavedLogin &A, const TSavedLogin &B) {
    return std::make_pair(A.Origin, A.UserName) < std::make_pair(B.Origin, B.UserName);
  });
  return psrDone;
}

} // namespace

TSecretServiceStore::TSecretServiceStore(int ABank, QObject *AParent) : QObject(AParent), FBank(ABank)
{
  // With one thread the jobs run one after another in the order they were started, so a List
  // requested after a Save sees the saved item.
  FPool.setMaxThreadCount(1);
}

// The jobs use this object to post their answers, so it must not go before they finish; the wait
// can last as long as a blocked call. Answers still queued at that point are discarded with the
// object and their handlers do not run.
TSecretServiceStore::~TSecretServiceStore() { FPool.waitForDone(); }

void TSecretServiceStore::RunLogins(std::function<TPasswordStoreResult(QList<TSavedLogin> &)> AWork,
                                    TLoginsHandler AHandler)
{
  // Runs on the worker. AWork must carry copies of what it needs, since the caller's references
  // are gone by then.
  FPool.start([this, work = std::move(AWork), handler = std::move(AHandler)]() {
    QList<TSavedLogin> logins;
    const TPasswordStoreResult result = work(logins);
    // Queued to the store's thread, so the handler never runs on the worker or inside the caller's
    // own call. It is called without a check and must not be empty; TPasswordManager wraps the
    // handlers of saves and removals that may be.
    QMetaObject::invokeMethod(
        this, [handler, result, logins]() { handler(result, logins); }, Qt::QueuedConnection);
  });
}

// The counterpart of RunLogins for work that yields a result but no list, with the same rules for
// threads and handlers.
void TSecretServiceStore::RunResult(std::function<TPasswordStoreResult()> AWork, TResultHandler AHandler)
{
  FPool.start([this, work = std::move(AWork), handler = std::move(AHandler)]() {
    const TPasswordStoreResult result = work();
    QMetaObject::invokeMethod(
        this, [handler, result]() { handler(result); }, Qt::QueuedConnection);
  });
}

void TSecretServiceStore::Find(const QString &AOrigin, TLoginsHandler AHandler)
{
  // The bank and origin are copied into the job, which does not read the store's members.
  RunLogins([bank = FBank, AOrigin](QList<TSavedLogin> &logins) { return Search(bank, AOrigin, true, logins); },
            std::move(AHandler));
}

void TSecretServiceStore::List(TLoginsHandler AHandler)
{
  RunLogins([bank = FBank](QList<TSavedLogin> &logins) { return Search(bank, QString(), false, logins); },
            std::move(AHandler));
}

void TSecretServiceStore::Save(const TSavedLogin &ALogin, TResultHandler AHandler)
{
  RunResult(
      [bank = FBank, ALogin]() {
        const TSecretFunctions *secret = Secret();
        if (!secret || !ServiceAvailable(*secret))
          return psrUnavailable;
        // The label is readable text for keyring tools, so it names the user and the origin but
        // not the password. Lookups go by the attributes, not by it.
        const QByteArray label = (u"Tarvo: " + ALogin.UserName + u" @ " + ALogin.Origin).toUtf8();
        GError *error = nullptr;
        // An item with the same bank, origin and user name is replaced, which makes this serve for
        // updates too. The attributes are name and value pairs closed by a null; each value must
        // have the type given in Schema(). The temporary UTF-8 buffers live until the call
        // returns.
        secret->secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                   ALogin.Password.toUtf8().constData(), nullptr, &error, "bank", bank,
                                   "origin", ALogin.Origin.toUtf8().constData(), "username",
                                   ALogin.UserName.toUtf8().constData(), nullptr);
        return error ? Failed("SAVE", error) : psrDone;
      },
      std::move(AHandler));
}

void TSecretServiceStore::Remove(const QString &AOrigin, const QString &AUserName, TResultHandler AHandler)
{
  RunResult(
      [bank = FBank, AOrigin, AUserName]() {
        const TSecretFunctions *secret = Secret();
        if (!secret || !ServiceAvailable(*secret))
          return psrUnavailable;
        GError *error = nullptr;
        // All three attributes are given, so the other sign-ins of the same origin stay.
        secret->secret_password_clear_sync(Schema(), nullptr, &error, "bank", bank, "origin",
                                   AOrigin.toUtf8().constData(), "username", AUserName.toUtf8().constData(),
                                   nullptr);
        // Only an error counts as failure: removing a sign-in that does not exist also answers
        // psrDone.
        return error ? Failed("REMOVE", error) : psrDone;
      },
      std::move(AHandler));
}
