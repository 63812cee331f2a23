#pragma once

#include <optional>

class QWidget;

namespace dravolin {

// Edit > Preferences…: choices that change how editing and opening behave, kept between runs in
// the settings. Each default is the program's behaviour without them.
struct Preferences {
    bool joinBrushPositions = false; // a drag paints the brush along the line between positions
    bool keepStrokesOverLines = false; // drawing over an automatic line makes it drawn
    bool fitNewPictures = false;       // a picture or project opens at Zoom to Fit

    static Preferences Load();
    void Save() const;

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

// The Preferences dialog, starting at `current`: the choices made with OK, or none for Cancel.
std::optional<Preferences> RunPreferencesDialog(QWidget* parent, const Preferences& current);

} // namespace dravolin
