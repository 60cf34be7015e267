// Listing a folder of 500 designs for the file manager's Large view: every
// file's header, palette and stored thumbnail read through the checked
// container reader, with its size and date texts. The floor, measured in
// the same run, opens the same files and reads the same bytes without
// decoding them; the ratio of the two is printed at the end.
#include "Compress.h"
#include "File.h"
#include "FileListing.h"
#include "RatioReporter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kFiles = 500;

// A folder of designs of 320 x 240 dots at 16 bits, compressed, each with
// its thumbnail; made once for the whole run.
struct Folder {
    QTemporaryDir dir;
    int64_t headBytes = 0; // bytes before the picture: what the listing reads

    Folder() {
        TPalette palette;
        TMorvatBitmap canvas, thumbnail;
        canvas.Create(320, 240, 16, nullptr);
        for (int32_t y = 0; y < 240; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(canvas.ScanLine(y));
            for (int32_t x = 0; x < 320; ++x)
                row[x] = uint16_t(((x / 8 + y / 8) % 5) * 3301);
        }
        MakeMorvatTag(thumbnail, canvas, QRect(0, 0, 320, 240));
        TMorvatFileHeader header;
        header.Version = QbVersion('P', 'T', kMorvatFileVersion);
        header.Canvas.SizeType = cstUserDefined;
        header.Canvas.DPI = 160;
        header.Canvas.Width = 320;
        header.Canvas.Height = 240;
        header.BitsPerPixel = 16;
        header.Packing = 2;
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            SaveToMorvatFile(buffer, palette, header, thumbnail, canvas, mfkDesign);
        }
        // The reader stops after the thumbnail: that is where the floor stops too.
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            TFileInfor entry;
            entry.Thumbnail = std::make_unique<QImage>();
            LoadFromMorvatTag(buffer, entry, mfkDesign);
            headBytes = buffer.pos();
        }
        for (int i = 0; i < kFiles; ++i) {
            QFile file(
                dir.filePath(QStringLiteral("design%1.trl").arg(i, 3, 10, QLatin1Char('0'))));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

void BM_ListFolderWithThumbnails(benchmark::State& state) {
    Folder& folder = TheFolder();
    for (auto _ : state) {
        const QStringList names = ScanListFolder(folder.dir.path(), QStringLiteral("*.trl"));
        int listed = 0;
        for (const QString& name : names) {
            const TListedFile file = ListFile(folder.dir.path(), name, mfkDesign, true);
            listed += file.Listed && file.ThumbnailStatus == 0;
            benchmark::DoNotOptimize(file.Thumbnail.constBits());
        }
        if (listed != kFiles) state.SkipWithError("not every design was listed");
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

// The floor: the same names, the same files opened, the same head bytes read
// and the same file facts asked for, nothing decoded.
void BM_ReadSameBytesFloor(benchmark::State& state) {
    Folder& folder = TheFolder();
    QByteArray buffer(int(folder.headBytes), '\0');
    for (auto _ : state) {
        const QStringList names = ScanListFolder(folder.dir.path(), QStringLiteral("*.trl"));
        for (const QString& name : names) {
            QFile file(QDir(folder.dir.path()).filePath(name));
            if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("open failed");
            benchmark::DoNotOptimize(file.read(buffer.data(), folder.headBytes));
            benchmark::DoNotOptimize(file.size());
            benchmark::DoNotOptimize(file.fileTime(QFileDevice::FileModificationTime));
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(BM_ListFolderWithThumbnails)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBytesFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto list = reporter.seconds.find("BM_ListFolderWithThumbnails");
    const auto floor = reporter.seconds.find("BM_ReadSameBytesFloor");
    if (list != reporter.seconds.end() && floor != reporter.seconds.end() && floor->second > 0)
        std::printf("listing / floor: %.2f (%d designs: %.2f ms against %.2f ms)\n",
                    list->second / floor->second, kFiles, list->second * 1e3, floor->second * 1e3);
    benchmark::Shutdown();
    return 0;
}
