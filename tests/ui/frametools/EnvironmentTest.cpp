#include "Environment.h"
#include "Configuration.h"
#include "FramePlugIns.h"
#include "FrameTools.h"
#include "IniFile.h"
#include "Main.h"
#include "MainImage.h"
#include "NewCanvas.h"
#include "NumEdit.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

class EnvironmentTest : public testing::Test {
protected:
    void SetUp() override { sandbox.LoadFolders(); }
    TestSandbox sandbox;
};

TEST_F(EnvironmentTest, OpensWithTheDefaults) {
    ASSERT_FALSE(QFile::exists(StatusIniPath()));
    TEnvironmentForm form;
    EXPECT_EQ(form.rgUnit->checkedId(), 0);
    EXPECT_EQ(form.rceGapX->text(), "1");
    EXPECT_EQ(form.rceGapY->text(), "1");
    EXPECT_EQ(form.lbGrid->count(), 0);
    EXPECT_EQ(form.seSectionNumber->value(), 0);
    EXPECT_EQ(form.StaticText[0]->text(), "-0.030");
    EXPECT_EQ(form.StaticText[6]->text(), "0.030");
    EXPECT_EQ(form.RadioGroup2->checkedId(), 0); // A4
    EXPECT_EQ(form.RadioGroup1->checkedId(), 0); // Cm
    EXPECT_EQ(form.spEditDPI->value(), 480);
    const char* coefficients[] = {"1.1",    "1",    "1093.6", "9842.4",
                                  "0.5399", "0.81", "1.7718", "1.512"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(form.Coefficients[size_t(i)]->text(), coefficients[i]);
    EXPECT_FALSE(form.cbAutoSaveJpg->isChecked());
}

TEST_F(EnvironmentTest, UnitSwitchesConvertTheGaps) {
    TEnvironmentForm form;
    form.rgUnit->button(1)->click(); // Dot -> Inch: 1/160
    form.rceGapX->setText("1");
    form.rceGapY->setText("2");
    struct Step {
        int unit;
        const char* x;
        const char* y;
    };
    const Step steps[] = {{2, "2.54", "5.08"}, {0, "160", "320"}, {1, "1", "2"}};
    for (const Step& s : steps) {
        form.rgUnit->button(s.unit)->click();
        EXPECT_EQ(form.rceGapX->text(), s.x) << s.unit;
        EXPECT_EQ(form.rceGapY->text(), s.y) << s.unit;
    }
    form.rceGapX->setText("one"); // no number: the switch does nothing
    form.rgUnit->button(2)->click();
    EXPECT_EQ(form.rceGapY->text(), "2");
}

TEST_F(EnvironmentTest, CatalogueAddTakeDelete) {
    TEnvironmentForm form;
    form.rgUnit->button(2)->click();
    form.rceGapX->setText("1");
    form.rceGapY->setText("1");
    form.sbCatalogAddClick();
    ASSERT_EQ(form.lbGrid->count(), 1);
    EXPECT_EQ(form.lbGrid->item(0)->text(), "Cm) 1.000000 x 1.000000");
    form.rgUnit->button(0)->click();
    form.lbGrid->setCurrentRow(0);
    form.lbGridDblClick();
    EXPECT_EQ(form.rgUnit->checkedId(), 2);
    EXPECT_EQ(form.rceGapX->text(), "1.000000");
    form.lbGrid->clearSelection();
    form.lbGrid->setCurrentRow(-1);
    form.sbCatalogDeleteClick(); // no selection: nothing
    EXPECT_EQ(form.lbGrid->count(), 1);
    QString shown;
    form.ShowError = [&](const QString& m) { shown = m; };
    form.rceGapX->setText("wide");
    form.sbCatalogAddClick();
    EXPECT_EQ(form.lbGrid->count(), 1);
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(EnvironmentTest, OkWritesAllOrNothing) {
    {
        TIniFile ini(StatusIniPath());
        ini.WriteString("Grid", "Stale", "x");
        ini.WriteInteger("MainImage", "Size", 8);
        ini.WriteString("Correction", "Worsted", "0,75"); // a comma still reads
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QByteArray before = ReadTestFile(StatusIniPath());
    TEnvironmentForm form;
    EXPECT_EQ(form.RadioGroup2->checkedId(), 7); // Tabloid
    EXPECT_EQ(form.Coefficients[5]->text(), "0.75");
    form.RadioGroup2->button(5)->click(); // Letter
    form.RadioGroup1->button(1)->click();
    form.seSectionNumber->setValue(4);
    form.Coefficients[3]->setText(""); // a blank coefficient is no number
    form.cbAutoSaveJpg->setChecked(true);
    QString shown;
    form.ShowError = [&](const QString& m) { shown = m; };
    form.btnOKClick();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(ReadTestFile(StatusIniPath()), before); // nothing written
    EXPECT_FALSE(QFile::exists(ConfigurationIniPath()));

    form.Coefficients[3]->setText("9000.5");
    form.btnOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(StatusSettings::MainImageSize(), 6);
    EXPECT_EQ(StatusSettings::MainImageUnit(), 1);
    EXPECT_EQ(StatusSettings::Grid().LinesPerSection, 4);
    EXPECT_DOUBLE_EQ(StatusSettings::Correction().Denier, 9000.5);
    EXPECT_TRUE(StatusSettings::AutoSaveJpg());
    EXPECT_EQ(StatusSettings::GridCatalog().size(), 0);
    const TIniFile status(StatusIniPath());
    EXPECT_FALSE(status.ValueExists("Grid", "Stale")); // the section was replaced
    EXPECT_EQ(status.ReadString("Grid", "Catalog-Count", ""), "0");
    EXPECT_EQ(status.ReadString("Correction", "Denier", ""), "9000.5");
    EXPECT_EQ(status.ReadString("Correction", "Worsted", ""), "0.75"); // written with a point
    EXPECT_EQ(ConfigurationSettings::PaperSize(), "cstLetter");
    EXPECT_EQ(ConfigurationSettings::Units(), "uInch");
}

TEST_F(EnvironmentTest, BrightnessPointsDragWithinTheirRange) {
    TEnvironmentForm form;
    QWidget* curve = reinterpret_cast<QWidget*>(form.Image1);
    // Point 0 sits at (20, 124) for -0.03.
    Mouse(curve, QEvent::MouseButtonPress, QPoint(20, 124));
    Mouse(curve, QEvent::MouseMove, QPoint(20, 20));
    EXPECT_EQ(form.StaticText[0]->text(), "0.100");
    Mouse(curve, QEvent::MouseButtonRelease, QPoint(20, 199));
    EXPECT_EQ(form.StaticText[0]->text(), "-0.100");
    EXPECT_DOUBLE_EQ(form.Brightness()[0], -0.1);
    // A press beside every point picks none.
    Mouse(curve, QEvent::MouseButtonPress, QPoint(50, 100));
    Mouse(curve, QEvent::MouseButtonRelease, QPoint(50, 20));
    EXPECT_EQ(form.StaticText[1]->text(), "-0.020");
}

// Numbers typed into the spin fields are taken whole and, left out of range,
// go to the nearer limit: a print resolution of 900 is written as 720, not
// cut to 90 and put back to 480.
TEST_F(EnvironmentTest, TypedNumbersGoToTheNearerLimitAndOkWritesThem) {
    TEnvironmentForm form;
    userinput::ShowActive(&form);
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"lines per section", [&] { return form.seSectionNumber; }, 0, 1000},
             {"print resolution", [&] { return form.spEditDPI; }, 320, 720},
         }) {
        userinput::ShowPageOf(form.Pages, f.field());
        userinput::ExpectTypedValuesCommitInRange(f);
    }
    userinput::ShowPageOf(form.Pages, form.spEditDPI);
    userinput::TypeOver(form.spEditDPI, QStringLiteral("900"));
    userinput::Press(Qt::Key_Return); // no default button: the dialog stays
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.spEditDPI->value(), 720);
    userinput::ClickOn(form.btnOK);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(TIniFile(StatusIniPath()).ReadInteger("Printing", "DPI", 0), 720);
}

