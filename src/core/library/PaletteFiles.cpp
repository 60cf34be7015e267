#include "PaletteFiles.h"

#include "Palettes.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

QStringList ListedNames(const QDir& dir, const QStringList& filters) {
    QStringList names;
    // Hidden files are left out by QDir unless asked for; "system" files
    // have no counterpart here beyond what is not a regular file.
    for (const QFileInfo& info : dir.entryInfoList(filters, QDir::Files | QDir::NoDotAndDotDot)) {
        if (!info.isFile() || info.isHidden()) continue;
        names.append(info.fileName());
    }
    return names;
}

} // namespace

QStringList ListPaletteFiles(const QString& folder, const QString& mask) {
    if (folder.isEmpty() || mask.isEmpty()) return {};
    const QDir dir(folder);
    QDir exact(dir);
    exact.setFilter(QDir::Files);
    QStringList names = ListedNames(exact, {mask});
    // Masks are matched without regard to case already; the second pass
    // catches names the mask's pattern misses (several dots, odd masks).
    if (names.isEmpty()) {
        const QString extension = QFileInfo(mask).suffix();
        for (const QString& name : ListedNames(dir, {QStringLiteral("*")}))
            if (QFileInfo(name).suffix().compare(extension, Qt::CaseInsensitive) == 0)
                names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

int MergePaletteEntries(TPalette& design, const TPalette& file) {
    const int used = design.GetUseColor();
    // The file's entries 2.. go to used + 1.. and never past entry 251.
    const int n = std::min(int(file.GetColorCount()) - 1, 252 - used);
    int written = 0;
    for (int i = 1; i <= n - 1; ++i) {
        design.AssignEntry(uint8_t(used + i), *file.GetColorData(uint8_t(i + 1)));
        ++written;
    }
    if (n > 0 && design.GetColorCount() < used + n) design.SetColorCount(uint16_t(used + n));
    return written;
}
