#pragma once
// Filling a plan's product data sheet from the plan's own design: the
// drafting and pegging of its pattern weave, the yarns of each side's
// repeat, and the stripe views of its yarn arrangement.
class TPlan;
class TProductDataCtype;

// The plan's sheet, or null.
TProductDataCtype* PlanSheet(TPlan& plan);

// Draft text, Peg lines and Peg text from the pattern weave; with overwrite
// off only an empty Draft text or Peg text is filled.
void LoadSheetDraftAndPeg(TPlan& plan, bool overwrite);
// The side's yarn lines and total from the yarns its repeat uses.
void LoadSheetYarnInformation(TPlan& plan, int side, bool overwrite);
// The warp and weft stripe views from the yarn arrangement.
void AnalyzeSheetYarnArrange(TPlan& plan, bool force);
// Fills what is still empty, as the sheet editor does when it opens: draft
// and peg, warp and weft yarns, then the stripe views.
void CompleteSheetFromDesign(TPlan& plan);
