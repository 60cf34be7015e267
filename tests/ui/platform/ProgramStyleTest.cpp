#include "ProgramStyle.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

QImage Pixels(const QIcon& icon, const QSize& size) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The program's style is the toolkit's style it is made over, the one the
// run was started with; the overflow icons, read late, are that style's own
// in both directions, and other icons come straight from it.
TEST(ProgramStyleTest, TheOverflowIconsAreTheToolkitsOwn) {
    for (const QString& name : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
        std::unique_ptr<QStyle> style(MakeProgramStyle(name));
        std::unique_ptr<QStyle> toolkit(QStyleFactory::create(name));
        ASSERT_TRUE(toolkit);
        const auto* proxy = qobject_cast<const QProxyStyle*>(style.get());
        ASSERT_TRUE(proxy);
        EXPECT_EQ(proxy->baseStyle()->name(), toolkit->name());
        QStyleOption rightToLeft;
        rightToLeft.direction = Qt::RightToLeft;
        for (const QStyle::StandardPixmap icon :
             {QStyle::SP_ToolBarHorizontalExtensionButton,
              QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOkButton}) {
            for (const QStyleOption* option : {static_cast<const QStyleOption*>(nullptr),
                                               static_cast<const QStyleOption*>(&rightToLeft)}) {
                SCOPED_TRACE(testing::Message()
                             << qPrintable(name) << " icon " << icon << (option ? " rtl" : ""));
                const QIcon late = style->standardIcon(icon, option);
                const QIcon own = toolkit->standardIcon(icon, option);
                ASSERT_FALSE(late.isNull());
                EXPECT_EQ(late.availableSizes(), own.availableSizes());
                for (const QSize size : {QSize(8, 16), QSize(16, 32), QSize(24, 24)})
                    EXPECT_EQ(Pixels(late, size), Pixels(own, size));
                // A copy read before or after the original draws the same.
                QIcon copy = late;
                copy.detach();
                EXPECT_EQ(Pixels(copy, QSize(16, 32)), Pixels(own, QSize(16, 32)));
            }
        }
    }
}

// Whether the toolkit's picture-format modules are loaded in this process.
bool PictureModulesLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/imageformats/") != std::string::npos;
}

// Making the icon reads nothing; drawing it reads the toolkit's picture,
// which loads the picture-format modules. Run in a process of its own, where
// nothing has read a picture yet.
TEST(ProgramStyleDeathTest, TheOverflowIconIsReadWhenFirstDrawn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (PictureModulesLoaded()) std::_Exit(2);
            std::unique_ptr<QStyle> style(MakeProgramStyle(QStringLiteral("Fusion")));
            const QIcon icon = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
            if (PictureModulesLoaded()) std::_Exit(3);
            (void)icon.pixmap(16, 32);
            std::_Exit(PictureModulesLoaded() ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}

// A menu bar too narrow for its menus shows its overflow button with the
// toolkit's arrow, as it does under the toolkit's style.
TEST(ProgramStyleTest, ANarrowMenuBarShowsTheOverflowArrow) {
    const QString before = QApplication::style()->name();
    const auto overflowButton = [](bool programStyle) {
        QApplication::setStyle(programStyle ? MakeProgramStyle(QStringLiteral("Fusion"))
                                            : QStyleFactory::create(QStringLiteral("Fusion")));
        QMainWindow window;
        for (int i = 0; i < 12; ++i)
            window.menuBar()->addMenu(QStringLiteral("Menu %1").arg(i));
        window.resize(160, 80);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QToolButton* button = window.menuBar()->findChild<QToolButton*>();
        EXPECT_TRUE(button && button->isVisible());
        return button ? button->grab().toImage() : QImage();
    };
    const QImage late = overflowButton(true);
    const QImage own = overflowButton(false);
    QApplication::setStyle(QStyleFactory::create(before));
    ASSERT_FALSE(late.isNull());
    EXPECT_EQ(late, own);
    // The arrow is drawn: the button is not one plain colour.
    EXPECT_NE(late.pixel(late.width() / 2, late.height() / 2), late.pixel(1, 1));
}

} // namespace
