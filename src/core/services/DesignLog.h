#pragma once
// What the error log tells of the designs: the "MainImage:" block of the
// current design and the canvas blocks of every open design. The design
// windows answer through TDesignLogProvider; TDesignErrorLogSource turns the
// answers into the log's lines and is installed with
// SetErrorLogDesignSource.
#include "ErrorLog.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The facts of one design window, read without changing anything.
struct TDesignLogFacts {
    QString Caption;          // the window's caption
    int32_t BitsPerPixel = 0; // of the bitmap its body view shows
    int32_t Width = 0;        // the canvas in dots
    int32_t Height = 0;
    int32_t Dpi = 0;
    int32_t UseColor = 0; // the palette's colours in use (8-bit canvases)
    // Left, top, right, bottom of the work area's bounding rectangle.
    struct TRange {
        int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    };
    std::optional<TRange> WorkArea;
    // Width and height of the body view's first sub bitmap.
    struct TSize {
        int32_t Width = 0, Height = 0;
    };
    std::optional<TSize> SubBitmap;
};

class TDesignLogProvider {
public:
    virtual ~TDesignLogProvider() = default;
    // The current design's file name with extension; empty without one.
    virtual QString CurrentFileName() const = 0;
    // The current design window, when there is one and its body view shows
    // a bitmap.
    virtual std::optional<TDesignLogFacts> CurrentDesign() const = 0;
    // The main window's MDI children: how many, and child i when it is a
    // design window whose body view shows a bitmap.
    virtual int ChildCount() const = 0;
    virtual std::optional<TDesignLogFacts> ChildDesign(int index) const = 0;
};

// The lines of the current design's block ("MainImage:" ...).
QStringList CurrentDesignBlock(const TDesignLogFacts& facts);
// The lines of the canvas block of child index.
QStringList CanvasBlock(int index, const TDesignLogFacts& facts);

class TDesignErrorLogSource : public ErrorLogDesignSource {
public:
    explicit TDesignErrorLogSource(const TDesignLogProvider& provider) : provider_(provider) {}
    QString CurrentDesignFileName() const override;
    QStringList CurrentDesignLines() const override;
    QStringList OpenDesignLines() const override;

private:
    const TDesignLogProvider& provider_;
};
