/*
 * Writes and reads a colour file, and draws its thumbnail. Saving and loading follow the same
 * order: the image container, the plan block, then four palettes, so a change to one side must be
 * matched in the other. Saving goes through a QSaveFile that replaces the old file at the commit;
 * loading reads the palettes into temporaries before it touches the colourways. Failures come back
 * as error codes, with 0 for success.
 */
#include "ColorFile.h"

#include "BinaryStream.h"
#include "DesignFile.h"
#include "ErrorLog.h"
#include "File.h"
#include "ImagingKit.h"
#include "Palettes.h"
#include "Plan.h"
#include "Progress.h"
#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

namespace {
constexpr uint16_t kColorFileVersion = 270;
constexpr int kBoxWidth = 38;
constexpr int kBoxHeight = 48;
// The boxes leave a white cross of 4 pixels between them: 38 + 4 = 42 across and 48 + 4 = 52 down.
// The last box ends at 42 + 38 = 80 and 52 + 48 = 100, the full thumbnail.
const QPoint kBoxes[4] = {{0, 0}, {42, 0}, {0, 52}, {42, 52}};
} // namespace

ErrorCode MakeColorFileThumbnail(TMorvatBitmap& thumbnail, const TColorwayPictures& pictures) {
    if (!thumbnail.Create(kTagWidth, kTagHeight, 24, nullptr)) {
        QB_LOG(0x40000010, "MakeColorFileThumbnail");
        return 0x40000010;
    }
    thumbnail.FillRect(0x00FFFFFF, QRect(0, 0, kTagWidth, kTagHeight));
    // All four pictures are tested before the first one's size is read and before a drawing
    // context is taken, so this return has nothing to release.
    for (TMorvatBitmap* picture : pictures)
        if (!picture || !picture->HasPixels()) {
            QB_LOG(0x40000011, "MakeColorFileThumbnail");
            return 0x40000011;
        }
    const QRect source(0, 0, pictures[0]->Width, pictures[0]->Height);
    TKitDC* target = thumbnail.GetDC();
    if (!target) {
        QB_LOG(0x40000011, "MakeColorFileThumbnail");
        return 0x40000011;
    }
    ErrorCode status = 0;
    for (int k = 0; k < 4 && status == 0; ++k) {
        TKitDC* from = pictures[size_t(k)]->GetDC();
        if (!from) {
            status = 0x40000011;
            // Leaves the loop instead of returning, so that the thumbnail's own context is still
            // released below.
            break;
        }
        // The pictures may differ in size; each is cut to the first one's.
        const QRect inside = source.intersected(
            QRect(0, 0, pictures[size_t(k)]->Width, pictures[size_t(k)]->Height));
        KitStretchBlt(target->Bitmap(), QRect(kBoxes[k], QSize(kBoxWidth, kBoxHeight)),
                      from->Bitmap(), inside, COLORONCOLOR);
        pictures[size_t(k)]->ReleaseDC(from);
    }
    thumbnail.ReleaseDC(target);
    if (status != 0) QB_LOG(status, "MakeColorFileThumbnail");
    return status;
}

ErrorCode ReadColorwayPalettes(QIODevice& file, const TMorvatFileHeader& header,
                               const TColorwayPalettes& palettes) {
    // Version 269 reads bare records, 270 and above read blocks with a header.
    const int form = header.Version.Number < kColorFileVersion ? 1 : 2;
    BinaryReader reader(file);
    std::array<std::unique_ptr<TPalette>, 4> read;
    // A block is read even where the caller passed no palette, because the stream must move past
    // it to reach the next one.
    for (size_t k = 0; k < read.size(); ++k) {
        read[k] = std::make_unique<TPalette>();
        // Counters of a bare form-1 table are not in the file: they stay the
        // colourway's own.
        if (palettes[k]) {
            read[k]->SetColorCount(palettes[k]->GetColorCount());
            read[k]->SetUseColor(palettes[k]->GetUseColor());
        }
        if (read[k]->ReadFrom(reader, form) != 0 || !reader.ok()) {
            QB_LOG(0x40000104, "ReadColorwayPalettes");
            return 0x40000104;
        }
    }
    // Reached only when all four blocks were read, which keeps a short file from changing some
    // colourways and not others.
    for (size_t k = 0; k < read.size(); ++k)
        if (palettes[k]) *palettes[k] = *read[k];
    return 0;
}

ErrorCode SaveColorFile(const QString& path, const TPalette& palette,
                        const TMorvatFileHeader& header, TMorvatBitmap& canvas, TPlan& plan,
                        const TMorvatBitmap& thumbnail, const TColorwayPalettes& colorways) {
    // Both plan checks come before the file is opened, so a plan that cannot be saved in this
    // version creates nothing on disk. The second also chooses yarnListsAlways, which the plan
    // writer needs below.
    if (ErrorCode code = plan.CheckSaveForm(header)) return code;
    bool yarnListsAlways = true;
    if (ErrorCode code = plan.ChooseSaveForm(header, yarnListsAlways)) return code;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        QB_LOG(0x40000100, "SaveColorFile");
        return 0x40000100;
    }
    // Drops what was written so far; the file already at the path stays as it was.
    auto fail = [&file](ErrorCode code) {
        file.cancelWriting();
        return code;
    };
    // The plan's blocks count on the bar as in a design file.
    const ProgressRun run(plan.IsWoven() ? TPlan::kWovenBlocks + 1 : 1);
    if (!SaveToMorvatFile(file, palette, header, thumbnail, canvas, mfkColor))
        return fail(0x40000105);
    if (ErrorCode code = plan.SaveToFile(file, header, 0, yarnListsAlways)) return fail(code);
    BinaryWriter writer(file);
    for (const TPalette* colorway : colorways) {
        // The palettes are always written in form 2, so the header must carry version 270 or above
        // for ReadColorwayPalettes to choose the same form. A missing colourway fails the save,
        // since the file needs all four.
        if (!colorway || colorway->WriteTo(writer, 2) != 0 || !writer.ok()) {
            QB_LOG(0x40000105, "SaveColorFile");
            return fail(0x40000105);
        }
    }
    if (!CommitSaveFile(file)) {
        QB_LOG(0x40000105, "SaveColorFile");
        return 0x40000105;
    }
    return 0;
}

ErrorCode LoadColorFile(const QString& path, TPalette& palette, TMorvatFileHeader& header,
                        TMorvatBitmap& canvas, TPlan& plan, const TColorwayPalettes& colorways) {
    QFile file(path);
    // The isFile test refuses a folder or a missing path before opening is tried.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        QB_LOG(0x40000101, "LoadColorFile");
        return 0x40000101;
    }
    if (ErrorCode code = LoadDesignFile(file, mfkColor, palette, header, canvas, plan)) return code;
    // Continues where the design reader left the file. If this step fails, the design's own parts
    // have already been read, while the colourways are unchanged.
    return ReadColorwayPalettes(file, header, colorways);
}

// "a.trc" stays as it is, while "a.TRC" becomes "a.TRC.trc".
QString ColorFileName(const QString& typedName) {
    return typedName.endsWith(QLatin1String(".trc"), Qt::CaseSensitive)
               ? typedName
               : typedName + QLatin1String(".trc");
}
