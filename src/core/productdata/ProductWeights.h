#pragma once
// The weight of a woven fabric from its yarns: each yarn's threads, its
// stripe width over the repeat and its count, corrected by the factors of
// "status.ini" [Correction]. Shared by the two product data dialogs.
#include <QString>
#include <cstdint>

class TYarnArrange;

struct TWeightCorrection {
    double Warp = 1.1;
    double Weft = 1.0;
    // Direct count systems by index: Vor, Denier.
    double Direct[2] = {1093.6, 9842.4};
    // Indirect count systems by index: Cotton, Worsted, Woolen ("Y.S.W"), Linen.
    double Indirect[4] = {0.5399, 0.81, 1.7718, 1.512};
};

// Read anew from the settings file at every call; missing keys keep their
// defaults.
TWeightCorrection LoadWeightCorrection(const QString& fileName);
// "status.ini" in the module's configuration folder.
QString WeightCorrectionFile();

// What a yarn code weighs by: its count and its count system's factor. A
// factor of 0 stands for a system outside the six, which weighs nothing.
struct TYarnWeighing {
    int32_t Count = 0;
    bool Indirect = false;
    double Factor = 0.0;
};
TYarnWeighing YarnWeighingOfCode(const TYarnArrange* arrange, int yarnCode,
                                 const TWeightCorrection& correction);

// Weight per yard in kilograms of one warp yarn: `threads` threads over
// `width` inches of stripes, in `totalThreads` warp threads, woven at a reed
// width of `reedWidth` inches. Every zero divisor gives 0.
double WarpYarnWeight(double reedWidth, int32_t threads, double width, int32_t totalThreads,
                      const TYarnWeighing& yarn, double correction);
// Weight per yard in kilograms of one weft yarn of `threads` picks in
// `totalThreads`, at `density` picks per inch over `reedWidth` inches.
double WeftYarnWeight(double reedWidth, double density, int32_t threads, int32_t totalThreads,
                      const TYarnWeighing& yarn, double correction);
