#pragma once
#include <QString>

// The keys an address's icon is stored and looked up under. Entries are stored under address keys;
// lookups also try the path key and then the host key.
namespace FaviconKeys {

// The address trimmed and lower-cased (all letters).
QString AddressKey(const QString &AURL);
// Host plus the path's directory ("host/dir/"), or the host alone for an empty or "/" path;
// ASCII letters lower-cased. Empty for an address without scheme or host.
QString PathKey(const QString &AURL);
// The host, ASCII letters lower-cased; empty for an address without scheme or host.
QString HostKey(const QString &AURL);

} // namespace FaviconKeys
