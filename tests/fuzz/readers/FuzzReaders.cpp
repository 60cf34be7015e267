#include "FuzzReaders.h"

#include "BinaryStream.h"
#include "ColorFile.h"
#include "ColorLibrary.h"
#include "Configuration.h"
#include "DesignFile.h"
#include "File.h"
#include "IniFile.h"
#include "LayerStack.h"
#include "Palettes.h"
#include "PantoneBook.h"
#include "Plan.h"
#include "Productdatactype.h"
#include "StringTable.h"
#include "Texture.h"
#include "UpdateCheck.h"
#include "UserColorLibrary.h"
#include "Yarn.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

namespace {

QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Readers that take a file name read the input from one file of a private folder.
QString InputFile(const uint8_t* data, size_t size, const char* extension) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input") + QLatin1String(extension));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

void ReadDesign(const uint8_t* data, size_t size) {
    // The first byte chooses the kind of file, as its extension would.
    static const int kinds[] = {mfkDesign, mfkDesignV10, mfkOldDesign, mfkColor};
    if (size == 0) return;
    QByteArray bytes = Bytes(data + 1, size - 1);
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TPalette palette;
    TMorvatFileHeader header;
    TMorvatBitmap bitmap;
    TPlan plan;
    if (LoadDesignFile(file, kinds[data[0] % 4], palette, header, bitmap, plan) != 0) return;
    // An opened design is woven again at its canvas, as the design window
    // does: the rows read reach the simulation. Small canvases only, so
    // that a run tries many files.
    const int32_t width = header.Canvas.Width, height = header.Canvas.Height;
    if (!plan.IsWoven() || width < 1 || height < 1 || width > 256 || height > 256) return;
    TMorvatBitmap canvas;
    if (!canvas.Create(width, height, 16, nullptr) || !plan.SetCanvasSize(width, height)) return;
    if (plan.oldFileFlag)
        plan.calc_weave(&canvas);
    else
        plan.MakeWeaving(&canvas, 0xFFFFFF, 2, 160);
}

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
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TFileInfor entry;
    entry.Thumbnail = std::make_unique<QImage>();
    LoadFromMorvatTag(file, entry, kind);
}

void ReadPaletteFile(const uint8_t* data, size_t size) {
    TPalette palette;
    palette.LoadFromFile(InputFile(data, size, ".fcr"));
}

void ReadColourBook(const uint8_t* data, size_t size) {
    const QString path = InputFile(data, size, ".qbc");
    TStandardColor standard(path);
    TTextileColor textile(path);
    TPantone1000 thousand(path);
    TPantoneTextile pantoneTextile(path);
    for (int p = 0; p < standard.PageCount(); ++p)
        standard.GetEntry(p, 0);
}

void ReadWeave(const uint8_t* data, size_t size) {
    QByteArray bytes = Bytes(data, size);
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
    stack.LoadFromLayerFile(file, data[0] % 2 ? kLayerStreamUnicodeVersion : 301, nullptr);
}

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
    for (int i = 0; i < 4096 && book.Read(record); ++i) {
        if (i == 0) {
            QString title;
            PantoneTagChoices(record, &title);
        }
    }
}

void ReadUpdateReply(const uint8_t* data, size_t size) {
    TUpdateCheck check;
    check.OwnVersion = QStringLiteral("11.0.0.155");
    check.ParseReply(QString::fromUtf8(Bytes(data, size)));
}

void ReadLanguageFile(const uint8_t* data, size_t size) {
    const QString path = InputFile(data, size, ".lqa");
    TStringTable table;
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    for (const char* section : {"Message", "Common", "Main"})
        if (table.LoadFromFile(folder, QStringLiteral("input"), QLatin1String(section)))
            for (int i = 0; i < 8; ++i)
                table.GetString(i);
}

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
};

} // namespace

const std::vector<FuzzReader>& FuzzReaders() {
    return kReaders;
}

const FuzzReader* FindFuzzReader(const char* name) {
    for (const FuzzReader& reader : kReaders)
        if (std::strcmp(reader.name, name) == 0) return &reader;
    return nullptr;
}

void PrepareFuzzReaders() {
    // A folder that cannot be made: the error log gives up before it
    // gathers its report.
    ConfigDir = QStringLiteral("/dev/null/quilba-fuzz");
}
