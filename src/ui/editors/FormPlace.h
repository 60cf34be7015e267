#pragma once
// A tool window's place as Main.ini keeps it: read with its defaults for
// missing or unusable values, written with negative corners moved to 10.
#include <QSize>
#include <QString>

class TIniFile;

struct FormPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0; // 0: the window keeps its size
    int Height = 0;
};

// Keys FormLeft, FormTop, FormWidth, FormHeight of a section (the sizes only
// when the defaults give one). A corner that is negative or off the screen,
// or a size not above 0 or larger than the screen, takes its default.
FormPlace ReadFormPlace(const TIniFile& ini, const QString& section, const FormPlace& defaults,
                        const QSize& screen);
void WriteFormPlace(TIniFile& ini, const QString& section, FormPlace place);
