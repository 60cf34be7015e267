/*
 * Tries the trash first; only when that neither moved the file nor failed does it ask, showing the
 * path, and any answer but Yes keeps the file.
 */
#include "Trash.h"

#include "DesktopTrash.h"
#include "Prompter.h"
#include "StringTable.h"

TDeleteOutcome TrashOrDeleteForGood(const QString& path) {
    const TTrashResult trashed = MoveToTrash(path);
    if (trashed == TTrashResult::Moved) return TDeleteOutcome::Gone;
    if (trashed == TTrashResult::Failed) return TDeleteOutcome::Failed;
    const QString question = MessageTable().GetString(105) + QLatin1Char('\n') + path;
    if (MessageDlg(question, mtWarning, mbYes | mbNo) != mrYes) return TDeleteOutcome::Kept;
    return DeleteForGood(path) ? TDeleteOutcome::Gone : TDeleteOutcome::Failed;
}
