#pragma once
#include <QString>

// The site data the engine cannot clear while it runs (local storage, IndexedDB, service
// workers and the like): "clear all data" marks the bank's profile for it, and the next start
// deletes those folders of the profile before the engine opens it.
namespace PendingStorageClear {

// The sub-folders of a bank's profile folder that are deleted.
inline constexpr const char16_t *StorageFolders[] = {u"Local Storage", u"Session Storage", u"IndexedDB",
                                                     u"Service Worker", u"databases", u"File System"};

// Marks the profile folder AProfileFolder; false with the reason when the mark cannot be written.
bool Mark(const QString &AProfileFolder, QString *AError);
bool IsMarked(const QString &AProfileFolder);
// When marked: deletes the storage folders (a link in their place is removed, never followed) and
// the mark. The log line of what was done; empty when there was no mark. Call only while this
// process holds the profile and before the engine opens it.
QString RunPending(const QString &AProfileFolder);

} // namespace PendingStorageClear
