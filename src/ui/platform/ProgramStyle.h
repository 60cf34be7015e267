#pragma once
// The program's widget style: the toolkit's own, but for the icons of the
// overflow buttons of menu and tool bars, which are read from the toolkit's
// pictures when first drawn rather than when the bar is made. Reading any
// picture the toolkit's way loads every picture-format module it has, and a
// menu bar makes its overflow button (hidden until the menus do not fit)
// when it is made: every start paid for those modules before the main
// window could show.
class QString;
class QStyle;

// A new style for QApplication::setStyle, which takes it over, made over
// the toolkit's style of that name (the one the run was started with), or
// over the toolkit's default where there is no such style.
QStyle* MakeProgramStyle(const QString& baseName);
