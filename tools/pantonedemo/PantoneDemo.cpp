// Writes the demonstration book: 84 made-up colours, twelve hues of the
// colour wheel in seven lightness steps, with book order, code and name
// tags; the first record names the book.
#include "PantoneBook.h"

#include <QCoreApplication>
#include <cstdio>

// Collects every record in memory, hue by hue and from dark to light within a hue, then hands the
// whole list to WritePantoneBook in one call. A wrong argument count exits with 2, a failed write
// with 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilba_pantonedemo <book.pcl>\n");
        return 2;
    }
    static const char* hues[] = {"Red",  "Orange", "Yellow", "Lime",   "Green",  "Jade",
                                 "Cyan", "Azure",  "Blue",   "Violet", "Purple", "Rose"};
    std::vector<TColorData> records;
    for (int h = 0; h < 12; ++h) {
        for (int step = 0; step < 7; ++step) {
            uint8_t r, g, b;
            // Hues lie 30 degrees apart and lightness runs from 0.2 to 0.8; h = 2, step = 3 gives
            // hue 60 at lightness 0.5.
            HlsToRgb(h * 30.0, 0.2 + step * 0.1, 0.7, r, g, b);
            TColorData c;
            c.SetNormal(r, g, b);
            c.Flags = ckPantoneLibrary;
            // Runs from 1 to 84 without gaps; h = 2, step = 3 gives 18, code "TD 3-04" and name
            // "Yellow 4".
            const int32_t order = h * 7 + step + 1;
            c.Tags.AddTag(kTagBookOrder, 4, 1, &order);
            // The appended zero byte counts in size(), so the tag's length includes the
            // terminator.
            const QByteArray code = QByteArray("TD ") + QByteArray::number(h + 1) + "-0" +
                                    QByteArray::number(step + 1) + '\0';
            c.Tags.AddTag(kTagPantoneCode, 2, uint32_t(code.size()), code.constData());
            const QByteArray name =
                QByteArray(hues[h]) + " " + QByteArray::number(step + 1) + '\0';
            c.Tags.AddTag(kTagPantoneColorName, 2, uint32_t(name.size()), name.constData());
            const uint8_t readOnly = 0;
            c.Tags.AddTag(kTagReadOnly, 1, 1, &readOnly);
            // True only for the first colour, since push_back comes afterwards.
            if (records.empty()) {
                // 20 characters plus the literal's terminating zero make 21.
                const QByteArray title("DEMOBOOK Trelin Demo", 21);
                c.Tags.AddTag(kTagBookTitle, 2, uint32_t(title.size()), title.constData());
            }
            records.push_back(c);
        }
    }
    if (!WritePantoneBook(QString::fromLocal8Bit(argv[1]), records)) {
        std::fprintf(stderr, "quilba_pantonedemo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
