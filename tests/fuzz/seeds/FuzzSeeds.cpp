// Writes a few good files of each small reader into <folder>/<reader>/, the
// starting points of the fuzz runs: fuzz_seeds <folder>. Designs, weaves and
// colour books come from the generators of the shipped data.
#include "BinaryStream.h"
#include "Compress.h"
#include "DesignBuilder.h"
#include "DesignFile.h"
#include "File.h"
#include "ImageFiles.h"
#include "LayerStack.h"
#include "ListsAsNeeded.h"
#include "Palettes.h"
#include "PantoneBook.h"
#include "ProgramModule.h"
#include "UserColorLibrary.h"
#include "Yarn.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Le16(uint16_t v) {
    return QByteArray(1, char(v)) + char(v >> 8);
}
QByteArray Le32(uint32_t v) {
    return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16));
}

// LZW of single-symbol codes with a clear every 200 codes, in sub-blocks.
QByteArray LzwStream(const QByteArray& data) {
    QByteArray packed;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= uint32_t(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            packed += char(bits & 0xFF);
    };
    put(256);
    for (int i = 0; i < data.size(); ++i) {
        if (i % 200 == 199) put(256);
        put(uint8_t(data[i]));
    }
    put(257);
    if (count) packed += char(bits & 0xFF);
    QByteArray framed;
    for (int at = 0; at < packed.size(); at += 255)
        framed += char(packed.mid(at, 255).size()) + packed.mid(at, 255);
    return framed + '\0';
}

// The pictures: a current 8-bit container, a tiled one (version 300) and
// an old 'C' file of LZW rows. The first byte chooses the kind. The file
// lists get the first and the last as an after-processing picture and an
// old design.
void Pictures(const QString& folder, const QString& listedFolder) {
    TPalette palette;
    TMorvatFileHeader header;
    header.Version = QbVersion('P', 'T', 270);
    header.Canvas.DPI = 160;
    header.Canvas.Width = 12;
    header.Canvas.Height = 9;
    header.BitsPerPixel = 8;
    header.Packing = kPackingZlib;
    TMorvatBitmap picture, tag;
    picture.Create(12, 9, 8, nullptr);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            picture.ScanLine(y)[x] = uint8_t(x * y);
    tag.Create(kTagWidth, kTagHeight, 8, nullptr);
    QBuffer current;
    current.open(QIODevice::WriteOnly);
    SaveToMorvatFile(current, palette, header, tag, picture, mfkPicture256);
    Write(folder + "/current", QByteArray(1, '\0') + current.data());
    Write(listedFolder + "/picture.apt", QByteArray(1, '\4') + current.data());

    // Version 300 in tiles of 8: two across, two down, the last one white.
    QByteArray tiled = current.data().left(TMorvatFileHeader::kSize + 2);
    tiled[2] = char(300 & 0xFF);
    tiled[3] = char(300 >> 8);
    QBuffer paletteBlock;
    paletteBlock.open(QIODevice::WriteOnly);
    BinaryWriter writer(paletteBlock);
    palette.WriteTo(writer, 1);
    tiled += paletteBlock.data() + Le16(8) + QByteArray(kTagWidth * kTagHeight, '\0');
    tiled += Le32(8) + Le32(0) + QByteArray("\0\0\0\1", 4);
    const int widths[] = {8, 4}, heights[] = {8, 1};
    for (int t = 0; t < 3; ++t) {
        TMorvatBitmap piece;
        piece.Create(widths[t % 2], heights[t / 2], 8, nullptr);
        QBuffer block;
        block.open(QIODevice::WriteOnly);
        piece.WriteCompressed(block, kPackingZlib);
        tiled += block.data();
    }
    Write(folder + "/tiled", QByteArray(1, '\0') + tiled);

    QByteArray rows;
    for (int i = 0; i < 12 * 9; ++i)
        rows += char(i % 200);
    QByteArray table;
    for (int i = 0; i < 225; ++i)
        table += QByteArray(1, '\0') + QByteArray(3, char(i % 64)) + QByteArray(4, '\0');
    const QByteArray old = QByteArray("?C\0\0", 4) + QByteArray(kTagWidth * kTagHeight, '\0') +
                           Le16(3) + table + Le16(12) + Le16(9) + LzwStream(rows);
    Write(folder + "/old-lzw", QByteArray(1, '\3') + old);
    Write(listedFolder + "/old-lzw.trv", QByteArray(1, '\1') + old);
}

