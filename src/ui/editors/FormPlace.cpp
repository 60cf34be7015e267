/*
 * Reads a window's corner and size from an ini section, checking each value separately so that one
 * bad entry does not discard the others, and writes them back under the same keys.
 */
#include "FormPlace.h"

#include "IniFile.h"

namespace {

// Both bounds are allowed; the fallback is returned unchecked, so defaults must suit the screen
// themselves.
int Checked(int value, int fallback, int low, int high) {
    return value < low || value > high ? fallback : value;
}

} // namespace

FormPlace ReadFormPlace(const TIniFile& ini, const QString& section, const FormPlace& defaults,
                        const QSize& screen) {
    FormPlace place;
    // On a screen 1920 wide, 1919 is kept and 1920 takes the default.
    place.Left = Checked(ini.ReadInteger(section, QStringLiteral("FormLeft"), defaults.Left),
                         defaults.Left, 0, screen.width() - 1);
    place.Top = Checked(ini.ReadInteger(section, QStringLiteral("FormTop"), defaults.Top),
                        defaults.Top, 0, screen.height() - 1);
    // Without a default width the key is not read and Width stays 0.
    if (defaults.Width > 0)
        place.Width = Checked(ini.ReadInteger(section, QStringLiteral("FormWidth"), defaults.Width),
                              defaults.Width, 1, screen.width());
    if (defaults.Height > 0)
        place.Height =
            Checked(ini.ReadInteger(section, QStringLiteral("FormHeight"), defaults.Height),
                    defaults.Height, 1, screen.height());
    return place;
}

void WriteFormPlace(TIniFile& ini, const QString& section, FormPlace place) {
    // The place is a copy, so the caller's values do not change.
    if (place.Left < 0) place.Left = 10;
    if (place.Top < 0) place.Top = 10;
    ini.WriteInteger(section, QStringLiteral("FormLeft"), place.Left);
    ini.WriteInteger(section, QStringLiteral("FormTop"), place.Top);
    if (place.Width > 0) ini.WriteInteger(section, QStringLiteral("FormWidth"), place.Width);
    if (place.Height > 0) ini.WriteInteger(section, QStringLiteral("FormHeight"), place.Height);
}
