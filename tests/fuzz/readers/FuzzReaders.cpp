/*
 * Feeds raw bytes to the program's file readers, one small function for each kind of input, and
 * ignores what they return except where it decides whether to go on. A function wraps the bytes in
 * a memory buffer, or writes them to a file in a temporary folder when the reader wants a name.
 * Where a reader has variants, the first byte selects one and the rest is the content. The
 * functions are listed by name in one table, which FuzzReaders hands out whole and FindFuzzReader
 * searches. PrepareFuzzReaders sets the global folders the program code relies on.
 */
#include "FuzzReaders.h"

#include "BinaryStream.h"
#include "ColorFile.h"
#include "ColorLibrary.h"
#include "Configuration.h"
#include "DesignFile.h"
#include "File.h"
#include "FileListing.h"
#include "IniFile.h"
#include "LayerStack.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "PantoneBook.h"
#include "Plan.h"
#include "Productdatactype.h"
#include "ProgramModule.h"
#include "ShortcutFiles.h"
#include "StringTable.h"
#include "Texture.h"
#include "UpdateCheck.h"
#include "UserColorLibrary.h"
#include "Yarn.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Makes a copy, so a reader working on the buffer cannot change the caller's bytes.
QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Readers that take a file name read the input from files of a private folder.
QString InputPath(const QString& name) {
    // Created at the first call and removed when the process ends. Names are reused from input to
    // input, so two readers must not run at the same time in one process.
    static QTemporaryDir folder;
    return folder.filePath(name);
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    // Truncating matters because names are reused: a short input would otherwise keep the tail of
    // a longer one before it. A partial write counts as failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The extension is part of the input, since some readers go by the file's name.
QString InputFile(const uint8_t* data, size_t size, const char* extension) {
    const QString path = InputPath(QStringLiteral("input") + QLatin1String(extension));
    WriteFile(path, Bytes(data, size));
    return path;
}

// An input holding several files: the pieces between the marks, in order.
std::vector<QByteArray> Pieces(const uint8_t* data, size_t size) {
    static constexpr std::string_view kMark = "\n--8<--\n";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<QByteArray> pieces;
    // The result has one piece more than there are marks, so there is always a first piece, empty
    // for empty input. A mark at the very end adds an empty last piece.
    size_t from = 0;
    for (size_t at; (at = bytes.find(kMark, from)) != std::string_view::npos;
         from = at + kMark.size())
        pieces.emplace_back(bytes.data() + from, qsizetype(at - from));
    pieces.emplace_back(bytes.data() + from, qsizetype(bytes.size() - from));
    return pieces;
}

void ReadDesign(const uint8_t* data, size_t size) {
    // The first byte chooses the kind of file, as its extension would.
    static const int kinds[] = {mfkDesign, mfkDesignV10, mfkOldDesign, mfkColor};
    // Without a first byte there is no kind to choose.
    if (size == 0) return;
    QByteArray bytes = Bytes(data + 1, size - 1);
    // The buffer reads from the byte array without owning it, so the array has to outlive it.
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TPalette palette;
    TMorvatFileHeader header;
    TMorvatBitmap bitmap;
    TPlan plan;
    // A result other than 0 means the design was not loaded, and there is nothing to weave.
    if (LoadDesignFile(file, kinds[data[0] % 4], palette, header, bitmap, plan) != 0) return;
    // An opened design is woven again at its canvas, as the design window
    // does: the rows read reach the simulation. Small canvases only, so
    // that a run tries many files.
    const int32_t width = header.Canvas.Width, height = header.Canvas.Height;
    if (!plan.IsWoven() || width < 1 || height < 1 || width > 256 || height > 256) return;
    TMorvatBitmap canvas;
    // The canvas bitmap and the plan must have the same size before weaving, and either step may
    // refuse it.
    if (!canvas.Create(width, height, 16, nullptr) || !plan.SetCanvasSize(width, height)) return;
    // Plans from old files have their own weaving routine.
    if (plan.oldFileFlag)
        plan.calc_weave(&canvas);
    else
        plan.MakeWeaving(&canvas, 0xFFFFFF, 2, 160);
}

// Runs two readers over the same bytes: the full picture loader, then the one that reads just the
// tag for a file listing.
void ReadPicture(const uint8_t* data, size_t size) {
    static const int kinds[] = {mfkPicture256, mfkPictureFull, mfkAfterProcess, mfkDesign};
    if (size == 0) return;
    const int kind = kinds[data[0] % 4];
    QByteArray bytes = Bytes(data + 1, size - 1);
    {
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        TPalette palette;
        TMorvatFileHeader header;
        TMorvatBitmap bitmap;
        LoadFromMorvatFile(file, palette, header, bitmap, kind);
    }
    // A second buffer starts again at position 0, wherever the first reader stopped.
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TFileInfor entry;
    // The entry starts with an empty image instead of a null pointer.
    entry.Thumbnail = std::make_unique<QImage>();
    LoadFromMorvatTag(file, entry, kind);
}

void ReadPaletteFile(const uint8_t* data, size_t size) {
    TPalette palette;
    palette.LoadFromFile(InputFile(data, size, ".fcr"));
}

// The file is written once and opened as four kinds of book, as nothing in the bytes says which
// one is meant.
void ReadColourBook(const uint8_t* data, size_t size) {
    const QString path = InputFile(data, size, ".qbc");
    TStandardColor standard(path);
    TTextileColor textile(path);
    TPantone1000 thousand(path);
    TPantoneTextile pantoneTextile(path);
    // The page count comes from the loaded input, so asking for an entry on each page tests
    // whether it agrees with the contents.
    for (int p = 0; p < standard.PageCount(); ++p)
        standard.GetEntry(p, 0);
}

void ReadWeave(const uint8_t* data, size_t size) {
    QByteArray bytes = Bytes(data, size);
    // Each form gets its own buffer and its own weave, so nothing left by one attempt affects the
    // next. The same bytes then go through the group reader as a file.
    for (int form = 0; form < 3; ++form) {
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        TVorBitData weave;
        if (form == 0)
            weave.LoadFromFile(file);
        else if (form == 1)
            weave.LoadFromOldFile(file);
        else
            weave.LoadFromOldFile(file, QStringLiteral("old"));
    }
    TTextureItem group;
    group.LoadFromFile(InputFile(data, size, ".ksd"));
}

void ReadYarn(const uint8_t* data, size_t size) {
    TYarnData yarn;
    yarn.LoadFromFile(InputFile(data, size, ".yrn"));
}

void ReadProductData(const uint8_t* data, size_t size) {
    QByteArray bytes = Bytes(data, size);
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    BinaryReader reader(file);
    TProductDataCtype sheet;
    sheet.LoadFromFile(reader);
}

void ReadIniFile(const uint8_t* data, size_t size) {
    TIniFile ini(InputFile(data, size, ".ini"));
    // The section names come from the input itself. Asking for a whole number and a fraction sends
    // its text through both conversions.
    for (const QString& section : ini.ReadSections()) {
        ini.ReadSectionValues(section);
        ini.ReadInteger(section, QStringLiteral("Length"), 0);
        ini.ReadFloat(section, QStringLiteral("Value"), 0.0);
    }
}

void ReadColourways(const uint8_t* data, size_t size) {
    TPalette palette, a, b, c, d;
    TMorvatFileHeader header;
    TMorvatBitmap canvas;
    TPlan plan;
    // The file's main palette is separate from the four passed by pointer.
    LoadColorFile(InputFile(data, size, ".trc"), palette, header, canvas, plan, {&a, &b, &c, &d});
}

void ReadLayerStream(const uint8_t* data, size_t size) {
    // The first byte chooses the embedding file's version: names in the
    // system code page before 302, UTF-16 from it.
    if (size == 0) return;
    QByteArray bytes = Bytes(data + 1, size - 1);
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TLayerStack stack;
    // An odd first byte gives the UTF-16 form, an even one version 301.
    stack.LoadFromLayerFile(file, data[0] % 2 ? kLayerStreamUnicodeVersion : 301, nullptr);
}

// The same bytes are read in two forms: as a library file, and as the data of a colour drag.
void ReadUserColours(const uint8_t* data, size_t size) {
    TUserColorList colours;
    LoadUserColorLibrary(InputFile(data, size, ".ucl"), colours);
    TUserColorList dragged;
    ReadUserColorDrag(Bytes(data, size), dragged);
}

void ReadPantoneBook(const uint8_t* data, size_t size) {
    TPantoneBookFile book;
    if (!book.Open(InputFile(data, size, ".pcl"))) return;
    TColorData record;
    // The limit ends the loop even if a large input goes on yielding records, which keeps a single
    // run short.
    for (int i = 0; i < 4096 && book.Read(record); ++i) {
        // The tag choices are worked out for the first record alone.
        if (i == 0) {
            QString title;
            PantoneTagChoices(record, &title);
        }
    }
}

void ReadUpdateReply(const uint8_t* data, size_t size) {
    TUpdateCheck check;
    check.OwnVersion = QStringLiteral("11.0.0.155");
    // Bytes that are not valid UTF-8 become replacement characters, so any input turns into a
    // string the parser can be given.
    check.ParseReply(QString::fromUtf8(Bytes(data, size)));
}

void ReadLanguageFile(const uint8_t* data, size_t size) {
    const QString path = InputFile(data, size, ".lqa");
    TStringTable table;
    // The table wants the folder and the bare name, so the path is taken apart again.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    for (const char* section : {"Message", "Common", "Main"})
        if (table.LoadFromFile(folder, QStringLiteral("input"), QLatin1String(section)))
            for (int i = 0; i < 8; ++i)
                table.GetString(i);
}

void ReadImageFile(const uint8_t* data, size_t size) {
    // The first byte chooses the name, which decides for Targa and PICT, and
    // the stored row order of the bitmap the picture is loaded into.
    static const char* const extensions[] = {".bmp", ".tga", ".pct"};
    if (size == 0) return;
    TMorvatBitmap picture;
    // Bit 2 sets the row order and the remainder by 3 the name, so all six pairs can occur: 0 is
    // .bmp without the bit, 6 is .bmp with it, 4 is .tga with it.
    picture.SetBottomUp(data[0] & 4);
    picture.LoadImageFile(InputFile(data + 1, size - 1, extensions[data[0] % 3]));
}

void ReadShortcuts(const uint8_t* data, size_t size) {
    // The keys file, then the descriptions file.
    const std::vector<QByteArray> pieces = Pieces(data, size);
    const QString keys = InputPath(QStringLiteral("input.hkf"));
    const QString texts = InputPath(QStringLiteral("input.kqa"));
    // The second file is written even when its piece is missing, because one left by an earlier
    // input would be read otherwise.
    if (!WriteFile(keys, pieces[0]) ||
        !WriteFile(texts, pieces.size() > 1 ? pieces[1] : QByteArray()))
        return;
    std::vector<TShortcutAction> actions;
    // The readers work on a list of known actions. Each name is split at the slash: Main/New gives
    // category Main and caption New.
    for (const char* name : {"Main/New", "Normal/ZoomIn", "System/AltF4Exit"}) {
        TShortcutAction& action = actions.emplace_back();
        action.Category = QString::fromLatin1(name).section(QLatin1Char('/'), 0, 0);
        action.Caption = QString::fromLatin1(name).section(QLatin1Char('/'), 1);
    }
    std::vector<int> excluded;
    std::vector<TShortcutAction> displayOnly;
    ReadShortcutFiles(keys, texts, actions, excluded, displayOnly);
}

void ReadOldWeaveLibrary(const uint8_t* data, size_t size) {
    // The first byte chooses the old list; the index file and the numbered
    // group files follow. The library is converted and the result read.
    static const char* const lists[][2] = {{"Found/plain", "plain"}, {"Found/twill", "twill"},
                                           {"Found/satin", "satin"}, {"Deriv/plain", "plain"},
                                           {"Deriv/twill", "twill"}, {"Deriv/satin", "satin"},
                                           {"Special", "Special"}};
    if (size == 0) return;
    const QString root = InputPath(QStringLiteral("library"));
    // Clears what the previous input left, including converted files, so that a run depends on its
    // own bytes alone.
    QDir(root).removeRecursively();
    const auto& list = lists[data[0] % 7];
    const QString listFolder = root + QLatin1Char('/') + QLatin1String(list[0]);
    if (!QDir().mkpath(listFolder)) return;
    // With first byte 9, 9 % 7 = 2 picks the satin list under Found: the index becomes
    // Found/satin/satin.inf and the groups satin.1, satin.2 and so on.
    const QString stem = listFolder + QLatin1Char('/') + QLatin1String(list[1]);
    const std::vector<QByteArray> pieces = Pieces(data + 1, size - 1);
    if (!WriteFile(stem + QStringLiteral(".inf"), pieces[0])) return;
    // A few group files are enough to reach every path of the conversion.
    for (size_t i = 1; i < pieces.size() && i <= 8; ++i)
        if (!WriteFile(stem + QLatin1Char('.') + QString::number(i), pieces[i])) return;
    TTexture library;
    library.LoadFromDirectory(root);
}

void ReadListedFile(const uint8_t* data, size_t size) {
    // The first byte chooses the list the file is shown in.
    static const struct {
        int kind;
        const char* name;
    } kinds[] = {{mfkDesign, "input.trl"},
                 {mfkOldDesign, "input.trv"},
                 {4, "input.dy"},
                 {mfkColor, "input.trc"},
                 {mfkAfterProcess, "input.apt"}};
    if (size == 0) return;
    const auto& kind = kinds[data[0] % 5];
    const QString path = InputPath(QLatin1String(kind.name));
    if (!WriteFile(path, Bytes(data + 1, size - 1))) return;
    ListFile(QFileInfo(path).path(), QFileInfo(path).fileName(), kind.kind, true);
}

// The names are also the fixture folders and the test names of the regression test. An entry
// renamed without its folder would find no files there and still pass, and a test name may hold
// only letters, digits and underscores.
const std::vector<FuzzReader> kReaders = {
    {"design", ReadDesign},
    {"picture", ReadPicture},
    {"palette", ReadPaletteFile},
    {"colourbook", ReadColourBook},
    {"weave", ReadWeave},
    {"yarn", ReadYarn},
    {"productdata", ReadProductData},
    {"ini", ReadIniFile},
    {"colourways", ReadColourways},
    {"layers", ReadLayerStream},
    {"usercolours", ReadUserColours},
    {"pantonebook", ReadPantoneBook},
    {"updatereply", ReadUpdateReply},
    {"language", ReadLanguageFile},
    {"imagefile", ReadImageFile},
    {"shortcuts", ReadShortcuts},
    {"oldweavelib", ReadOldWeaveLibrary},
    {"listedfile", ReadListedFile},
};

} // namespace

const std::vector<FuzzReader>& FuzzReaders() {
    return kReaders;
}

// The name must match exactly, including case. The result points into the table, so it stays valid
// and must not be freed; an unknown name gives null.
const FuzzReader* FindFuzzReader(const char* name) {
    for (const FuzzReader& reader : kReaders)
        if (std::strcmp(reader.name, name) == 0) return &reader;
    return nullptr;
}

void PrepareFuzzReaders() {
    // A folder that cannot be made: the error log gives up before it
    // gathers its report.
    ConfigDir = QStringLiteral("/dev/null/quilba-fuzz");
    // The image files module is built beside the program.
    SetProgramModuleFolder(QStringLiteral(QUILBA_TREE "/Bin"));
}
