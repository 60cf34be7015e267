/*
 * Turns the facts of design windows into text lines for the error log. TDesignErrorLogSource asks
 * its provider for the current design or for each child window, and passes the facts that come
 * back to CurrentDesignBlock or CanvasBlock. An absent design gives no lines, and an absent work
 * area or sub bitmap leaves out its part of the block. Nothing is cached, so each call reports the
 * windows as the provider sees them at that moment.
 */
#include "DesignLog.h"

namespace {

const QString kIndent = QString(12, QLatin1Char(' '));

// Takes 64 bits so that the 32-bit facts widen without loss.
QString Num(int64_t v) {
    return QString::number(v);
}

} // namespace

QStringList CurrentDesignBlock(const TDesignLogFacts& f) {
    QStringList lines;
    lines << QStringLiteral("MainImage:");
    lines << kIndent + QStringLiteral("BitsPerPixel : ") + Num(f.BitsPerPixel);
    lines << kIndent + QStringLiteral("Width, Height: ") + Num(f.Width) + QStringLiteral(", ") +
                 Num(f.Height);
    lines << kIndent + QStringLiteral("DPI: ") + Num(f.Dpi);
    // The count describes a palette, so it is written for 8-bit canvases alone.
    if (f.BitsPerPixel == 8) lines << kIndent + QStringLiteral("UseColorCount: ") + Num(f.UseColor);
    if (f.WorkArea) {
        lines << QStringLiteral("WorkArea :");
        // Chained arg calls are fine here because the inserted integers hold no "%1"-like marker
        // that a later call could replace.
        lines << kIndent + QStringLiteral("Range (LTRB) : %1, %2, %3, %4")
                               .arg(f.WorkArea->Left)
                               .arg(f.WorkArea->Top)
                               .arg(f.WorkArea->Right)
                               .arg(f.WorkArea->Bottom);
    }
    if (f.SubBitmap) {
        lines << QStringLiteral("SubBitmap:");
        lines << kIndent + QStringLiteral("Width, Height: ") + Num(f.SubBitmap->Width) +
                     QStringLiteral(", ") + Num(f.SubBitmap->Height);
    }
    return lines;
}

QStringList CanvasBlock(int i, const TDesignLogFacts& f) {
    // Every line after the heading carries the child's index, for example "[2] " after twelve
    // blanks, so a line can be matched to its window on its own.
    const QString tag = kIndent + QLatin1Char('[') + Num(i) + QStringLiteral("] ");
    QStringList lines;
    lines << QStringLiteral("      Canvas [") + Num(i) + QStringLiteral("]:");
    // The caption is an argument, never part of a format.
    lines << tag + QStringLiteral("Name   : ") + f.Caption;
    lines << tag + QStringLiteral("BitsPerPixel : ") + Num(f.BitsPerPixel);
    lines << tag + QStringLiteral("Width, Height: ") + Num(f.Width) + QStringLiteral(", ") +
                 Num(f.Height);
    lines << tag + QStringLiteral("DPI: ") + Num(f.Dpi);
    if (f.BitsPerPixel == 8) lines << tag + QStringLiteral("UseColorCount: ") + Num(f.UseColor);
    if (f.WorkArea)
        lines << tag + QStringLiteral("WorkArea Range (LTRB) : %1, %2, %3, %4")
                           .arg(f.WorkArea->Left)
                           .arg(f.WorkArea->Top)
                           .arg(f.WorkArea->Right)
                           .arg(f.WorkArea->Bottom);
    if (f.SubBitmap)
        lines << tag + QStringLiteral("SubBitmap Width, Height: ") + Num(f.SubBitmap->Width) +
                     QStringLiteral(", ") + Num(f.SubBitmap->Height);
    return lines;
}

QString TDesignErrorLogSource::CurrentDesignFileName() const {
    return provider_.CurrentFileName();
}

QStringList TDesignErrorLogSource::CurrentDesignLines() const {
    // An empty optional means no current design or no bitmap shown, and gives an empty list.
    const std::optional<TDesignLogFacts> current = provider_.CurrentDesign();
    return current ? CurrentDesignBlock(*current) : QStringList();
}

QStringList TDesignErrorLogSource::OpenDesignLines() const {
    QStringList lines;
    // Counts all children, not just designs, so the indexes in the log can have gaps, such as 0
    // and 2.
    const int count = provider_.ChildCount();
    // Children that are no design windows keep their index.
    for (int i = 0; i < count; ++i)
        if (const std::optional<TDesignLogFacts> child = provider_.ChildDesign(i))
            lines << CanvasBlock(i, *child);
    return lines;
}
