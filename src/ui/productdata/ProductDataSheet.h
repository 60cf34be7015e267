#pragma once
// The product data windows and the C-type sheet drawing, for the print
// dialog and the main window.
#include "FramePlugIns.h"

#include <cstdint>

class QWidget;
class TMorvatBitmap;
class TProductDataCtype;

// Sets the product data entries of FramePlugIns().
void RegisterProductData();

// The sheet C editor on the current design, modal; nothing without one.
void ShowProductDataEditor(QWidget* owner);
// Dialog A; the result is filled whatever the answer (empty texts after
// Cancel). True when closed with OK.
bool ShowProductDataDialogA(QWidget* owner, TProductDataAResult& result);
// Dialog B; true when closed with OK.
bool ShowProductDataDialogB(QWidget* owner);

// One piece of the sheet drawn into the bitmap, re-created at the piece's
// size (24 bits), the size also given back. The model's cell width and
// height must be set (the editor sets them).
void DrawProductSheetPiece(TProductSheetPiece piece, const TProductDataCtype& model,
                           TMorvatBitmap& bitmap, int32_t& width, int32_t& height);
