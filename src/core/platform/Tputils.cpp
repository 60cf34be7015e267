/*
 * Independent helpers for fractions, clipped filling of byte rows, plane transforms and tallies.
 * TTransfer changes its matrix in place, and after init a point meets the steps in the order they
 * were called. TMaxValue works in rounds: SetSize makes the room, Append adds up amounts, and
 * Maximum gives the winner and ends the round.
 */
#include "Tputils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TQbVersion QbVersion(uint8_t letter1, uint8_t letter2, uint16_t number) {
    return TQbVersion{letter1, letter2, number};
}

int gcd(int a, int b) {
    // Work in 64 bits so that |INT_MIN| does not overflow.
    int64_t x = std::llabs(static_cast<int64_t>(a));
    int64_t y = std::llabs(static_cast<int64_t>(b));
    // 12 and 18 go through (18, 12), (12, 6) and (6, 0) to 6. Two zeros give 0, which callers must
    // not divide by.
    while (y != 0) {
        const int64_t r = x % y;
        x = y;
        y = r;
    }
    return static_cast<int>(x);
}

void TFraction::Value(double x) {
    sign = plus;
    if (x < 0) {
        sign = minus;
        x = -x;
    }
    numerator = static_cast<int>(std::floor(x));
    denominator = 1;
    // Process moves decimal digits into the fraction and returns the first one left out, which
    // decides the rounding. With precision 2, 0.375 becomes 37/100 with 5 left over, so 38/100,
    // reduced to 19/50.
    const int r = Process(x - numerator, 1);
    if (r >= 5) numerator += 1;
    const int g = gcd(numerator, denominator);
    if (g != 0) {
        numerator /= g;
        denominator /= g;
    }
}

int TFraction::Process(double fraction, int depth) {
    fraction *= 10;
    const int digit = static_cast<int>(std::floor(fraction));
    // The limits keep both products below within a 32-bit int. A precision of 0 sets no digit
    // limit of its own.
    if (fraction == 10.0 || (precision != 0 && precision < depth) ||
        numerator > (2147483647 - digit) / 10 || denominator > 214748364.7)
        return digit;
    numerator = numerator * 10 + digit;
    denominator = denominator * 10;
    return Process(fraction - digit, depth + 1);
}

void FillRect(uint8_t* bits, int rowBytes, int rows, int left, int top, int right, int bottom,
              uint8_t value) {
    if (!bits || rowBytes <= 0 || rows <= 0) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    // Right and bottom are exclusive: left 5 and right 2 are swapped and fill columns 2 to 4.
    right = std::min(right, rowBytes);
    bottom = std::min(bottom, rows);
    for (int y = top; y < bottom; ++y)
        if (right > left)
            std::fill(bits + static_cast<size_t>(y) * rowBytes + left,
                      bits + static_cast<size_t>(y) * rowBytes + right, value);
}

void TTransfer::init() {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1.0L : 0.0L;
}

void TTransfer::scaling(long double sx, long double sy) {
    for (auto& row : m) {
        row[0] *= sx;
        row[1] *= sy;
    }
}

void TTransfer::translation(long double tx, long double ty) {
    for (auto& row : m) {
        // Scaled by the third column, which init sets to 0, 0, 1, so the shift lands in the bottom
        // row alone.
        row[0] += row[2] * tx;
        row[1] += row[2] * ty;
    }
}

void TTransfer::rotation(long double angle) {
    const long double c = std::cos(angle), s = std::sin(angle);
    for (auto& row : m) {
        // Both new values need both old ones, hence the copies. The angle is in radians; a quarter
        // turn takes (1, 0) to (0, 1).
        const long double x = row[0], y = row[1];
        row[0] = x * c - y * s;
        row[1] = x * s + y * c;
    }
}

// The inputs go by value, so x and y can also serve as the outputs.
void TTransfer::convert(double& x, double& y) const { convert2(x, y, x, y); }

void TTransfer::convert2(double x, double y, double& outX, double& outY) const {
    const long double nx = m[0][0] * x + m[1][0] * y + m[2][0];
    const long double ny = m[0][1] * x + m[1][1] * y + m[2][1];
    outX = static_cast<double>(nx);
    outY = static_cast<double>(ny);
}

void TMaxValue::SetSize(int n) {
    data.assign(static_cast<size_t>(std::max(n, 0)), TMaxValueData{});
    count = 0;
}

void TMaxValue::Append(int32_t key, int32_t amount) {
    for (int i = 0; i < count; ++i)
        if (data[static_cast<size_t>(i)].key == key) {
            data[static_cast<size_t>(i)].count += amount;
            return;
        }
    if (count >= size()) return; // no room: the entry is dropped
    data[static_cast<size_t>(count)] = TMaxValueData{key, amount};
    ++count;
}

int32_t TMaxValue::Maximum() {
    if (data.empty()) return 0;
    int best = 0;
    // Only a larger count replaces the best, so the key appended first wins a tie.
    for (int i = 1; i < count; ++i)
        if (data[static_cast<size_t>(i)].count > data[static_cast<size_t>(best)].count) best = i;
    // Empties the tally but keeps its room, so the next round can append without SetSize.
    count = 0;
    return data[static_cast<size_t>(best)].key;
}
