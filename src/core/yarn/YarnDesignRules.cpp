/*
 * Holds the arithmetic and wording of yarn design as free functions without state. A count unit is
 * one byte, a flag for the indirect system plus a seven-bit index, and that flag decides how
 * counts are named, written and added up. The remaining functions turn typed lengths into pixels
 * within limits, complete file names, and keep the values of colour entries balanced and in range.
 */
#include "YarnDesignRules.h"

#include "Yarn.h"

#include <QFileInfo>
#include <QStringList>
#include <cmath>

// The flag picks the table and the low seven bits the name in it; an index past the table gives an
// empty text.
QString YarnUnitName(uint8_t countUnit) {
    static const char* const direct[] = {"Vor", "Denier"};
    static const char* const indirect[] = {"Cotton", "Worsted", "Y.S.W", "Linen"};
    const int index = countUnit & 0x7F;
    if (countUnit & kIndirectCountSystem)
        return index < 4 ? QString::fromLatin1(indirect[index]) : QString();
    return index < 2 ? QString::fromLatin1(direct[index]) : QString();
}

// True for Worsted and Y.S.W, which are written with the ply number before the count.
bool PlyCountFirst(uint8_t countUnit) {
    const int index = countUnit & 0x7F;
    return (countUnit & kIndirectCountSystem) && (index == 1 || index == 2);
}

QString YarnTypeName(int type) {
    switch (type) {
    case ytNormal:
        return QStringLiteral("Normal");
    case ytMelange:
        return QStringLiteral("Melange");
    case ytRainbow:
        return QStringLiteral("Rainbow");
    default:
        return QString();
    }
}

QString YarnRowText(const TYarnInfor& node, int number, uint8_t countUnit) {
    // A count of 0 marks an unused ply, shown for instance as "3) None".
    if (node.CountValue == 0) return QStringLiteral("%1) None").arg(number);
    const QString type = YarnTypeName(node.YarnType);
    if (PlyCountFirst(countUnit))
        return QStringLiteral("%1) %2, 1/%3").arg(number).arg(type).arg(node.CountValue);
    return QStringLiteral("%1) %2, %3/1").arg(number).arg(type).arg(node.CountValue);
}

// Equal counts are written once: 30 and 30 give "30/2", while 30 and 40 give "30*40/2", or
// "2/30*40" where the ply number comes first.
QString TotalCountText(const std::vector<int>& counts, uint8_t countUnit) {
    if (counts.empty()) return QString();
    const int n = int(counts.size());
    bool allEqual = true;
    QStringList joined;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (i > 0 && counts[i] != counts[i - 1]) allEqual = false;
        joined << QString::number(counts[i]);
    }
    const QString c = allEqual ? QString::number(counts[0]) : joined.join(QLatin1Char('*'));
    if (PlyCountFirst(countUnit)) return QStringLiteral("%1/%2").arg(n).arg(c);
    return QStringLiteral("%1/%2").arg(c).arg(n);
}

// Direct counts are weights per length and add up: 100 and 50 give 150. Indirect counts are
// lengths per weight, so their reciprocals add up: 30 and 60 give 20. Zero counts are left out of
// the reciprocals, and if nothing remains the total is 0.
double TotalCount(const std::vector<int>& counts, uint8_t countUnit) {
    if (!(countUnit & kIndirectCountSystem)) {
        double sum = 0;
        for (int c : counts)
            sum += c;
        return sum;
    }
    double inverse = 0;
    for (int c : counts)
        if (c != 0) inverse += 1.0 / c;
    return inverse > 0 ? 1.0 / inverse : 0.0;
}

// Reverses TotalCount for equal plies: an indirect total of 20 over two plies gives 40, a direct
// 150 gives 75. Fractions are cut off, and only the direct result is held to at least 1.
int PlyCountOfTotal(double total, int plyCount, uint8_t countUnit) {
    plyCount = std::max(plyCount, 1);
    if (countUnit & kIndirectCountSystem) return int(std::trunc(total * plyCount));
    return std::max(1, int(std::trunc(total / plyCount)));
}

QString CountLabelText(int count, uint8_t countUnit) {
    return PlyCountFirst(countUnit) ? QStringLiteral("1/%1").arg(count)
                                    : QStringLiteral("%1/1").arg(count);
}

