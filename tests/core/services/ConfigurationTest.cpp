/*
 * Checks where folders and common settings come from: built-in defaults, the machine's registry or
 * the user's Configuration.ini. A test stores its values first and then loads them; the results
 * are global variables, so they are read after a load, and later changes on disk need another one.
 * Folders follow the registry and ignore the file, while language and font can come from the file.
 * The sandbox supplies the install folder, the data folder and the registry that the tests work
 * on.
 */
#include "Configuration.h"
#include "IniFile.h"
#include "SystemFolders.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    // Put together from the sandbox and not from ConfigDir, so it can be used to write the file
    // before the first load has set the globals.
    QString ConfigFile() const {
        return sandbox.AppData() + "/Drevanic/Quilba11.0/Configuration.ini";
    }
    TestSandbox sandbox;
};

TEST_F(ConfigurationTest, NothingStoredGivesTheDefaults) {
    sandbox.LoadFolders();
    EXPECT_EQ(VersionText, "11.0");
    EXPECT_EQ(RegistryKeyText, "\\Software\\Drevanic\\Quilba\\11.0");
    EXPECT_EQ(InstallDir, sandbox.Install());
    EXPECT_EQ(LanguageName, "English");
    EXPECT_EQ(PaperSizeName, "cstA4");
    EXPECT_EQ(UnitsName, "uCm");
    EXPECT_EQ(BinDir, InstallDir + "/Bin");
    EXPECT_EQ(ModuleBinDir, BinDir + "/Trelin");
    EXPECT_EQ(ColorDir, InstallDir + "/Color");
    EXPECT_EQ(TextureDir, InstallDir + "/Texture");
    EXPECT_EQ(ModuleOpenDir, InstallDir);
    EXPECT_EQ(AppDataDir, sandbox.AppData() + "/");
    EXPECT_EQ(ConfigDir, sandbox.AppData() + "/Drevanic/Quilba11.0");
    EXPECT_EQ(ModuleConfigDir, ConfigDir + "/Trelin");
    // Loading also makes the folders, so the module's folder must exist on disk and not just as a
    // path.
    EXPECT_TRUE(QFileInfo(ModuleConfigDir).isDir());
    EXPECT_EQ(TempDir, sandbox.Root() + "/Temp");
    // The machine's registry file is never created.
    EXPECT_FALSE(QFile::exists(sandbox.MachineRegistry()));
}

TEST_F(ConfigurationTest, RegistryGivesFoldersAndCommonSettingsWithoutTheFile) {
    sandbox.SetRegistryValue("Directory", "DefaultDir", "/opt/q");
    sandbox.SetRegistryValue("Directory", "Bin", "/opt/q/B");
    sandbox.SetRegistryValue("Directory", "Color", "/data/colours");
    sandbox.SetRegistryValue("Common", "Language", "Korean");
    sandbox.SetRegistryValue("Common", "WUnits", "uInch");
    sandbox.LoadFolders();
    // A registry entry overrides one folder; the rest are derived. The module's folder follows the
    // changed Bin, and Yarn, which has no entry, follows DefaultDir.
    EXPECT_EQ(InstallDir, "/opt/q");
    EXPECT_EQ(BinDir, "/opt/q/B");
    EXPECT_EQ(ModuleBinDir, "/opt/q/B/Trelin");
    EXPECT_EQ(ColorDir, "/data/colours");
    EXPECT_EQ(YarnDir, "/opt/q/Yarn");
    EXPECT_EQ(LanguageName, "Korean");
    EXPECT_EQ(UnitsName, "uInch");
}

TEST_F(ConfigurationTest, AnExistingFileTakesOverTheCommonSettings) {
    sandbox.SetRegistryValue("Common", "Language", "English");
    sandbox.SetRegistryValue("Directory", "Color", "/from/registry");
    // As after the first use of the Font command: only the font is stored.
    WriteTestFile(ConfigFile(), "[Common]\nDefaultFontName=Nanum Gothic\n[Directory]\nBin=/ignored\nColor=/ignored\n");
    sandbox.LoadFolders();
    EXPECT_EQ(LanguageName, "English"); // the file names none: the machine's stays
    EXPECT_EQ(DefaultFontName, "Nanum Gothic");
    EXPECT_EQ(ColorDir, "/from/registry");
    EXPECT_EQ(BinDir, InstallDir + "/Bin");
}

