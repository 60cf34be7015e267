#pragma once
// Small shared types of the library: display units, ruler coordinate systems
// and orientations, the version stamp that begins every image container, the
// fraction maker behind the rulers' inch labels, and a few geometry helpers.
#include <cstdint>
#include <vector>

enum TUnit : uint8_t { uDot = 0, uInch = 1, uCm = 2 };
enum TCoordinateSystem : uint8_t { csTopLeft = 0, csBottomLeft = 1, csBottomRight = 2 };
enum TROrientations : uint8_t { soRVert = 0, soRHori = 1, soBVert = 2 };
enum eSign : uint8_t { plus = 0, minus = 1 };

// The 4-byte stamp: two signature letters and a 16-bit version number.
struct TQbVersion {
    uint8_t Morvat = 0;
    uint8_t Method = 0;
    uint16_t Number = 0;
    bool operator==(const TQbVersion&) const = default;
};

TQbVersion QbVersion(uint8_t letter1, uint8_t letter2, uint16_t number);

// Greatest common divisor of |a| and |b|; gcd(0, 0) is 0.
int gcd(int a, int b);

class TFraction {
public:
    explicit TFraction(int precision) : precision(precision) {}
    void Value(double x);
    int Process(double fraction, int depth);

    int precision = 0;
    eSign sign = plus;
    int numerator = 0;
    int denominator = 1;
};


// Sets the bytes of columns left..right-1 of rows top..bottom-1 of a one-byte
// bitmap to a value, after putting the corners in order. rowBytes is the
// distance between rows; rows counts the rows of the bitmap. Cells outside
// the bitmap are left alone.
void FillRect(uint8_t* bits, int rowBytes, int rows, int left, int top, int right, int bottom,
              uint8_t value);

// A 3 x 3 matrix, row-vector convention.
class TTransfer {
public:
    TTransfer() { init(); }
    void init();
    void scaling(long double sx, long double sy);
    void translation(long double tx, long double ty);
    void rotation(long double angle);
    void convert(double& x, double& y) const;
    void convert2(double x, double y, double& outX, double& outY) const;

    long double m[3][3];
};

struct TMaxValueData {
    int32_t key = 0;
    int32_t count = 0;
};

// Counts amounts per key and tells the key with the largest count.
class TMaxValue {
public:
    void SetSize(int n);
    void Append(int32_t key, int32_t amount);
    int32_t Maximum();
    int size() const { return static_cast<int>(data.size()); }

    std::vector<TMaxValueData> data;
    int count = 0;
};
