#pragma once
// The recent-file list shown as numbered actions of one menu ("&1 folder/
// name", newest first). The list is read from its initialisation file when
// the object is made and written back when it goes away; a picked entry is
// opened through the owner's callback and leaves the list until its design
// is closed again.
#include "FileHistoryList.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;

class TFileHistory : public QObject {
    Q_OBJECT
public:
    // Directory, file name, index, bytes per pixel.
    using OpenCallback = std::function<void(const QString&, const QString&, int32_t, uint16_t)>;

    TFileHistory(const QString& iniPath, int maximum, QMenu* parentItem, OpenCallback open,
                 QObject* parent = nullptr);
    ~TFileHistory() override;

    void Add(const QString& directory, const QString& fileName, int32_t index,
             uint16_t bytesPerPixel);
    const std::vector<tagHistory>& Entries() const { return entries_; }
    int Maximum() const { return maximum_; }
    // The menu items of the list, in order.
    QList<QAction*> Items() const { return items_; }

    void RebuildMenu();
    void ClearMenu();

public slots:
    void MenuItemClick();

private:
    QString iniPath_;
    QPointer<QMenu> parentItem_;
    int maximum_ = 0;
    std::vector<tagHistory> entries_;
    OpenCallback open_;
    QList<QAction*> items_;
};

// The process-wide list of the main window.
extern TFileHistory* FileHistory;
