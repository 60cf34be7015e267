#pragma once
// The weave library browser, the weave generator and the designer's print
// sheet as the main window's weave editors reach them (FramePlugIns).
#include <QString>
#include <functional>

class QWidget;
class TTextureForm;
struct TWeaveSheetData;

// Sets the weave editors' entries of FramePlugIns().
void RegisterWeaveLibrary();

// The browser, made on the first show; none before.
TTextureForm* WeaveLibraryForm();
// Frees the browser (its place is kept).
void FreeWeaveLibrary();

// The save dialog of the picture export: starts in folder with the filter
// "Text(*.ext)|*.ext|..."; true with the path chosen and the filter's index
// (0 the first). Tests put their own in its place.
using TSheetSaveDialog = std::function<bool(
    QWidget* owner, const QString& folder, const QString& filter, QString& path, int& filterIndex)>;
void SetSheetSaveDialog(TSheetSaveDialog dialog);

// The print dialog's Save: asks for a file, composes the sheet without its
// header and writes a JPEG or a bitmap picture; the folder is kept in
// Directory.ini [Texture] Directory. True when a picture was written.
bool ExportSheetPicture(QWidget* owner, const TWeaveSheetData& data, int p, int q, int b);
