#pragma once
// The seventeen zoom steps of a design window, from 1:16 to 16:1. The
// design window's buttons, popup menu and zoom keys and the Full View's
// track bar (whose positions are the step indices 0 to 16) all move along
// this one table.
#include <QString>
#include <array>
#include <cstdint>

struct TZoomStep {
    int32_t zoomIn;
    int32_t zoomOut;
    const char* text;       // the Full View's zoom text
    const char* statusText; // the status bar's zoom panel
};

inline constexpr std::array<TZoomStep, 17> kZoomSteps{{
    {1, 16, "1/16", "Zoom : 1/16"},
    {1, 12, "1/12", "Zoom : 1/12"},
    {1, 8, "1/8", "Zoom : 1/8"},
    {1, 6, "1/6", "Zoom : 1/6"},
    {1, 4, "1/4", "Zoom : 1/4"},
    {1, 3, "1/3", "Zomm : 1/3"},
    {1, 2, "1/2", "Zoom : 1/2"},
    {2, 3, "2/3", "Zoom : 2/3"},
    {1, 1, "1", "Zoom : 1"},
    {3, 2, "3/2", "Zoom : 3/2"},
    {2, 1, "2", "Zoom : 2"},
    {3, 1, "3", "Zoom : 3"},
    {4, 1, "4", "Zoom : 4"},
    {6, 1, "6", "Zoom : 6"},
    {8, 1, "8", "Zoom : 8"},
    {12, 1, "12", "Zoom : 12"},
    {16, 1, "16", "Zoom : 16"},
}};

// The step of a zoom pair, -1 for a pair outside the table.
int ZoomStepIndex(int32_t zoomIn, int32_t zoomOut);
// The step one larger or one smaller than the pair's, -1 at the end of the
// table or for a pair outside it.
int NextZoomStep(int32_t zoomIn, int32_t zoomOut);
int PreviousZoomStep(int32_t zoomIn, int32_t zoomOut);
// The status bar's zoom text: from the table, by ZoomIn alone from 4 on,
// empty for a pair outside the table.
QString ZoomStatusText(int32_t zoomIn, int32_t zoomOut);
// A zoom code is ZoomIn x 100 + ZoomOut.
constexpr int32_t ZoomCode(int32_t zoomIn, int32_t zoomOut) {
    return zoomIn * 100 + zoomOut;
}
