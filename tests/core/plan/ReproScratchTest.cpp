/*
 * Takes ordered pairs of the yarn files found under the tree's Yarn folder, builds a plan from
 * each pair, saves it to memory and loads the bytes into a second plan. One header serves both the
 * save and the load. A yarn that does not load or a plan that does not save stops the test, while
 * mismatches after loading are counted, so the loop goes on to the remaining pairs.
 */
#include "Plan.h"
#include "DesignFile.h"
#include "File.h"
#include "YarnArrange.h"
#include "YarnReadings.h"
#include "BinaryStream.h"
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

TEST(ReproScratch, TwoShippedYarns) {
    QStringList yarns;
    QDirIterator it(QStringLiteral(QUILBA_TREE "/Yarn"), {"*.yan"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) yarns << it.next();
    yarns.sort();
    int bad = 0, total = 0;
    for (int a = 0; a < yarns.size(); ++a) for (int b = 0; b < yarns.size(); ++b) {
        TPlan plan;
        TYarnArrange& ar = *plan.yarnArrange;
        ASSERT_EQ(ar.LoadSlotYarn(yarns[a], 0, 160), 0u);
        ASSERT_EQ(ar.LoadSlotYarn(yarns[b], 1, 160), 0u);
        ar.AddRow(MakeYarnCode(0, 0), 0); ar.GetRow(0, 0)->ThreadCount = 24;
        ar.AddRow(MakeYarnCode(1, 0), 0); ar.GetRow(1, 0)->ThreadCount = 24;
        ar.CopyWarpToWeft();
        TMorvatFileHeader h; h.Version = QbVersion('P','T',270); h.Canvas.Width=64; h.Canvas.Height=64; h.Canvas.DPI=160; h.BitsPerPixel=16; h.Packing=1;
        QBuffer buf; buf.open(QIODevice::WriteOnly);
        ASSERT_EQ(plan.SaveToFile(buf, h), 0u);
        QByteArray bytes = buf.data();
        TPlan back; QBuffer in; in.setData(bytes); in.open(QIODevice::ReadOnly);
        ErrorCode c = back.LoadFromFile(in, h);
        ++total;
        // The position check catches a loader that stops short of what the saver wrote, even when
        // the counts look right. The first nine mismatches are printed.
        if (c != 0 || back.yarnArrange->YarnCount != 2 || back.yarnArrange->RowCount(0) != 2 || in.pos() != bytes.size()) {
            ++bad;
            if (bad < 10) printf("FAIL %s + %s: code %x count %d rows %d pos %lld/%lld\n", qPrintable(QFileInfo(yarns[a]).fileName()), qPrintable(QFileInfo(yarns[b]).fileName()), c, back.yarnArrange->YarnCount, back.yarnArrange->RowCount(0), (long long)in.pos(), (long long)bytes.size());
        }
    }
    printf("%d of %d failed\n", bad, total);
}
