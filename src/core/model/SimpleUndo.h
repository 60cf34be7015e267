#pragma once
// One undo step for the pixel editors: a snapshot of a rectangle of the
// edited bitmap with its palette and editing region. Undo swaps the saved
// state with the present one, so a second undo brings the edit back.
#include "MorvatBitmap.h"

#include <QRect>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

class TPWorkArea;

class TSimpleUndoData {
public:
    TSimpleUndoData();
    ~TSimpleUndoData();
    TSimpleUndoData(const TSimpleUndoData&) = delete;
    TSimpleUndoData& operator=(const TSimpleUndoData&) = delete;

    // The rectangle of the edited bitmap the snapshot covers (stored rows).
    QRect Area;
    // The pixels of the area, same depth, with the edited bitmap's palette.
    std::unique_ptr<TMorvatBitmap> Pixels;
    // The bitmap's selection region at snapshot time, when it had one.
    std::optional<QRegion> Region;
};

class TSimpleUndo {
public:
    TSimpleUndo();
    ~TSimpleUndo();
    TSimpleUndo(const TSimpleUndo&) = delete;
    TSimpleUndo& operator=(const TSimpleUndo&) = delete;

    // The editor's bitmap pointer (the editor may replace its bitmap) and
    // its work area, or none.
    void SetTarget(TMorvatBitmap** target, TPWorkArea* workArea);
    // The newest snapshot, or none: an undo is possible.
    TSimpleUndoData* Top() const;
    void Clear();
    // Appends a snapshot of the area; one whose pixels cannot be made is
    // dropped.
    void Snapshot(const QRect& area);
    // Clear, then a snapshot: called before each change.
    void Save(const QRect& area);
    // Records the present state and puts back the one saved before.
    void Undo(const QRect& area);

    int Count() const { return static_cast<int>(snapshots_.size()); }

private:
    TMorvatBitmap* Target() const { return target_ ? *target_ : nullptr; }
    void Apply(TSimpleUndoData& data);

    TMorvatBitmap** target_ = nullptr;
    TPWorkArea* workArea_ = nullptr;
    std::vector<std::unique_ptr<TSimpleUndoData>> snapshots_;
};
