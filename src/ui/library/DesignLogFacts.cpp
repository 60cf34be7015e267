/*
 * Copies a design window's state into a plain record, so the result holds no pointers to the
 * window's parts.
 */
#include "DesignLogFacts.h"

#include "Palettes.h"
#include "TPImage.h"
#include "WorkArea.h"

std::optional<TDesignLogFacts> DesignLogFactsOf(const QString& caption, const TPImage* bodyView,
                                                const CanvasInfo& canvas, const TPalette* palette,
                                                const TPWorkArea* workArea) {
    if (!bodyView || !bodyView->Bitmap) return std::nullopt;
    TDesignLogFacts facts;
    facts.Caption = caption;
    facts.BitsPerPixel = bodyView->Bitmap->BitsPerPixel;
    facts.Width = canvas.Width;
    facts.Height = canvas.Height;
    facts.Dpi = canvas.DPI;
    // A missing palette reports 0 colours in use.
    facts.UseColor = palette ? palette->GetUseColor() : 0;
    if (workArea) {
        const QRect b = workArea->Bounds;
        // The far edges are exclusive: x 10 and width 5 give 15, where QRect::right() would give
        // 14.
        facts.WorkArea =
            TDesignLogFacts::TRange{b.x(), b.y(), b.x() + b.width(), b.y() + b.height()};
    }
    // SubBitmap stays unset without a sub-bitmap.
    if (const TMorvatBitmap* sub = bodyView->SubBitmap1.get())
        facts.SubBitmap = TDesignLogFacts::TSize{sub->Width, sub->Height};
    return facts;
}