// A switch of unit gives numbers of up to 15 digits; the fields show them
// whole, from the first digit.
TEST_F(EnvironmentTest, LongGapConversionsShowWhole) {
    TEnvironmentForm form;
    userinput::ShowActive(&form);
    userinput::ClickOn(form.rgUnit->button(2)); // Cm
    for (QLineEdit* gap : {form.rceGapX, form.rceGapY})
        userinput::TypeOver(gap, QStringLiteral("0.3"));
    userinput::ClickOn(form.rgUnit->button(1)); // Inch
    for (QLineEdit* gap : {form.rceGapX, form.rceGapY}) {
        EXPECT_EQ(gap->text(), "0.118110236220472");
        EXPECT_LE(gap->fontMetrics().horizontalAdvance(gap->text()), gap->width() - 8)
            << "the field cuts its number";
        EXPECT_EQ(gap->cursorPosition(), 0);
        // Nothing beside the field covers it.
        for (QWidget* other : gap->window()->findChildren<QWidget*>()) {
            if (other->isVisible() &&
                other->parentWidget() == gap->parentWidget()->parentWidget() &&
                other != gap->parentWidget()) {
                EXPECT_FALSE(other->geometry().intersects(gap->parentWidget()->geometry()))
                    << other->metaObject()->className();
            }
        }
    }
}

