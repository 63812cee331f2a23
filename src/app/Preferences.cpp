/*
 * Loads and saves three yes/no choices through QSettings and lets the user edit them in a modal
 * dialog. The keys in the unnamed namespace are shared by Load and Save, so a choice written by
 * one is found by the other. The dialog works on a copy: it neither reads nor writes the settings,
 * so a caller has to save the returned value itself for it to last until the next run.
 */
#include "app/Preferences.h"

#include "app/Settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace dravolin {

namespace {

const QString kJoinBrushPositions = QStringLiteral("preferences/joinBrushPositions");
const QString kKeepStrokesOverLines = QStringLiteral("preferences/keepStrokesOverLines");
const QString kFitNewPictures = QStringLiteral("preferences/fitNewPictures");

} // namespace

Preferences Preferences::Load() {
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    Preferences preferences;
    // The false given here is the value for a key that was never written. It repeats the default
    // in the struct, so changing a default means changing both places.
    preferences.joinBrushPositions = settings.value(kJoinBrushPositions, false).toBool();
    preferences.keepStrokesOverLines = settings.value(kKeepStrokesOverLines, false).toBool();
    preferences.fitNewPictures = settings.value(kFitNewPictures, false).toBool();
    return preferences;
}

void Preferences::Save() const {
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    settings.setValue(kJoinBrushPositions, joinBrushPositions);
    settings.setValue(kKeepStrokesOverLines, keepStrokesOverLines);
    settings.setValue(kFitNewPictures, fitNewPictures);
}

std::optional<Preferences> RunPreferencesDialog(QWidget* parent, const Preferences& current) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PreferencesDialog"));
    dialog.setWindowTitle(QObject::tr("Preferences"));
    // The dialog owns the check boxes as their parent. The object name gives each box a fixed
    // handle that does not change with the translated caption.
    const auto box = [&dialog](const char* name, const QString& caption, bool checked) {
        auto* check = new QCheckBox(caption, &dialog);
        check->setObjectName(QLatin1String(name));
        check->setChecked(checked);
        return check;
    };
    QCheckBox* join = box("JoinBrushPositions", QObject::tr("Join the brush positions of a drag"),
                          current.joinBrushPositions);
    QCheckBox* keep = box("KeepStrokesOverLines", QObject::tr("Keep hand strokes over lines"),
                          current.keepStrokesOverLines);
    QCheckBox* fit = box("FitNewPictures", QObject::tr("Fit new pictures to the window"),
                         current.fitNewPictures);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    // The casts give the braced list a single element type, which the loop needs. Adding the
    // button row to the layout also makes the dialog its parent, as it was created without one.
    for (QWidget* each : {static_cast<QWidget*>(join), static_cast<QWidget*>(keep),
                          static_cast<QWidget*>(fit), static_cast<QWidget*>(buttons)}) {
        layout->addWidget(each);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The values are matched to the fields by position. All three are bool, so a reordered struct
    // would still compile but swap the choices.
    return Preferences{join->isChecked(), keep->isChecked(), fit->isChecked()};
}

} // namespace dravolin