// The Font command writes a file that holds the font alone; the language of
// the next start is still the one the machine settings name.
TEST_F(ConfigurationTest, ChoosingAFontKeepsTheLanguageOfTheNextStart) {
    struct Case {
        const char* machine; // none: the machine settings name no language
        const char* stored;  // none: the file holds no language key
        const char* expected;
    };
    // The order of precedence is the file's language, then the machine's, then English. The last
    // case has both, and the file wins.
    for (const Case& c : {Case{nullptr, nullptr, "English"}, Case{"Korean", nullptr, "Korean"},
                          Case{"English", nullptr, "English"}, Case{nullptr, "Korean", "Korean"},
                          Case{"Korean", "English", "English"}}) {
        // A sandbox of its own for each case, so that a language set in one registry does not
        // reach the next case.
        TestSandbox box;
        if (c.machine) box.SetRegistryValue("Common", "Language", c.machine);
        // The first load makes the folder in which the file is then written; the second one, after
        // the font is saved, plays the next start.
        box.LoadFolders();
        const QString file = box.AppData() + "/Drevanic/Quilba11.0/Configuration.ini";
        QFile::remove(file);
        if (c.stored) WriteTestFile(file, QString("[Common]\nLanguage=%1\n").arg(c.stored).toUtf8());
        ASSERT_TRUE(SaveDefaultFontName("Nanum Gothic"));
        box.LoadFolders();
        // A null text must not be streamed, so a missing value is shown as a dash.
        EXPECT_EQ(LanguageName, c.expected) << (c.machine ? c.machine : "-") << " "
                                            << (c.stored ? c.stored : "-");
        EXPECT_EQ(DefaultFontName, "Nanum Gothic");
    }
}

TEST_F(ConfigurationTest, FontNameFollowsTheSystemVersion) {
    // Version 10 gets the same name as 5, so the choice is not "6 or later".
    for (auto [major, name] : {std::pair{6, "Microsoft Sans Serif"}, {5, "MS Sans Serif"}, {10, "MS Sans Serif"}}) {
        // Must come before the load, which picks the font name by this version.
        SystemFolders::SetOsMajorVersionOverride(major);
        sandbox.LoadFolders();
        EXPECT_EQ(DefaultFontName, name) << major;
    }
    // The override is not part of the sandbox, so it is put back to 0 for the tests that follow.
    SystemFolders::SetOsMajorVersionOverride(0);
}

TEST_F(ConfigurationTest, DefaultFontIsSharedThroughTheConfigurationFile) {
    sandbox.LoadFolders();
    TIniFile status(ModuleConfigDir + "/status.ini");
    status.WriteString("Font", "Name", "Own Face");
    // The caller's own font counts only while no shared one is stored; after the save below, the
    // shared name wins although status.ini still holds "Own Face".
    EXPECT_EQ(LoadDefaultFontName(status, "Font"), "Own Face"); // no file: registry, default the caller's
    ASSERT_TRUE(SaveDefaultFontName("Shared Face"));
    EXPECT_EQ(LoadDefaultFontName(status, "Font"), "Shared Face");
    // Read through a new object on the file itself, which shows that the name reached the disk.
    EXPECT_EQ(TIniFile(ConfigFile()).ReadString("Common", "DefaultFontName", ""), "Shared Face");
}

TEST_F(ConfigurationTest, AFolderThatCannotBeMadeStopsTheStart) {
    if (getuid() == 0) {
        // Root makes folders anywhere; a file in the way stops it all the same.
        WriteTestFile(sandbox.AppData() + "/Drevanic", "not a folder");
    } else {
        // Without write permission the folder can still be entered, but nothing can be made in it.
        QFile::setPermissions(sandbox.AppData(), QFile::ReadOwner | QFile::ExeOwner);
    }
    // The two steps are called one by one here, so that the try block holds just the step expected
    // to throw.
    InitInstallPaths();
    try {
        LoadConfiguration();
        FAIL() << "no error";
    } catch (const ConfigurationError& e) {
        // The message names the first folder that could not be made, not the deeper one that was
        // wanted in the end.
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot create " + sandbox.AppData() + "/Drevanic");
    }
    // Gives the write permission back, so that the sandbox's folder can be changed again after the
    // test.
    QFile::setPermissions(sandbox.AppData(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ConfigurationTest, ExistingFoldersAreUsedAsTheyAre) {
    sandbox.LoadFolders();
    const QString config = ConfigDir;
    // The second load finds the folders already there and must not take that for a failure to make
    // them.
    sandbox.LoadFolders();
    EXPECT_EQ(ConfigDir, config);
}

TEST(JoinPath, OneSeparator) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    // An empty folder adds no separator, since "/b" would turn a relative name into an absolute
    // path.
    EXPECT_EQ(JoinPath("", "b"), "b");
}

} // namespace
