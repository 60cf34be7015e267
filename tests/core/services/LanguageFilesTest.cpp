// The shipped language files of the program tree: every text the program
// fetches from the sections "Message" and "Common" must be there in English
// and in Korean, so that no message box or button comes up blank.
#include "ErrorCode.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

const QString kBin = QStringLiteral(QUILBA_TREE "/Bin");

// "Message" texts that windows show by number rather than through a status code.
const int kDirectMessages[] = {0,   1,   2,   3,   4,   8,   10,  11,  19,  30,  47,  48,  49,  72,
                               73,  74,  103, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150};

// "Common" texts that windows take as captions and hints.
const int kCommonTexts[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 17, 18, 19, 20, 21, 22,
                            23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 36, 37, 41, 42, 45,
                            46, 49, 50, 58, 59, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70,
                            71, 75, 76, 77, 79, 83, 86, 87, 88, 89, 91, 96};

// The text numbers of every status code the program knows, taken from the
// program's own code table so that a code added there is checked here too.
std::set<int> StatusCodeTexts() {
    std::set<int> indexes;
    for (const ErrorCode severity : {0x10000000u, 0x40000000u, 0x80000000u, 0xC0000000u})
        for (ErrorCode condition = 0; condition < 0x1000; ++condition) {
            const int index = ErrorMessageIndex(severity | condition);
            if (index >= 0) indexes.insert(index);
        }
    return indexes;
}

std::set<int> MessageTexts() {
    std::set<int> indexes = StatusCodeTexts();
    indexes.insert(std::begin(kDirectMessages), std::end(kDirectMessages));
    return indexes;
}

class LanguageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* language : {"English", "Korean"}) {
            const QString path = kBin + "/" + language + ".lqa";
            ASSERT_TRUE(QFile::exists(path)) << path.toStdString() << " missing: build quilba_data";
        }
        // The Korean file alone in a folder of its own: a Korean text that is
        // missing would otherwise be hidden by the English fallback.
        ASSERT_TRUE(QFile::copy(kBin + "/Korean.lqa", koreanOnly.filePath("Korean.lqa")));
        ASSERT_TRUE(QDir(koreanOnly.path()).mkdir("Trelin"));
        ASSERT_TRUE(
            QFile::copy(kBin + "/Trelin/Korean.lqa", koreanOnly.filePath("Trelin/Korean.lqa")));
    }

    // A section of the program's files (Bin) or of the module's (Bin/Trelin).
    TStringTable Load(const QString& language, const QString& section, bool module = false) {
        TStringTable table;
        QString folder = language == "Korean" ? koreanOnly.path() : kBin;
        if (module) folder += "/Trelin";
        EXPECT_TRUE(table.LoadFromFile(folder, language, section))
            << language.toStdString() << " " << section.toStdString();
        return table;
    }

    // Both languages: the same Length, the same numbers filled, and every
    // number the program uses filled.
    void CheckSection(const QString& section, const std::set<int>& used, bool module = false) {
        const TStringTable english = Load("English", section, module);
        const TStringTable korean = Load("Korean", section, module);
        EXPECT_EQ(english.count(), korean.count()) << section.toStdString();
        ASSERT_GT(english.count(), *used.rbegin()) << section.toStdString();
        for (const int i : used) {
            EXPECT_FALSE(english.GetString(i).trimmed().isEmpty())
                << "English " << section.toStdString() << " " << i;
            EXPECT_FALSE(korean.GetString(i).trimmed().isEmpty())
                << "Korean " << section.toStdString() << " " << i;
        }
        for (int i = 0; i < english.count(); ++i)
            EXPECT_EQ(english.GetString(i).isEmpty(), korean.GetString(i).isEmpty())
                << section.toStdString() << " " << i << " is filled in one language only";
    }

    QTemporaryDir koreanOnly;
};

TEST_F(LanguageFilesTest, EveryMessageTheProgramShowsHasItsText) {
    CheckSection("Message", MessageTexts());
}

TEST_F(LanguageFilesTest, EveryCommonCaptionHasItsText) {
    CheckSection("Common", std::set<int>(std::begin(kCommonTexts), std::end(kCommonTexts)));
}

// The yarn windows and the weave designer's texts, by the numbers their
// windows take (the module's files, and the scanner's section in the
// program's).
TEST_F(LanguageFilesTest, TheYarnWindowsAndTheWeaveDesignerHaveTheirTexts) {
    const std::pair<const char*, std::set<int>> moduleSections[] = {
        {"YarnDesign", {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 18, 19, 23, 24, 25, 26}},
        {"YarnTable", {0, 1, 2, 3}},
        {"BaseYarnDesign", {0, 2, 4, 6, 7, 9, 10, 11, 12, 13, 14}},
        {"YarnRepeat", {0, 1, 2, 3, 4, 5}},
        {"YarnUnit", {9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {"TextureDesign", {0, 34, 35}},
    };
    for (const auto& [section, used] : moduleSections)
        CheckSection(section, used, true);
    CheckSection("YarnScan", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The Korean texts are Korean, not English left in place.
    const TStringTable korean = Load("Korean", "YarnDesign", true);
    EXPECT_NE(korean.GetString(24), Load("English", "YarnDesign", true).GetString(24));
    EXPECT_TRUE(korean.GetString(24).contains(QChar(0xC6D0))); // "원" of 원사, yarn
}

TEST_F(LanguageFilesTest, QuestionsAfterANameStartOnANewLine) {
    // The weave library puts the weave's or group's name right before these
    // two questions, with no separator of its own.
    for (const char* language : {"English", "Korean"}) {
        const TStringTable messages = Load(language, "Message");
        for (const int i : {1, 2})
            EXPECT_TRUE(messages.GetString(i).startsWith("\r\n")) << language << " " << i;
    }
}

} // namespace
