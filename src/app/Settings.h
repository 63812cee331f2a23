#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

namespace dravolin {

// What the window remembers between runs lives in the user's configuration folder
// (~/.config/Dravolin/dravolin.conf). A missing or damaged file means the first start's defaults.
inline const QString kSettingsOrganization = QStringLiteral("Dravolin");
inline const QString kSettingsApplication = QStringLiteral("dravolin");

// The simplification chosen last, for the next picture opened.
inline const QString kRegionCountSetting = QStringLiteral("regions/count");
inline const QString kSmallestRegionSetting = QStringLiteral("regions/smallestHundredthsMm2");

// The last projects and pictures opened or saved, newest first, at most ten, kept in the settings.
class RecentFiles {
  public:
    static constexpr int kLimit = 10;

    QStringList Items() const;
    void Add(const QString& path); // moves an entry already listed to the front
    void Remove(const QString& path);
    void Clear();

  private:
    void Store(const QStringList& items);
};

} // namespace dravolin
