// The design window after a change of its yarns, arrangements, weaving
// settings or palette: the warp and weft strips drawn again from the plan,
// the fabric woven again or only recoloured, and the views that show it
// refreshed.
#include "MainImage.h"

#include "BusyCursor.h"
#include "DesignHost.h"
#include "FramePlugIns.h"
#include "FullView.h"
#include "MainImageInternal.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "Tclrutil.h"

#include <QToolButton>
#include <vector>

ErrorCode TMainImageForm::RedrawWarpBar() {
    const bool back = ShownSide() == 1;
    ErrorCode status;
    if (plan->oldFileFlag)
        status = back ? plan->DrawWarpBarBack(ImageWarp->Bitmap)
                      : plan->DrawWarpBarFront(ImageWarp->Bitmap);
    else
        status = plan->DrawWarpBar(ImageWarp->Bitmap, BackgroundRgb(), kDesignDpi, back);
    if (status != 0) return status;
    ImageWarp->update();
    return 0;
}

ErrorCode TMainImageForm::RedrawWeftBar() {
    const ErrorCode status =
        plan->oldFileFlag ? plan->DrawWeftBar(ImageWeft->Bitmap)
                          : plan->DrawWeftBar(ImageWeft->Bitmap, BackgroundRgb(), kDesignDpi);
    if (status != 0) return status;
    ImageWeft->update();
    return 0;
}

void TMainImageForm::Reweave() {
    plan->oldFileFlag = 0;
    colorsChanged = 1;
    ErrorCode status = RedrawWarpBar();
    if (status == 0) status = RedrawWeftBar();
    if (status != 0) {
        ShowErrorMessage(status);
        return;
    }
    // A design without warp or weft rows stays as it was, without a word.
    if (!plan->MakeWeaving(iMainImage->Bitmap, BackgroundRgb(), int16_t(ShownSide()), kDesignDpi))
        return;
    DrawShownSide();
    RedrawAll();
}

namespace {

// The palette window's colour choice (1: the background); `fallback`
// without the window or its plug-in.
int PaletteChoice(int fallback) {
    QWidget* paletteWindow = DesignHostOrNone().PaletteWindow();
    return FramePlugIns().PaletteChoiceIndex && paletteWindow
               ? FramePlugIns().PaletteChoiceIndex(paletteWindow)
               : fallback;
}

// The yarn colours the walk takes get their palette colours again, in the
// colourway and in the yarn's own grades; for an old design the map codes
// of the changed colours come back.
template <typename Take>
std::vector<uint16_t> TakePaletteColours(TMainImageRecord& design, Take take) {
    std::vector<uint16_t> codes;
    ForEachYarnGrade(*design.plan->yarnArrange, [&](TYarnChoice& choice, int slot, int colorway,
                                                    int color, TGradeColor& g) {
        if (!take(g)) return;
        const int32_t p = g.ColorNumber;
        g.SetColor(*design.palette->GetColorData(uint8_t(p)), p);
        if (color < choice.Yarn->GradeCount())
            choice.Yarn->GradeColors[size_t(color)].SetColor(
                *design.palette->GetColorData(uint8_t(p)), 0);
        if (design.plan->oldFileFlag)
            codes.push_back(uint16_t(MakeMapCode(slot, colorway, 0) + (color << 3)));
        if (design.onColorsApplied) design.onColorsApplied(slot, colorway, color, p);
    });
    return codes;
}

// The shown side after a new background colour: an old design's picture
// has its background pixels replaced, a woven one is coloured again.
void RecolourBackground(TMainImageRecord& design, TMorvatBitmap* body, bool back,
                        uint32_t background) {
    TPlan& plan = *design.plan;
    if (plan.oldFileFlag) {
        const uint16_t background555 = PackColor555(background);
        back ? plan.ChangeBackGroundColorBack(body, background555)
             : plan.ChangeBackGroundColorFront(body, background555);
    } else {
        back ? plan.ChangeColorBack(body, background, true)
             : plan.ChangeColorFront(body, background, true);
        design.colorsChanged = 1;
    }
}

// The shown side after yarn colours changed: an old design's picture
// through the map codes of the changed colours, a woven one coloured again.
void RecolourShownSide(TMainImageRecord& design, TMorvatBitmap* body, bool back,
                       uint32_t background, const std::vector<uint16_t>& codes) {
    TPlan& plan = *design.plan;
    if (plan.oldFileFlag) {
        back ? plan.ChangeColorBack(body, codes.data(), int32_t(codes.size()))
             : plan.ChangeColorFront(body, codes.data(), int32_t(codes.size()));
    } else {
        back ? plan.ChangeColorBack(body, background, false)
             : plan.ChangeColorFront(body, background, false);
        design.colorsChanged = 1;
    }
}

} // namespace

void TMainImageForm::ApplyPaletteChange(int index) {
    const int chosen = PaletteChoice(index);
    TMorvatBitmap* body = iMainImage->Bitmap;
    const bool back = ShownSide() == 1;
    if (chosen == 1) {
        const TBusyCursor busy;
        if (!yarnsChanged) RecolourBackground(*this, body, back, BackgroundRgb());
        RedrawWarpBar();
        RedrawWeftBar();
        iMainImage->update();
        if (FullViewForm) FullViewForm->UpdateView(iMainImage);
        return;
    }
    if (!plan->yarnArrange || plan->yarnArrange->YarnCount == 0) return;
    const TBusyCursor busy;
    const std::vector<uint16_t> codes =
        TakePaletteColours(*this, [index](const TGradeColor& g) { return g.ColorNumber == index; });
    RedrawWarpBar();
    RedrawWeftBar();
    if (!yarnsChanged) RecolourShownSide(*this, body, back, BackgroundRgb(), codes);
    iMainImage->update();
    if (FullViewForm) FullViewForm->UpdateView(iMainImage);
}

void TMainImageForm::RecolourYarns() {
    const int chosen = PaletteChoice(0);
    TMorvatBitmap* body = iMainImage->Bitmap;
    const bool back = ShownSide() == 1;
    if (chosen == 1) {
        if (!yarnsChanged) RecolourBackground(*this, body, back, BackgroundRgb());
        return;
    }
    if (!plan->yarnArrange || plan->yarnArrange->YarnCount == 0) return;
    const std::vector<uint16_t> codes =
        TakePaletteColours(*this, [](const TGradeColor&) { return true; });
    RedrawWarpBar();
    RedrawWeftBar();
    if (!yarnsChanged) RecolourShownSide(*this, body, back, BackgroundRgb(), codes);
}

void TMainImageForm::RefreshColorViews() {
    iMainImage->update();
    ImageWarp->update();
    ImageWeft->update();
    if (FullViewForm) FullViewForm->UpdateView(iMainImage);
    TDesignHost& host = DesignHostOrNone();
    const TFramePlugIns& plugIns = FramePlugIns();
    if (plugIns.PaletteShowDocument && host.PaletteWindow())
        plugIns.PaletteShowDocument(host.PaletteWindow(), palette.get());
    if (plugIns.ColorLibraryRefreshView && host.ColorLibraryWindow())
        plugIns.ColorLibraryRefreshView(host.ColorLibraryWindow());
}

void RedrawAll() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design) return;
    design->iMainImage->update();
    if (FullViewForm) FullViewForm->UpdateView(design->iMainImage);
}

void RefreshColorViews() {
    if (TMainImageForm* design = CurrentMainImageForm()) design->RefreshColorViews();
}

void RecolourCurrentDocument() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design) return;
    // Every caller changed the design's palette first.
    design->SetModified(true);
    design->RecolourYarns();
    design->RefreshColorViews();
}
