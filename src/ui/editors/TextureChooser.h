#pragma once
// The weave chooser of the weave arrangement editor: the groups of the weave
// library (Found and Deriv by sub-category, then Special) with their weaves,
// name and size. It changes nothing itself; after OK the editor takes the
// chosen weave into a slot.
#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTexture;

class TTextureChooserForm : public QDialog {
    Q_OBJECT
public:
    // The library must outlive the dialog.
    TTextureChooserForm(const TTexture& library, const QString& caption, QWidget* owner = nullptr);

    QTreeWidget* Tree = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The current weave's place in the library; false when no weave is current.
    bool Chosen(int& category, int& subCategory, int& groupIndex, int& weaveIndex) const;
    // Makes the weave of that group label and name current; false when the
    // library has none.
    bool SelectWeave(const QString& groupLabel, const QString& name);

private:
    void Fill(const TTexture& library);
    void CurrentChanged();
};
