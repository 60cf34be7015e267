#include "PlanProductData.h"

#include "DY_file.h"
#include "Plan.h"
#include "Productdatactype.h"

#include <vector>

TProductDataCtype* PlanSheet(TPlan& plan) {
    return plan.productData.get();
}

void LoadSheetDraftAndPeg(TPlan& plan, bool overwrite) {
    TProductDataCtype* sheet = PlanSheet(plan);
    if (!sheet) return;
    TDYformat builder;
    // Without a usable pattern the builder gives an empty drafting and no
    // picks; it has logged why.
    builder.LoadDesign(plan);
    if (overwrite || sheet->DraftText.isEmpty()) builder.MakeDraftingString(0, sheet->DraftText);
    if (overwrite || sheet->PegNoteTexts.isEmpty() || sheet->GetPegText().isEmpty()) {
        builder.MakePegingStrings();
        sheet->LoadPeg(builder.PegStrings);
    }
}

void LoadSheetYarnInformation(TPlan& plan, int side, bool overwrite) {
    TProductDataCtype* sheet = PlanSheet(plan);
    if (!sheet || side < 0 || side > 1) return;
    if (!overwrite && !sheet->Yarns(side).empty()) return;
    int32_t threads = 0;
    double width = 0.0;
    plan.MakeYarnUsageList(side, threads, width);
    std::vector<TSheetYarnUsage> usage;
    for (const YarnUsageItem& item : plan.usageLists[size_t(side)])
        usage.push_back({item.code, item.threads});
    sheet->LoadYarnInformation(side, overwrite, usage, plan.yarnArrange.get());
}

void AnalyzeSheetYarnArrange(TPlan& plan, bool force) {
    if (TProductDataCtype* sheet = PlanSheet(plan))
        sheet->AnalyzeYarnArrange(force, plan.yarnArrange.get());
}

void CompleteSheetFromDesign(TPlan& plan) {
    LoadSheetDraftAndPeg(plan, false);
    LoadSheetYarnInformation(plan, 0, false);
    LoadSheetYarnInformation(plan, 1, false);
    AnalyzeSheetYarnArrange(plan, false);
    // A sheet kept in a file may hold a warp total without its extra ends:
    // the total and the shares shown are those of its lines and cells.
    if (TProductDataCtype* sheet = PlanSheet(plan)) sheet->UpdateWarpTotal();
}
