#pragma once
// The facts the error log tells of a design window, gathered from the
// window's parts: its caption, its body view, its canvas, palette and work
// area. The design window answers TDesignLogProvider through this.
#include "CanvasInfo.h"
#include "DesignLog.h"

#include <QString>
#include <optional>

class TPImage;
class TPalette;
class TPWorkArea;

// None when there is no body view or it shows no bitmap. The palette and
// the work area may be missing.
std::optional<TDesignLogFacts> DesignLogFactsOf(const QString& caption, const TPImage* bodyView,
                                                const CanvasInfo& canvas, const TPalette* palette,
                                                const TPWorkArea* workArea);
