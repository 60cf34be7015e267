#include "DesignFile.h"

#include "ErrorLog.h"
#include "File.h"
#include "Plan.h"
#include "Progress.h"
#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

ErrorCode LoadDesignFile(QIODevice& file, int kind, TPalette& palette, TMorvatFileHeader& header,
                         TMorvatBitmap& bitmap, TPlan& plan) {
    // A large design takes seconds: the progress follows the bytes read,
    // block by block.
    const ProgressRun run(double(file.size()));
    ErrorCode code = LoadFromMorvatFile(file, palette, header, bitmap, kind);
    if (code == 0) {
        ProgressSetPosition(double(file.pos()));
        code = plan.LoadFromFile(file, header);
    }
    return code;
}

ErrorCode LoadDesignFile(const QString& path, TPalette& palette, TMorvatFileHeader& header,
                         TMorvatBitmap& bitmap, TPlan& plan) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        QB_LOG(0x40000101, "LoadDesignFile");
        return 0x40000101;
    }
    const int kind = GetFileKind(QLatin1Char('.') + QFileInfo(path).suffix());
    return LoadDesignFile(file, kind, palette, header, bitmap, plan);
}

namespace {

ErrorCode SaveDesign(QSaveFile& file, const TPalette& palette, const TMorvatFileHeader& header,
                     TMorvatBitmap& canvas, TPlan& plan, bool yarnListsAlways) {
    TMorvatBitmap thumbnail;
    MakeMorvatTag(thumbnail, canvas, QRect(0, 0, canvas.Width, canvas.Height));
    if (!thumbnail.HasPixels()) {
        QB_LOG(0x40000010, "SaveDesignFile");
        file.cancelWriting();
        return 0x40000010;
    }
    const int kind = header.Version.Number == kMorvatFileVersionV10 ? mfkDesignV10 : mfkDesign;
    if (!SaveToMorvatFile(file, palette, header, thumbnail, canvas, kind)) {
        QB_LOG(0x40000105, "SaveDesignFile");
        file.cancelWriting();
        return 0x40000105;
    }
    ProgressSetPosition(1);
    if (ErrorCode code = plan.SaveToFile(file, header, 1, yarnListsAlways)) {
        file.cancelWriting();
        return code;
    }
    if (!CommitSaveFile(file)) {
        QB_LOG(0x40000105, "SaveDesignFile");
        return 0x40000105;
    }
    return 0;
}

} // namespace

ErrorCode SaveDesignFile(QSaveFile& file, const TPalette& palette, const TMorvatFileHeader& header,
                         TMorvatBitmap& canvas, TPlan& plan,
                         const std::function<void(QByteArray&, bool)>& readerFault) {
    // Refused before a byte is written: a never-woven design has no "V10.0"
    // form, and a block that would not read back as the design is not
    // written at all.
    bool yarnListsAlways = true;
    ErrorCode refused = plan.CheckSaveForm(header);
    if (!refused) refused = plan.ChooseSaveForm(header, yarnListsAlways, readerFault);
    if (refused) {
        file.cancelWriting();
        return refused;
    }
    // A large design takes seconds: the progress counts the large blocks,
    // the canvas and, of a woven plan, its two maps and two patterns.
    const ProgressRun run(plan.IsWoven() ? TPlan::kWovenBlocks + 1 : 1);
    return SaveDesign(file, palette, header, canvas, plan, yarnListsAlways);
}

ErrorCode SaveDesignFile(const QString& path, const TPalette& palette,
                         const TMorvatFileHeader& header, TMorvatBitmap& canvas, TPlan& plan) {
    if (ErrorCode code = plan.CheckSaveForm(header)) return code;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        QB_LOG(0x40000100, "SaveDesignFile");
        return 0x40000100;
    }
    return SaveDesignFile(file, palette, header, canvas, plan);
}
