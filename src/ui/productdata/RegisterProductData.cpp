#include "NewProductData.h"
#include "OldProductData.h"
#include "ProductDataSheet.h"
#include "ProductData_TypeC.h"

#include "DialogOwner.h"
#include "MainImageRecord.h"
#include "WindowPlace.h"

#include <memory>

void ShowProductDataEditor(QWidget* owner) {
    // The editor exists only while it is shown.
    auto editor = std::make_unique<TProductDataTypeCForm>(owner);
    if (!editor->InitFromDesign()) return;
    // Sized to its room, it opens in it: below the menu bar, above the
    // status bar.
    CentreWhenShown(editor.get());
    editor->exec();
}

bool ShowProductDataDialogA(QWidget* owner, TProductDataAResult& result) {
    TProductDataForm dialog(owner);
    const bool ok = dialog.exec() == QDialog::Accepted;
    result = dialog.Result;
    return ok;
}

bool ShowProductDataDialogB(QWidget* owner) {
    TNewProductDataForm dialog(owner);
    return dialog.exec() == QDialog::Accepted;
}

void RegisterProductData() {
    TFramePlugIns& plugIns = FramePlugIns();
    plugIns.ProductDataEditor = ShowProductDataEditor;
    plugIns.ProductDataDialogA = ShowProductDataDialogA;
    plugIns.ProductDataDialogB = ShowProductDataDialogB;
    plugIns.DrawProductSheet = [](TProductSheetPiece piece, TProductDataCtype& model,
                                  TMorvatBitmap& bitmap, int32_t& width, int32_t& height) {
        DrawProductSheetPiece(piece, model, bitmap, width, height);
    };
    // Until a print dialog takes the Printing command (and opens the sheet
    // editor from its product data choice), the command opens the editor.
    if (!plugIns.PrintCommand)
        plugIns.PrintCommand = [] { ShowProductDataEditor(DialogOwner()); };
}