// The plan woven on a canvas of 24 x 24 and saved as a design at path; its
// bytes, or none when it could not be saved.
QByteArray SavedDesign(TPlan& plan, uint8_t packing, const QString& path) {
    TMorvatBitmap canvas;
    canvas.Create(24, 24, 16, nullptr);
    plan.SetCanvasSize(24, 24);
    plan.MakeWeaving(&canvas, 0xFFFFFF, 2, 160);
    TMorvatFileHeader header;
    header.Version = QbVersion('P', 'T', kMorvatFileVersion);
    header.Canvas.SizeType = cstUserDefined;
    header.Canvas.DPI = 160;
    header.Canvas.Width = 24;
    header.Canvas.Height = 24;
    header.BitsPerPixel = 16;
    header.Packing = packing;
    QDir().mkpath(QFileInfo(path).path());
    if (SaveDesignFile(path, TPalette(), header, canvas, plan) != 0) return {};
    QFile saved(path);
    saved.open(QIODevice::ReadOnly);
    return saved.readAll();
}

// A plain weave of two yarns, raw and packed: far smaller than the sample
// designs, so that a run tries many more of them.
void Designs(const QString& folder, const QString& listedFolder) {
    using namespace testdesign;
    for (uint8_t packing : {uint8_t(kPackingRaw), uint8_t(kPackingZlib)}) {
        TPlan plan;
        SetSlot(plan, 0, MakeYarn(8, 4, 4, 4.0, {Colour(255, 0, 0)}));
        SetSlot(plan, 1, MakeYarn(8, 4, 4, 4.0, {Colour(0, 0, 255)}));
        plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 2, 40),
                                     Row(MakeYarnCode(1, 0), 1, 20)};
        plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 2, 40)};
        SetPattern(plan, 2, 2, {1, 0, 0, 1});
        MarkReady(plan);
        const QString path = folder + QStringLiteral("/plain%1").arg(packing);
        const QByteArray bytes = SavedDesign(plan, packing, path);
        if (bytes.isEmpty()) continue;
        Write(path, QByteArray(1, '\0') + bytes);
        // The file list reads the container's head of the same file.
        Write(listedFolder + QStringLiteral("/plain%1.trl").arg(packing),
              QByteArray(1, '\0') + bytes);
    }
}

// The same plain weave, raw, whose fields behind colour records begin like
// tag lists (a pair count, a yarn name length and the warp row count of
// 0x32), its yarn block written as a writer that leaves out lists writes
// it: the design reader's search has places to decide.
void ListLikeDesign(const QString& folder) {
    using namespace testdesign;
    TPlan plan;
    SetSlot(plan, 0, MakeYarn(8, 4, 4, 4.0, {Colour(255, 0, 0)}));
    SetSlot(plan, 1, MakeYarn(8, 4, 4, 4.0, {Colour(0, 0, 255), Colour(0, 50, 0)}));
    TYarnArrange& yarns = *plan.yarnArrange;
    yarns.YarnCount = 2;
    yarns.Slots[0].Yarn->Infor.Pairs.assign(0x32, InforPair{0, 5});
    yarns.Slots[0].Yarn->Infor.Pairs[0].Value = 0;
    QString name(0x32, QLatin1Char('n'));
    name[0] = QChar(0xAC00);
    yarns.Slots[1].Yarn->Name = name;
    yarns.Rows[0].assign(0x32, Row(MakeYarnCode(0, 0), 1, 40));
    yarns.Rows[1] = {Row(MakeYarnCode(1, 0), 2, 40)};
    SetPattern(plan, 2, 2, {1, 0, 0, 1});
    MarkReady(plan);
    const QString path = folder + QStringLiteral("/lists-as-needed");
    QByteArray bytes = SavedDesign(plan, kPackingRaw, path);
    QBuffer own, asNeeded;
    own.open(QIODevice::WriteOnly);
    asNeeded.open(QIODevice::WriteOnly);
    BinaryWriter ownWriter(own), asNeededWriter(asNeeded);
    yarns.SaveToFile(ownWriter, 2);
    listsasneeded::WriteListsAsNeeded(asNeededWriter, yarns, 2);
    const qsizetype at = bytes.indexOf(own.data());
    if (at < 0) return;
    bytes.replace(at, own.data().size(), asNeeded.data());
    Write(path, QByteArray(1, '\0') + bytes);
}

