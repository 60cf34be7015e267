#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace {

// What ldd lists for a file of the program's tree.
QString SharedObjects(const QString& file) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0) {
        ADD_FAILURE() << "ldd " << file.toStdString() << ": "
                      << ldd.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLocal8Bit(ldd.readAllStandardOutput());
}

// The large libraries a designer needs only later are loaded with their
// modules, not with the program: its start does not pay for them.
TEST(ProgramModulesTest, TheProgramStartsWithoutTheLibrariesOfItsModules) {
    const QString bin = QStringLiteral(QUILBA_TREE "/Bin");
    const QString program = SharedObjects(bin + "/quilba-trelin");
    ASSERT_TRUE(program.contains("libQt6Widgets")) << program.toStdString();
    const struct {
        const char* module;
        const char* library;
    } modules[] = {
        {"quilba-imagefiles.so", "libMagick"},
        {"quilba-net.so", "libcurl"},
        {"quilba-scan.so", "libsane"},
        {"quilba-xlsx.so", "libxlsxwriter"},
    };
    for (const auto& m : modules) {
        EXPECT_FALSE(program.contains(m.library)) << m.library;
        const QString module = SharedObjects(bin + "/" + m.module);
        EXPECT_TRUE(module.contains(m.library)) << m.module;
        EXPECT_FALSE(module.contains("not found")) << module.toStdString();
    }
}

} // namespace
