/*
 * Holds saved states of a bitmap area and swaps them with the present one. Save leaves a single
 * snapshot; Undo appends one of the present state, applies the older and drops it, so the
 * remaining snapshot is the way back. The target is kept as a pointer to the editor's pointer and
 * looked up at each use, so a replaced bitmap is followed.
 */
#include "SimpleUndo.h"

#include "WorkArea.h"

#include <array>

TSimpleUndoData::TSimpleUndoData() : Pixels(std::make_unique<TMorvatBitmap>()) {}

TSimpleUndoData::~TSimpleUndoData() = default;

TSimpleUndo::TSimpleUndo() = default;

TSimpleUndo::~TSimpleUndo() {
    Clear();
}

void TSimpleUndo::SetTarget(TMorvatBitmap** target, TPWorkArea* workArea) {
    target_ = target;
    workArea_ = workArea;
}

TSimpleUndoData* TSimpleUndo::Top() const {
    return snapshots_.empty() ? nullptr : snapshots_.back().get();
}

void TSimpleUndo::Clear() {
    while (!snapshots_.empty())
        snapshots_.pop_back();
}

void TSimpleUndo::Snapshot(const QRect& area) {
    TMorvatBitmap* target = Target();
    if (!target) return;
    auto data = std::make_unique<TSimpleUndoData>();
    data->Area = area;
    if (!data->Pixels->Create(area.width(), area.height(), target->BitsPerPixel, nullptr)) return;
    std::array<RGBQUAD, 256> colours{};
    target->GetColors(0, 256, colours.data());
    data->Pixels->SetColors(0, 256, colours.data());
    // Parts of the area outside the bitmap stay zero and are never drawn
    // back: the blits clip to both bitmaps.
    data->Pixels->CopyFrom(*target, area.left(), area.top(), SRCCOPY);
    // Recorded only with a work area, because Apply restores a region only then.
    if (workArea_ && target->HasPixels() && target->HasRegion())
        data->Region = target->GetRegion(false);
    snapshots_.push_back(std::move(data));
}

void TSimpleUndo::Save(const QRect& area) {
    Clear();
    Snapshot(area);
}

void TSimpleUndo::Apply(TSimpleUndoData& data) {
    TMorvatBitmap* target = Target();
    if (!target) return;
    std::array<RGBQUAD, 256> colours{};
    data.Pixels->GetColors(0, 256, colours.data());
    target->SetColors(0, 256, colours.data());
    target->Draw(data.Area.left(), data.Area.top(), *data.Pixels, SRCCOPY);
    if (!workArea_) return;
    if (data.Region) {
        target->SetRegion(*data.Region, krmSet);
        const std::optional<QRegion> now = target->GetRegion(false);
        workArea_->BuildMask(now ? &*now : nullptr);
    } else {
        workArea_->FreeRegion(false);
    }
}

void TSimpleUndo::Undo(const QRect& area) {
    Snapshot(area);
    // Fewer than two means that nothing was saved before or that the new snapshot could not be
    // made; the bitmap then stays as it is.
    if (snapshots_.size() != 2) return;
    Apply(*snapshots_.front());
    snapshots_.erase(snapshots_.begin());
}
