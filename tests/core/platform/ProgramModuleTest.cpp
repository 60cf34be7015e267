/*
 * Checks how modules are found in one folder, loaded, and asked for an entry by name. That folder
 * is state shared by the whole process: the test program names it before the tests run, and a test
 * that changes it must put kBin back for the next one.
 */
#include "ProgramModule.h"
#include "ProgramModulesMissing.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(QUILBA_TREE "/Bin");

TEST(ProgramModuleTest, ModulesComeFromTheProgramsOwnFolderUnlessOneIsNamed) {
    ASSERT_EQ(ProgramModuleFolder(), kBin); // named by the test program
    SetProgramModuleFolder(QString());
    EXPECT_EQ(ProgramModuleFolder(), QCoreApplication::applicationDirPath());
    SetProgramModuleFolder(kBin);
    EXPECT_EQ(ProgramModuleFolder(), kBin);
}

TEST(ProgramModuleTest, AModuleIsLoadedOnceAndOffersTheSameInterface) {
    QString error;
    void* first = ProgramModuleInterface("quilba-xlsx.so", "QuilbaXlsxSheet", error);
    // Must stop here on null, since two failed loads would compare equal below.
    ASSERT_NE(first, nullptr) << error.toStdString();
    EXPECT_EQ(ProgramModuleInterface("quilba-xlsx.so", "QuilbaXlsxSheet", error), first);
    EXPECT_TRUE(error.isEmpty());
}

TEST(ProgramModuleTest, WhatCannotBeLoadedFailsWithItsPathInTheError) {
    QTemporaryDir folder;
    // A real module is copied in so that its case can fail only for the missing entry.
    ASSERT_TRUE(QFile::copy(kBin + "/quilba-xlsx.so", folder.filePath("quilba-xlsx.so")));
    WriteTestFile(folder.filePath("quilba-text.so"), "not a library");
    const struct {
        const char* module;
        const char* entry;
    } cases[] = {
        {"quilba-none.so", "QuilbaXlsxSheet"}, // no such file
        {"quilba-text.so", "QuilbaXlsxSheet"}, // not a library
        {"quilba-xlsx.so", "QuilbaNothing"},   // a library without the entry
    };
    // Set after the last ASSERT: an early return from here on would leave the folder changed.
    SetProgramModuleFolder(folder.path());
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(ProgramModuleInterface(c.module, c.entry, error), nullptr) << c.module;
        EXPECT_TRUE(error.contains(folder.filePath(c.module))) << error.toStdString();
    }
    SetProgramModuleFolder(kBin);
}

} // namespace
