/*
 * Judges a name by its characters alone, without looking at the disk.
 */
#include "PlainFileName.h"

#include <QString>

bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QChar(0));
}
