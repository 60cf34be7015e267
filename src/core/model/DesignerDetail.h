#pragma once
// The weave designer's detail mode without its views: threading and lifting
// plan derived from the weave (ends alike in every pick share a shaft), the
// weave recomputed from them, and Shaft Minimize.
//
// All three grids count rows from the top of the view, as in
// DesignerDrawing.h: the weave is W ends by H picks, the threading W ends by
// S rows (shaft k on row S - 1 - k, at most one mark a column), the lifting
// plan S columns by H picks (column k: when shaft k is lifted).
#include "DesignerDrawing.h"

// The smallest and largest shaft count of detail mode.
inline constexpr int32_t kMinDetailShafts = 2;
inline constexpr int32_t kMaxDetailShafts = 20;

// The end's threading column gets 1 on the row and 0 on the others; nothing
// for an end or row outside the threading.
void SetThreadingMark(TWeaveGrid& threading, int32_t end, int32_t row);

// Derives threading and lifting plan from the weave; S is the threading's
// height. Shafts are numbered in the order their first end comes from the
// left; ends beyond the S-th distinct one get no mark and no lifting column.
// Rows and columns no shaft takes keep their content. Gives the number of
// distinct ends, or 0 when the grids' sizes do not agree (threading W wide,
// lifting plan S x H). Columns are grouped by a hash of their cells, so a
// wide weave is not compared end against end.
int32_t SetDetailImage(const TWeaveGrid& weave, TWeaveGrid& threading, TWeaveGrid& lift);

// Recomputes the weave: cell (e, p) is the lifting plan's cell of the end's
// shaft on pick p; an end without a mark follows shaft 0, and with several
// marks the smallest shaft wins. False, and the weave unchanged, when the
// sizes do not agree.
bool CenterImageChange(const TWeaveGrid& threading, const TWeaveGrid& lift, TWeaveGrid& weave);

// Shaft Minimize: derives threading and lifting plan again and cuts both to
// the n shafts used, n brought into 2..20 and to no more than the present
// shaft count, so that every kept shaft has its threading row and lifting
// column. Gives the new shaft count, or the number of distinct ends when it
// is below 2 (nothing is cut then), or 0 when the sizes do not agree.
int32_t ShaftMinimize(const TWeaveGrid& weave, TWeaveGrid& threading, TWeaveGrid& lift);
