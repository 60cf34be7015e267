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

// The yarn colours whose grade is taken by the walk: slots in order up to
// the number of loaded yarns, colourways and colours in order.
template <typename Take, typename Visit>
void WalkYarnColors(TYarnArrange& arrange, Take take, Visit visit) {
    int filled = 0;
    for (int slot = 0; slot < kYarnSlotCount && filled < arrange.YarnCount; ++slot) {
        TYarnChoice& choice = arrange.Slots[size_t(slot)];
        if (!choice.HasYarn()) continue;
        ++filled;
        const int colors = choice.Yarn->GradeCount();
        for (int colorway = 0; colorway < kYarnColorwayCount; ++colorway) {
            if (!choice.Colorways[size_t(colorway)]) continue;
            TGradeColorTable& grades = *choice.Colorways[size_t(colorway)];
            for (int color = 0; color < colors && color < int(grades.size()); ++color)
                if (take(grades[size_t(color)]))
                    visit(choice, slot, colorway, color, grades[size_t(color)]);
        }
    }
}

} // namespace

void TMainImageForm::ApplyPaletteChange(int index) {
    TDesignHost& host = DesignHostOrNone();
    QWidget* paletteWindow = host.PaletteWindow();
    const int chosen = FramePlugIns().PaletteChoiceIndex && paletteWindow
                           ? FramePlugIns().PaletteChoiceIndex(paletteWindow)
                           : index;
    TMorvatBitmap* body = iMainImage->Bitmap;
    const bool back = ShownSide() == 1;
    if (chosen == 1) {
        const TBusyCursor busy;
        if (!yarnsChanged) {
            if (plan->oldFileFlag) {
                const uint16_t background = PackColor555(BackgroundRgb());
                back ? plan->ChangeBackGroundColorBack(body, background)
                     : plan->ChangeBackGroundColorFront(body, background);
            } else {
                back ? plan->ChangeColorBack(body, BackgroundRgb(), true)
                     : plan->ChangeColorFront(body, BackgroundRgb(), true);
                colorsChanged = 1;
            }
        }
        RedrawWarpBar();
        RedrawWeftBar();
        iMainImage->update();
        if (FullViewForm) FullViewForm->UpdateView(iMainImage);
        return;
    }
    if (!plan->yarnArrange || plan->yarnArrange->YarnCount == 0) return;
    const TBusyCursor busy;
    std::vector<uint16_t> codes;
    WalkYarnColors(
        *plan->yarnArrange, [index](const TGradeColor& g) { return g.ColorNumber == index; },
        [&](TYarnChoice& choice, int slot, int colorway, int color, TGradeColor& g) {
            const int32_t p = g.ColorNumber;
            g.SetColor(*palette->GetColorData(uint8_t(p)), p);
            if (color < choice.Yarn->GradeCount())
                choice.Yarn->GradeColors[size_t(color)].SetColor(*palette->GetColorData(uint8_t(p)),
                                                                 0);
            if (plan->oldFileFlag)
                codes.push_back(uint16_t(MakeMapCode(slot, colorway, 0) + (color << 3)));
            if (onColorsApplied) onColorsApplied();
        });
    RedrawWarpBar();
    RedrawWeftBar();
    if (!yarnsChanged) {
        if (plan->oldFileFlag) {
            back ? plan->ChangeColorBack(body, codes.data(), int32_t(codes.size()))
                 : plan->ChangeColorFront(body, codes.data(), int32_t(codes.size()));
        } else {
            back ? plan->ChangeColorBack(body, BackgroundRgb(), false)
                 : plan->ChangeColorFront(body, BackgroundRgb(), false);
            colorsChanged = 1;
        }
    }
    iMainImage->update();
    if (FullViewForm) FullViewForm->UpdateView(iMainImage);
}

void TMainImageForm::RecolourYarns() {
    TDesignHost& host = DesignHostOrNone();
    QWidget* paletteWindow = host.PaletteWindow();
    const int chosen = FramePlugIns().PaletteChoiceIndex && paletteWindow
                           ? FramePlugIns().PaletteChoiceIndex(paletteWindow)
                           : 0;
    TMorvatBitmap* body = iMainImage->Bitmap;
    const bool back = ShownSide() == 1;
    if (chosen == 1) {
        if (yarnsChanged) return;
        if (plan->oldFileFlag) {
            const uint16_t background = PackColor555(BackgroundRgb());
            back ? plan->ChangeBackGroundColorBack(body, background)
                 : plan->ChangeBackGroundColorFront(body, background);
        } else {
            back ? plan->ChangeColorBack(body, BackgroundRgb(), true)
                 : plan->ChangeColorFront(body, BackgroundRgb(), true);
            colorsChanged = 1;
        }
        return;
    }
    if (!plan->yarnArrange || plan->yarnArrange->YarnCount == 0) return;
    std::vector<uint16_t> codes;
    WalkYarnColors(
        *plan->yarnArrange, [](const TGradeColor&) { return true; },
        [&](TYarnChoice& choice, int slot, int colorway, int color, TGradeColor& g) {
            const int32_t p = g.ColorNumber;
            g.SetColor(*palette->GetColorData(uint8_t(p)), p);
            if (color < choice.Yarn->GradeCount())
                choice.Yarn->GradeColors[size_t(color)].SetColor(*palette->GetColorData(uint8_t(p)),
                                                                 0);
            if (plan->oldFileFlag)
                codes.push_back(uint16_t(MakeMapCode(slot, colorway, 0) + (color << 3)));
            if (onColorsApplied) onColorsApplied();
        });
    RedrawWarpBar();
    RedrawWeftBar();
    if (yarnsChanged) return;
    if (plan->oldFileFlag) {
        back ? plan->ChangeColorBack(body, codes.data(), int32_t(codes.size()))
             : plan->ChangeColorFront(body, codes.data(), int32_t(codes.size()));
    } else {
        back ? plan->ChangeColorBack(body, BackgroundRgb(), false)
             : plan->ChangeColorFront(body, BackgroundRgb(), false);
        colorsChanged = 1;
    }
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
    design->RecolourYarns();
    design->RefreshColorViews();
}
