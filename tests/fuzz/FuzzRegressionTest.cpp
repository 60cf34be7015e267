// Every file that ever broke a reader, kept under fixtures/fuzz/<reader>/ and
// read again: the reader must come back (with whatever status) and, in the
// sanitizer build, do nothing the sanitizers object to.
#include "FuzzReaders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

namespace {} // namespace

// The reader by its name in test listings.
void PrintTo(const FuzzReader& reader, std::ostream* out) {
    *out << reader.name;
}

namespace {

class FuzzRegressionTest : public ::testing::TestWithParam<FuzzReader> {};

TEST_P(FuzzRegressionTest, KeptInputsReadWithoutFault) {
    const QDir folder(QStringLiteral(QUILBA_FIXTURES "/fuzz/") + QLatin1String(GetParam().name));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        GetParam().read(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzRegressionTest, ::testing::ValuesIn(FuzzReaders()),
                         [](const ::testing::TestParamInfo<FuzzReader>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