// Small pictures of every format the import reads, at 4, 8 and 24 bits. The
// first byte names the file: 0 by signature, 1 Targa, 2 PICT; 4 loads the
// picture into a bitmap of stored rows bottom up.
void ImageFiles(const QString& folder) {
    QTemporaryDir scratch;
    const struct {
        const char* name;
        int format;
        int bits;
        char first;
    } pictures[] = {
        {"bitmap8", kffBitmap, 8, '\0'}, {"bitmap24", kffBitmap, 24, '\4'},
        {"bitmap4", kffBitmap, 4, '\0'}, {"png8", kffPng, 8, '\0'},
        {"png24", kffPng, 24, '\4'},     {"jpeg", kffJpeg, 24, '\0'},
        {"tiff", kffTiff, 24, '\0'},     {"pcx", kffPcx, 8, '\0'},
        {"psd", kffPsd, 24, '\0'},       {"sun", kffSunRaster, 8, '\0'},
        {"targa", kffTarga, 24, '\1'},   {"pict", kffPict, 24, '\2'},
    };
    for (const auto& picture : pictures) {
        TKitBitmap bitmap;
        if (!KitAllocate(bitmap, 7, 5, picture.bits)) continue;
        for (int i = 0; i < (1 << std::min(picture.bits, 8)); ++i)
            bitmap.Palette[size_t(i)] = {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 3), 0};
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < bitmap.BytesPerLine; ++x)
                bitmap.Row(y)[x] = uint8_t(x * 37 + y * 11);
        bitmap.XResolution = bitmap.YResolution = 150;
        const QString path = scratch.filePath(QLatin1String(picture.name));
        QFile saved(path);
        if (!KitSaveFile(path, bitmap, picture.format, 0) || !saved.open(QIODevice::ReadOnly))
            continue;
        Write(folder + QLatin1Char('/') + QLatin1String(picture.name),
              QByteArray(1, picture.first) + saved.readAll());
    }
}

void ShortcutFiles(const QString& folder) {
    Write(folder + "/english",
          "[Main]\r\nNew=16462\r\n[Normal]\r\nZoomIn=8257\r\n[System]\r\nAltF4Exit=32883\r\n"
          "[ExcludedShortCuts]\r\nCount=2\r\n0=16470\r\n1=16474\r\n"
          "\n--8<--\n"
          "[Main]\r\nNew=New canvas\r\n[DisplayOnly]\r\nCount=2\r\n0T=Zoom in\r\n0V=A\r\n"
          "1T=Zoom out\r\n1V=S\r\n");
}