// The strip is kept within 16 to 3200 pixels. fieldValue is written only when corrected is set, so
// the caller's value otherwise stands.
int StripWidthOfLength(double value, int dpi, int lengthUnit, double& fieldValue, bool& corrected) {
    corrected = false;
    dpi = std::max(dpi, 1);
    if (lengthUnit == 2) {
        // Unit 2 is centimetres, rounded to the nearest pixel. The limits convert back with 2.54:
        // 3200 pixels are 8128 / dpi, so 60 cm at 160 dpi is corrected to 50.8.
        const double width = std::trunc(value * dpi * 0.3937007874015748 + 0.5);
        if (width > 3200) {
            corrected = true;
            fieldValue = 8128.0 / dpi;
            return 3200;
        }
        if (width <= 0) {
            corrected = true;
            fieldValue = 40.64 / dpi;
            return 16;
        }
        return std::max(16, int(width));
    }
    const double width = std::trunc(value * dpi);
    if (width > 3200) {
        corrected = true;
        fieldValue = 3200.0 / dpi;
        return 3200;
    }
    // Exactly 16 counts as corrected too: 0.105 inches at 160 dpi cuts to 16 pixels, and the field
    // becomes 0.1.
    if (width <= 16) {
        corrected = true;
        fieldValue = 16.0 / dpi;
        return 16;
    }
    return int(width);
}

uint8_t CountUnitOfItem(int item) {
    static const uint8_t sets[] = {0x00, 0x01, 0x80, 0x81, 0x82, 0x83};
    // An unknown item falls back to unit 0, Vor, whereas the reverse lookup answers -1 for an
    // unknown unit.
    return item >= 0 && item < 6 ? sets[item] : 0;
}

int ItemOfCountUnit(uint8_t countUnit) {
    const int index = countUnit & 0x7F;
    if (countUnit & kIndirectCountSystem) return index < 4 ? 2 + index : -1;
    return index < 2 ? index : -1;
}

QString AddYanExtension(const QString& path) {
    // Both separators count: a name typed as "sub\abc" keeps only "abc".
    QString name = path;
    const int cut =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) name = name.mid(cut + 1);
    // A name that is nothing but ".yan" has no stem, so it gets the extension as well.
    if (name.size() <= 4 || !name.right(4).endsWith(QStringLiteral(".yan"), Qt::CaseInsensitive))
        name += QStringLiteral(".yan");
    return name;
}

void BalanceEntryValues(std::vector<YarnColorEntry>& entries, int type, int chosen) {
    const int n = int(entries.size());
    // Rainbow values are lengths, not shares: each free entry gets 160, the pixels EntryValueOf
    // gives for one inch.
    if (type == kYarnEntryRainbow) {
        for (YarnColorEntry& e : entries)
            if (!e.Fixed) e.Value = 160;
        return;
    }
    if (type != kYarnEntryMelange || n == 0) return;
    int k = 0, fixedSum = 0;
    for (const YarnColorEntry& e : entries)
        if (e.Fixed) {
            ++k;
            fixedSum += e.Value;
        }
    // The free entries share what the fixed ones leave of 100, and the last free one takes the
    // rounding rest: three free entries get 33, 33 and 34. Since k < n, lastFree is always set.
    if (fixedSum <= 100 && k < n) {
        const int share = (100 - fixedSum) / (n - k);
        int lastFree = -1;
        for (int i = 0; i < n; ++i)
            if (!entries[size_t(i)].Fixed) {
                entries[size_t(i)].Value = int16_t(share);
                lastFree = i;
            }
        entries[size_t(lastFree)].Value = int16_t(100 - fixedSum - share * (n - k - 1));
        return;
    }
    // Reached when the fixed values exceed 100 or no entry is free. The chosen entry keeps its
    // value and the others change in proportion: 60 and 60 with the first chosen become 60 and 40.
    // If all are fixed below 100, the excess is negative and the others grow.
    const int excess = fixedSum - 100;
    int others = 0;
    for (int i = 0; i < n; ++i)
        if (i != chosen) others += entries[size_t(i)].Value;
    // Nothing to scale, and the division below would be by zero.
    if (others == 0) return;
    for (int i = 0; i < n; ++i)
        if (i != chosen) {
            const int v = entries[size_t(i)].Value;
            entries[size_t(i)].Value = int16_t(v - int(int64_t(v) * excess / others));
        }
}

bool IsEntryValueValid(double value, int type, bool inches) {
    if (!std::isfinite(value) || value < 0) return false;
    if (type == kYarnEntryMelange) return value <= 100;
    const double pixels = inches ? value * 160 : value / 2.54 * 160;
    // The limit is 3200 pixels at 160 per inch, that is 20 inches or 50.8 cm.
    return std::trunc(pixels + 0.5) <= 3200;
}

// Expects a value that IsEntryValueValid accepts; the limits there keep the result within 16 bits.
// Fractions of a pixel or percent are cut off.
int16_t EntryValueOf(double value, int type, bool inches) {
    if (type == kYarnEntryMelange) return int16_t(std::trunc(value));
    return int16_t(std::trunc(inches ? value * 160 : value / 2.54 * 160));
}
