/*
 * Keeps the list of recent paths as one string list in the settings, with no copy in memory. Add
 * and Remove read the list through Items, which drops empty and repeated entries, change it, and
 * write it back whole through Store.
 */
#include "app/Settings.h"

#include <QFileInfo>

namespace dravolin {

namespace {

const QString kRecentKey = QStringLiteral("recentFiles");

} // namespace

QStringList RecentFiles::Items() const {
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    QStringList items;
    // Whatever a damaged file holds, only non-empty paths are taken, each once.
    for (const QString& path : settings.value(kRecentKey).toStringList()) {
        if (!path.isEmpty() && !items.contains(path) && items.size() < kLimit) {
            items << path;
        }
    }
    return items;
}

void RecentFiles::Add(const QString& path) {
    // The absolute form lets a file opened by a relative path match its earlier entry; Remove
    // converts in the same way.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList items = Items();
    items.removeAll(absolute);
    items.prepend(absolute);
    // With ten entries and a new path the list holds eleven, so the last, which is the oldest,
    // falls off.
    Store(items.mid(0, kLimit));
}

void RecentFiles::Remove(const QString& path) {
    QStringList items = Items();
    items.removeAll(QFileInfo(path).absoluteFilePath());
    Store(items);
}

void RecentFiles::Clear() { Store({}); }

void RecentFiles::Store(const QStringList& items) {
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    settings.setValue(kRecentKey, items);
}

} // namespace dravolin