// A dialog the story did not expect fails it and is closed, so that the test
// never waits on it.
void CloseUnexpectedDialog() {
    QWidget* dialog = QApplication::activeModalWidget();
    ADD_FAILURE() << "unexpected dialog: " << (dialog ? dialog->metaObject()->className() : "none");
    if (dialog) dialog->close();
}

// The unit chosen in Environment is the unit of the next new canvas in the
// same session, and the dialog shows it when it opens again.
TEST_F(EnvironmentTest, TheChosenUnitServesTheNextCanvasAtOnce) {
    ASSERT_TRUE(ConfigurationSettings::WriteUnits("uInch"));
    {
        TIniFile ini(ConfigurationIniPath());
        ini.WriteInteger("AutoUpdate", "CanDo", 0); // no update check at start
        ASSERT_TRUE(ini.UpdateFile());
    }
    // The shipped shortcut and language files, as the program finds them.
    sandbox.SetRegistryValue("Directory", "Bin", QUILBA_TREE "/Bin");
    sandbox.LoadFolders(); // a session that started in inches
    FramePlugIns() = TFramePlugIns{};
    RegisterFrameTools();
    RegisterNewCanvas();
    {
        TMainForm main;
        ASSERT_TRUE(main.Created());
        userinput::ShowActive(&main);
        QCoreApplication::processEvents(); // the first activation's canvas, in inches
        int shown = 0;
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<TEnvironmentForm*>(QApplication::activeModalWidget());
            if (!form) return CloseUnexpectedDialog();
            ++shown;
            EXPECT_EQ(form->RadioGroup1->checkedId(), 1); // Inch, as configured
            userinput::ShowPageOf(form->Pages, form->RadioGroup1->button(0));
            userinput::ClickOn(form->RadioGroup1->button(0)); // Cm
            userinput::ClickOn(form->btnOK);
        });
        main.FEnvironmentItem->trigger();
        ASSERT_EQ(shown, 1);
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TNewCanvasForm*>(QApplication::activeModalWidget());
            if (!dialog) return CloseUnexpectedDialog();
            userinput::ClickOn(dialog->BtnOK);
        });
        const qsizetype before = main.DesignWindows().size();
        main.FNewCanvasItem->trigger();
        ASSERT_EQ(main.DesignWindows().size(), before + 1);
        EXPECT_EQ(main.DesignWindows().back()->displayUnit, uCm);
        EXPECT_EQ(StatusSettings::MainImageUnit(), kStatusUnitCm);

        // Opened again, the dialog shows Cm; Cancel writes nothing back.
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<TEnvironmentForm*>(QApplication::activeModalWidget());
            if (!form) return CloseUnexpectedDialog();
            ++shown;
            EXPECT_EQ(form->RadioGroup1->checkedId(), 0);
            userinput::ClickOn(form->btnCancel);
        });
        main.FEnvironmentItem->trigger();
        EXPECT_EQ(shown, 2);
        main.close();
    }
    FramePlugIns() = TFramePlugIns{};
    // The next start reads the unit from the file.
    sandbox.LoadFolders();
    EXPECT_EQ(UnitsName, "uCm");
}

} // namespace

