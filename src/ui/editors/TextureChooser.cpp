/*
 * Builds a tree of the weaves in a library and hands back the position of the one the user picks.
 * The constructor lays out the dialog, connects the signals and fills the tree once; from then on
 * the current tree item is the only state. Each weave item carries its category, sub-category,
 * group and weave indexes as item data, and the presence of the weave index is what tells a weave
 * from a heading. The OK button, the double click, the final answer and the preselection all rely
 * on that test. The indexes are positions in the library's lists, so they hold only while those
 * lists stay as they were.
 */
#include "TextureChooser.h"

#include "StringTable.h"
#include "Texture.h"
#include "TextureArrangeCanvas.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// Where a weave item sits in the library; group items and list items hold none.
constexpr int kCategoryRole = Qt::UserRole;
// The four values sit on column 0 of the same item, so each needs a role number of its own.
constexpr int kSubCategoryRole = Qt::UserRole + 1;
constexpr int kGroupRole = Qt::UserRole + 2;
constexpr int kWeaveRole = Qt::UserRole + 3;
} // namespace

TTextureChooserForm::TTextureChooserForm(const TTexture& library, const QString& caption,
                                         QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(caption);
    resize(360, 480);
    auto* layout = new QVBoxLayout(this);
    Tree = new QTreeWidget(this);
    Tree->setColumnCount(2);
    Tree->setHeaderHidden(true);
    Tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Tree->header()->setStretchLastSection(false);
    layout->addWidget(Tree);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const TStringTable& common = CommonTable();
    OKBtn = new QPushButton(common.GetString(7).isEmpty() ? QStringLiteral("OK")
                                                          : common.GetString(7),
                            this);
    CancelBtn = new QPushButton(common.GetString(8).isEmpty() ? QStringLiteral("Cancel")
                                                              : common.GetString(8),
                                this);
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { CurrentChanged(); });
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // A double click on a heading must not close the dialog, since there would be no weave to
        // hand back.
        if (item && item->data(0, kWeaveRole).isValid()) accept();
    });
    Fill(library);
    // Called by hand because filling need not make an item current; without it OK could start
    // enabled with nothing chosen.
    CurrentChanged();
}

void TTextureChooserForm::Fill(const TTexture& library) {
    for (int category : {tcFound, tcDeriv, tcSpecial}) {
        auto* top = new QTreeWidgetItem(QStringList{TTexture::CategoryName(category)});
        // The special category is read from list 0 alone and gets no sub-category level; the other
        // two have three lists each.
        const int subCount = category == tcSpecial ? 1 : 3;
        for (int sub = 0; sub < subCount; ++sub) {
            const TTextureList* list = library.List(category, sub);
            // An absent or empty list adds no heading, so a sub-category in the tree has at least
            // one group.
            if (!list || list->empty()) continue;
            QTreeWidgetItem* parent = top;
            if (category != tcSpecial) {
                parent = new QTreeWidgetItem(QStringList{TTexture::SubCategoryName(sub)});
                top->addChild(parent);
            }
            for (size_t g = 0; g < list->size(); ++g) {
                const TTextureItem& group = *(*list)[g];
                // SelectWeave compares its group label with this text, so callers must pass a
                // label built in the same form.
                auto* groupItem =
                    new QTreeWidgetItem(QStringList{SlotGroupLabel(category, group.Name)});
                parent->addChild(groupItem);
                for (size_t w = 0; w < group.Textures.size(); ++w) {
                    const TVorBitData& weave = *group.Textures[w];
                    auto* item = new QTreeWidgetItem(QStringList{
                        weave.Name, QStringLiteral("%1 x %2").arg(weave.Width).arg(weave.Height)});
                    item->setData(0, kCategoryRole, category);
                    item->setData(0, kSubCategoryRole, sub);
                    item->setData(0, kGroupRole, int(g));
                    item->setData(0, kWeaveRole, int(w));
                    groupItem->addChild(item);
                }
            }
        }
        // Until it is added, the heading belongs to nobody, so an empty one has to be deleted
        // here.
        if (top->childCount() > 0)
            Tree->addTopLevelItem(top);
        else
            delete top;
    }
    // Categories and sub-categories open, so that every group is in sight.
    Tree->expandToDepth(1);
}

void TTextureChooserForm::CurrentChanged() {
    const QTreeWidgetItem* item = Tree->currentItem();
    OKBtn->setEnabled(item && item->data(0, kWeaveRole).isValid());
}

bool TTextureChooserForm::Chosen(int& category, int& subCategory, int& groupIndex,
                                 int& weaveIndex) const {
    const QTreeWidgetItem* item = Tree->currentItem();
    if (!item || !item->data(0, kWeaveRole).isValid()) return false;
    category = item->data(0, kCategoryRole).toInt();
    subCategory = item->data(0, kSubCategoryRole).toInt();
    groupIndex = item->data(0, kGroupRole).toInt();
    weaveIndex = item->data(0, kWeaveRole).toInt();
    return true;
}

// Walks the tree from the top and takes the first exact match of both texts; when two
// sub-categories hold the same label and name, the earlier one wins. Making the item current also
// runs CurrentChanged, which enables OK.
bool TTextureChooserForm::SelectWeave(const QString& groupLabel, const QString& name) {
    for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->data(0, kWeaveRole).isValid() && item->text(0) == name && item->parent() &&
            item->parent()->text(0) == groupLabel) {
            Tree->setCurrentItem(item);
            return true;
        }
    }
    return false;
}
