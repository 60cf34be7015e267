/*
 * Works out what one yarn adds to the weight of a fabric, in steps that share no state. The
 * factors come from LoadWeightCorrection, YarnWeighingOfCode picks the one that fits a yarn code,
 * and its result goes into WarpYarnWeight or WeftYarnWeight. The warp or weft correction is not
 * part of that result, so the caller passes it separately. A yarn that cannot be resolved keeps
 * factor 0 and ends as weight 0, not as an error.
 */
#include "ProductWeights.h"

#include "Configuration.h"
#include "IniFile.h"
#include "Yarn.h"
#include "YarnArrange.h"

namespace {

const QString kSection = QStringLiteral("Correction");

// A quotient that is 0 where its divisor is, so a design without threads,
// widths or counts shows weights of 0 rather than infinities.
double Over(double value, double divisor) {
    return divisor != 0.0 ? value / divisor : 0.0;
}

} // namespace

QString WeightCorrectionFile() {
    return ModuleConfigDir + QStringLiteral("/status.ini");
}

// The array positions must match the low seven bits of a yarn's CountSystem, which
// YarnWeighingOfCode uses as the index.
TWeightCorrection LoadWeightCorrection(const QString& fileName) {
    TWeightCorrection c;
    const TIniFile ini(fileName);
    c.Warp = ini.ReadFloat(kSection, QStringLiteral("Warp"), c.Warp);
    c.Weft = ini.ReadFloat(kSection, QStringLiteral("Weft"), c.Weft);
    c.Direct[0] = ini.ReadFloat(kSection, QStringLiteral("Vor"), c.Direct[0]);
    c.Direct[1] = ini.ReadFloat(kSection, QStringLiteral("Denier"), c.Direct[1]);
    c.Indirect[0] = ini.ReadFloat(kSection, QStringLiteral("Cotton"), c.Indirect[0]);
    c.Indirect[1] = ini.ReadFloat(kSection, QStringLiteral("Worsted"), c.Indirect[1]);
    c.Indirect[2] = ini.ReadFloat(kSection, QStringLiteral("Woolen"), c.Indirect[2]);
    c.Indirect[3] = ini.ReadFloat(kSection, QStringLiteral("Linen"), c.Indirect[3]);
    return c;
}

TYarnWeighing YarnWeighingOfCode(const TYarnArrange* arrange, int yarnCode,
                                 const TWeightCorrection& correction) {
    TYarnWeighing w;
    // Eight codes share a slot: 1 to 8 give slot 0, 9 to 16 slot 1.
    const int slot = (yarnCode - 1) / 8;
    if (!arrange || slot < 0 || slot >= kYarnSlotCount) return w;
    const TYarnData* yarn = arrange->Slots[size_t(slot)].Yarn.get();
    if (!yarn) return w;
    w.Count = yarn->Infor.CountValue;
    w.Indirect = (yarn->CountSystem & 0x80) != 0;
    const int index = yarn->CountSystem & 0x7F;
    // An index past the table leaves the factor at 0.
    if (w.Indirect && index < 4) w.Factor = correction.Indirect[index];
    if (!w.Indirect && index < 2) w.Factor = correction.Direct[index];
    return w;
}

double WarpYarnWeight(double reedWidth, int32_t threads, double width, int32_t totalThreads,
                      const TYarnWeighing& yarn, double correction) {
    const double n = threads;
    const double C = yarn.Count;
    const double F = yarn.Factor;
    if (F == 0.0) return 0.0;
    if (!yarn.Indirect)
        return Over(Over(reedWidth * Over(n, width) * n, totalThreads) * C, F * 1000.0) *
               correction;
    // The count times the total is a whole-number product.
    const int64_t divisor = int64_t(yarn.Count) * int64_t(totalThreads);
    // An indirect count divides where a direct one multiplies. With reed width 60, 100 threads
    // over width 2, 1000 in total, count 20, factor 0.5399 and correction 1.1: 60 * 50 * 100 /
    // 20000 = 15, then 15 * 0.0005399 * 1.1 is about 0.0089.
    return Over(reedWidth * Over(n, width) * n, double(divisor)) * (0.001 * F) * correction;
}

double WeftYarnWeight(double reedWidth, double density, int32_t threads, int32_t totalThreads,
                      const TYarnWeighing& yarn, double correction) {
    const double m = threads;
    const double C = yarn.Count;
    const double F = yarn.Factor;
    if (F == 0.0) return 0.0;
    // The correction goes in here, so both branches below carry it.
    const double picks = reedWidth * density * m * 0.9144 * correction;
    if (!yarn.Indirect) return Over(Over(picks, totalThreads) * C, F * 1000.0);
    // Widened before multiplying: count 30000 times 100000 threads would overflow 32 bits.
    const int64_t divisor = int64_t(yarn.Count) * int64_t(totalThreads);
    return Over(picks, double(divisor)) * (0.001 * F);
}
