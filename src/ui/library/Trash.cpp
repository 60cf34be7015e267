#include "Trash.h"

#include "DesktopTrash.h"
#include "Prompter.h"

#include <QFileInfo>

TDeleteOutcome TrashOrDeleteForGood(const QString& path) {
    const TTrashResult trashed = MoveToTrash(path);
    if (trashed == TTrashResult::Moved) return TDeleteOutcome::Gone;
    if (trashed == TTrashResult::Failed) return TDeleteOutcome::Failed;
    const QString question =
        QStringLiteral("There is no desktop trash for \"%1\": once deleted it cannot be put "
                       "back.\nDelete it for good?")
            .arg(QFileInfo(path).fileName());
    if (MessageDlg(question, mtWarning, mbYes | mbNo) != mrYes) return TDeleteOutcome::Kept;
    return DeleteForGood(path) ? TDeleteOutcome::Gone : TDeleteOutcome::Failed;
}