// Old libraries: the first byte chooses the list (0 Found plain, 4 Deriv
// twill, 6 Special), then the index file and its numbered group files.
void OldWeaveLibraries(const QString& folder) {
    const QByteArray mark("\n--8<--\n");
    auto name = [](const char* text) { return QByteArray(text).leftJustified(22, '\0', true); };
    // The stamped form: name, loom data flag, sizes, cells, then the loom data.
    const QByteArray stamped = QByteArray("PT\0\0", 4) + name("basket") + Le16(0) + Le16(2) +
                               Le16(2) + QByteArray("\1\0\0\1", 4) + name("shafted") + Le16(1) +
                               Le16(2) + Le16(1) + QByteArray("\1\0", 2) + Le16(2) +
                               QByteArray("\1\0", 2) + QByteArray("\1\0\0\1", 4);
    // The oldest form: sizes and cells only.
    const QByteArray oldest =
        Le16(2) + Le16(2) + QByteArray("\1\0\0\1", 4) + Le16(3) + Le16(1) + QByteArray("\1\1\0", 3);
    Write(folder + "/found", QByteArray(1, '\0') + Le16(2) + Le16(1) + Le16(2) + Le16(2) + Le16(2) +
                                 mark + stamped + mark + oldest);
    Write(folder + "/deriv",
          QByteArray(1, '\4') + Le16(1) + name("twill") + Le16(2) + mark + stamped);
    Write(folder + "/special", QByteArray(1, '\6') + Le16(2) + name("Alpha") + Le16(2) +
                                   name("Beta") + Le16(1) + mark + oldest + mark + stamped);
}

void Palettes(const QString& folder) {
    TPalette palette;
    for (int i = 0; i < 256; ++i)
        palette.SetNormal(uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i * 3));
    palette.SetUseColor(40);
    QDir().mkpath(folder);
    palette.SaveToFile(folder + "/palette.fcr");
}

void Yarns(const QString& folder) {
    auto yarn = testdesign::MakeYarn(
        8, 4, 2, 4.0, {testdesign::Colour(200, 30, 30), testdesign::Colour(0, 0, 90)});
    QDir().mkpath(folder);
    yarn->SaveToFile(folder + "/yarn.yrn");
}

void IniFiles(const QString& folder) {
    Write(folder + "/language.lqa",
          "[Message]\r\nLength=3\r\n0=\"First\"\r\n1=Second text\r\n2=%s and %d\r\n"
          "[Common]\r\nLength = 2\r\n0=Yes\r\n1=No\r\n");
    static const char utf16[] = "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0"
                                "1\0";
    Write(folder + "/utf16.ini", QByteArray(utf16, sizeof utf16 - 1));
}

void LayerStreams(const QString& folder) {
    TLayerStack stack;
    RGBQUAD palette[256] = {};
    if (!stack.Create(6, 5, 8, 0x00FFFFFF, palette) ||
        !stack.AddLayer(QStringLiteral("Layer"), 6, 5, 8, PaletteIndex(3), palette))
        return;
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    if (stack.SaveToLayerFile(stream))
        Write(folder + "/two-layers", QByteArray(1, '\1') + stream.data());
}

void UserColours(const QString& folder) {
    TUserColorList colours(3);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i].SetNormal(uint8_t(40 * i), 80, uint8_t(200 - 40 * i));
    QDir().mkpath(folder);
    SaveUserColorLibrary(folder + "/three.ucl", colours);
    Write(folder + "/drag", WriteUserColorDrag(colours, {0, 2}));
}

void PantoneBooks(const QString& folder) {
    std::vector<TColorData> records(3);
    QDir().mkpath(folder);
    WritePantoneBook(folder + "/book.pcl", records);
}

void UpdateReplies(const QString& folder) {
    Write(folder + "/reply.xml",
          "<?xml version=\"1.0\"?>\n<update><newest-version ok=\"TRUE\" v=\"12.0.0.1\"/>"
          "<last-version ok=\"TRUE\" v=\"11.0.0.160\"/></update>\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The image files module is built beside the program.
    SetProgramModuleFolder(QStringLiteral(QUILBA_TREE "/Bin"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    Designs(folder + "/design", folder + "/listedfile");
    ListLikeDesign(folder + "/design");
    Pictures(folder + "/picture", folder + "/listedfile");
    Palettes(folder + "/palette");
    Yarns(folder + "/yarn");
    IniFiles(folder + "/ini");
    IniFiles(folder + "/language");
    LayerStreams(folder + "/layers");
    UserColours(folder + "/usercolours");
    PantoneBooks(folder + "/pantonebook");
    UpdateReplies(folder + "/updatereply");
    ImageFiles(folder + "/imagefile");
    ShortcutFiles(folder + "/shortcuts");
    OldWeaveLibraries(folder + "/oldweavelib");
    return 0;
}
