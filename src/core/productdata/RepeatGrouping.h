#pragma once
// The stripes of one side of the yarn arrangement as the C-type sheet lists
// them: runs mirrored around a Center row unfolded, neighbouring stripes of
// the same repeat count gathered into repeat groups, every other stripe
// alone with its threads multiplied by its repeat count.
#include "YarnArrangeProductData.h"

#include <cstdint>
#include <functional>
#include <vector>

struct YarnArrayRow;

// The count number of the yarn behind a yarn code.
using TYarnCountOfCode = std::function<int16_t(int yarnCode)>;

// Appends the top-level records of the rows, in weaving order, to `out`.
void MakeRepeatData(const std::vector<YarnArrayRow>& rows, const TYarnCountOfCode& countOf,
                    TRepeatProductList& out);
