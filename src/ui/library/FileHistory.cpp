#include "FileHistory.h"

#include "Configuration.h"

#include <QAction>
#include <QMenu>

TFileHistory* FileHistory = nullptr;

namespace {
// A caption shows "&" of a name as itself, not as an access key.
QString Literal(QString text) {
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace

TFileHistory::TFileHistory(const QString& iniPath, int maximum, QMenu* parentItem,
                           OpenCallback open, QObject* parent)
    : QObject(parent), iniPath_(iniPath), parentItem_(parentItem), maximum_(maximum),
      open_(std::move(open)) {
    entries_ = ReadFileHistory(iniPath_, maximum_);
    RebuildMenu();
}

TFileHistory::~TFileHistory() {
    ClearMenu();
    WriteFileHistory(iniPath_, entries_);
    if (FileHistory == this) FileHistory = nullptr;
}

void TFileHistory::ClearMenu() {
    for (QAction* item : items_) {
        if (parentItem_) parentItem_->removeAction(item);
        // The item may be the one whose click is being handled.
        item->deleteLater();
    }
    items_.clear();
}

void TFileHistory::RebuildMenu() {
    ClearMenu();
    TrimFileHistory(entries_, maximum_);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const tagHistory& entry = entries_[i];
        auto* item = new QAction(QStringLiteral("&%1 ").arg(int(i + 1)) +
                                     Literal(JoinPath(entry.DirectoryName, entry.FileName)),
                                 this);
        connect(item, &QAction::triggered, this, &TFileHistory::MenuItemClick);
        if (parentItem_) parentItem_->addAction(item);
        items_.append(item);
    }
    // An empty submenu is never opened: hovered while empty, it would not
    // open again once it has items.
    if (parentItem_) parentItem_->menuAction()->setEnabled(!items_.isEmpty());
}

void TFileHistory::Add(const QString& directory, const QString& fileName, int32_t index,
                       uint16_t bytesPerPixel) {
    AddFileHistory(entries_, tagHistory{directory, fileName, index, bytesPerPixel});
    RebuildMenu();
}

void TFileHistory::MenuItemClick() {
    const auto position = items_.indexOf(qobject_cast<QAction*>(sender()));
    if (position < 0 || size_t(position) >= entries_.size()) return;
    const tagHistory entry = entries_[size_t(position)];
    // Taken out first, so that an entry the callback adds is not the one dropped.
    entries_.erase(entries_.begin() + position);
    // A file that is gone is the opener's to report, as every other road
    // to a design reports it; it leaves the list all the same.
    if (open_) open_(entry.DirectoryName, entry.FileName, entry.Index, entry.BytesPerPixel);
    RebuildMenu();
}