namespace {

// Typed into a coefficient, "1,3" is 1.3 (the comma is the point); an
// emptied coefficient is refused at OK by a message that names the field,
// which gets the focus.
TEST_F(EnvironmentTest, ACommaIsThePointAndAnEmptiedFieldIsNamed) {
    TEnvironmentForm form;
    userinput::ShowActive(&form);
    for (int page = 0; page < form.Pages->count(); ++page) {
        form.Pages->setCurrentIndex(page);
        if (form.Coefficients[0]->isVisible()) break;
    }
    ASSERT_TRUE(form.Coefficients[0]->isVisible());
    userinput::TypeOver(form.Coefficients[0], QStringLiteral("1,3"));
    EXPECT_EQ(form.Coefficients[0]->text(), "1.3");
    userinput::TypeOver(form.Coefficients[1], QString());
    userinput::Press(Qt::Key_Delete);
    QString shown;
    form.ShowError = [&](const QString& m) { shown = m; };
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(shown.startsWith(form.CoefficientNames[1])) << shown.toStdString();
    EXPECT_FALSE(form.CoefficientNames[1].isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), form.Coefficients[1]);
    userinput::TypeOver(form.Coefficients[1], QStringLiteral("2"));
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(StatusSettings::Correction().Warp, 1.3);
}

// An emptied gap is refused at OK like a coefficient: the message names the
// field by its caption, and the field gets the focus on its page, also when
// OK is pressed from another page. Nothing is written until it reads.
TEST_F(EnvironmentTest, AnEmptiedGapIsNamedAndGetsTheFocus) {
    TEnvironmentForm form;
    userinput::ShowActive(&form);
    std::vector<QString> shown;
    form.ShowError = [&](const QString& m) { shown.push_back(m); };
    const QWidget* coefficientsPage = nullptr;
    for (int page = 0; page < form.Pages->count(); ++page)
        if (form.Pages->widget(page)->isAncestorOf(form.Coefficients[0]))
            coefficientsPage = form.Pages->widget(page);
    ASSERT_NE(coefficientsPage, nullptr);
    for (int gap = 0; gap < 2; ++gap) {
        QLineEdit* field = gap == 0 ? form.rceGapX : form.rceGapY;
        SCOPED_TRACE(form.GapNames[size_t(gap)].toStdString());
        userinput::ShowPageOf(form.Pages, field);
        userinput::TypeOver(field, QString());
        userinput::Press(Qt::Key_Delete);
        ASSERT_TRUE(field->text().isEmpty());
        userinput::ShowPageOf(form.Pages, form.Coefficients[0]);
        shown.clear();
        userinput::ClickOn(form.btnOK);
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], form.GapNames[size_t(gap)] + ": \"\" is not a number.");
        EXPECT_NE(form.Pages->currentWidget(), coefficientsPage);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_FALSE(QFile::exists(StatusIniPath()));
        userinput::Type("2");
    }
    userinput::ClickOn(form.btnOK);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(StatusSettings::Grid().GapX, "2");
    EXPECT_EQ(StatusSettings::Grid().GapY, "2");
}

} // namespace
