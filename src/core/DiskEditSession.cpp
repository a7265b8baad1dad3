/*
 * Carries one disk edit from begin() to finish() over DiskTable's current row. begin() records the
 * borrower and lend date of a lent disk. setInStock, setLendDate and setBorrower write into the
 * edit buffer, and a return is written to history at once. finish() compares the final state with
 * that record, or with m_returnRecorded, to decide whether to record a lend. For an unconfirmed
 * new disk it deletes the disk instead. begin() must come first and finish() last, because both
 * read the same snapshot and flags.
 */
#include "DiskEditSession.h"

#include "BaseDataModule.h"
#include "CatalogueModel.h"
#include "Dataset.h"
#include "PictureFiles.h"

namespace {
// The valid disk numbers that validate accepts run from 1 up to this value.
constexpr qint64 MaxDiskNumber = 999999;
}

DiskEditSession::DiskEditSession(CatalogueModel* model)
    : m_model(model)
{
}

void DiskEditSession::begin(bool newDisk)
{
    Dataset* disk = m_model->data()->diskTable();
    m_newDisk = newDisk;
    // Cleared on every begin, so a return recorded while editing one disk never forces a lend
    // record for the next.
    m_returnRecorded = false;
    if (newDisk && !disk->isEmpty()) {
        // A row just created holds the engine's "no" in "Home"; a disk lent to nobody on no date is a
        // disk in stock.
        if (!disk->value(QStringLiteral("Home")).toBool() && !disk->value(QStringLiteral("Who")).isValid()
            && !disk->value(QStringLiteral("DateOut")).isValid())
            disk->setValue(QStringLiteral("Home"), true);
        // A new disk owns no picture yet; a file under its key is left over from a record gone before.
        PictureFiles::removePicture(
            PictureFiles::diskPicturePath(m_model->dataFolder(), disk->value(QStringLiteral("Key")).toLongLong()));
    }
    // Only a lent disk keeps a snapshot. Example: a disk in stock at open that is then lent out
    // has invalid snapshots, so at finish its new DateOut differs and the lend is recorded.
    const bool lent = !disk->isEmpty() && !disk->value(QStringLiteral("Home")).toBool();
    m_borrowerAtOpen = lent ? disk->value(QStringLiteral("Who")) : QVariant();
    m_dateAtOpen = lent ? disk->value(QStringLiteral("DateOut")) : QVariant();
}

bool DiskEditSession::setInStock(bool inStock, const QDate& today, QString* error)
{
    Dataset* disk = m_model->data()->diskTable();
    if (inStock) {
        const QVariant dateOut = disk->value(QStringLiteral("DateOut"));
        const QVariant who = disk->value(QStringLiteral("Who"));
        // A return reaches the history only when both the date and the borrower are set. Otherwise
        // the disk simply goes back in stock.
        if (dateOut.isValid() && who.isValid()) {
            // On failure this returns before Home is touched, so the disk stays lent.
            if (!m_model->data()->recordReturn(disk->value(QStringLiteral("Key")).toLongLong(), who, dateOut, today,
                                               error))
                return false;
            m_returnRecorded = true;
        }
        disk->setValue(QStringLiteral("Home"), true);
        disk->setValue(QStringLiteral("DateOut"), QVariant());
        disk->setValue(QStringLiteral("Who"), QVariant());
    } else {
        // Who is left as it was. The borrower is chosen separately, and validate requires one for
        // a lent disk.
        disk->setValue(QStringLiteral("Home"), false);
        disk->setValue(QStringLiteral("DateOut"), today);
    }
    return true;
}

void DiskEditSession::setLendDate(const QVariant& date)
{
    m_model->data()->diskTable()->setValue(QStringLiteral("DateOut"), date);
}

void DiskEditSession::setBorrower(const QVariant& peopleKey)
{
    m_model->data()->diskTable()->setValue(QStringLiteral("Who"), peopleKey);
}

QStringList DiskEditSession::validate(const Draft& draft) const
{
    QStringList faults;
    Dataset* disk = m_model->data()->diskTable();
    // The else-if skips the taken check for an out-of-range number, so number 0 yields a single
    // fault. Passing the disk's own key keeps the disk from clashing with itself.
    if (draft.number < 1 || draft.number > MaxDiskNumber)
        faults << QStringLiteral("Неверный номер диска.");
    else if (m_model->isNumberTaken(draft.number, disk->isEmpty() ? QVariant() : disk->value(QStringLiteral("Key"))))
        faults << QStringLiteral("Диск с таким номером уже есть в базе.");
    if (!draft.inStock && !draft.borrowerChosen)
        faults << QStringLiteral("Выберите кому отдан диск.");
    if (!draft.hasContent)
        faults << QStringLiteral("У диска должно быть содержимое.");
    if (!draft.anyCategory)
        faults << QStringLiteral("Диск должен принадлежать по крайней мере одной категории.");
    return faults;
}

DiskEditSession::Outcome DiskEditSession::finish(bool discard)
{
    BaseDataModule* data = m_model->data();
    Dataset* disk = data->diskTable();
    Outcome outcome;
    // Pending edits in both tables are dropped before the new disk's stored rows are deleted.
    if (discard) {
        data->conTable()->cancel();
        disk->cancel();
        // Rows, lending history and picture files of the new disk go together or not at all.
        if (!disk->isEmpty() && !data->deleteCurrentDisk(m_model->dataFolder(), &outcome.error))
            outcome.message = QStringLiteral("Не удалось удалить новый диск.");
        if (disk->isEmpty())
            disk->reopen();
    } else if (!disk->isEmpty() && !disk->value(QStringLiteral("Home")).toBool()) {
        const QVariant who = disk->value(QStringLiteral("Who"));
        const QVariant dateOut = disk->value(QStringLiteral("DateOut"));
        // A return recorded in this session closed the open lending: the lend is a new one.
        if (m_returnRecorded || who != m_borrowerAtOpen || dateOut != m_dateAtOpen) {
            // A failure here does not stop finish. The message is set, and the disk key is still
            // returned.
            if (!data->recordLend(disk->value(QStringLiteral("Key")).toLongLong(), who, dateOut.toDate(),
                                  &outcome.error))
                outcome.message = QStringLiteral("Не удалось записать выдачу диска в историю.");
        }
    }
    // This runs on both branches, so ConTable is never left following DiskTable after a session.
    if (data->conTable()->master() == disk)
        data->setConTableMaster(data->diskQuery());
    // The key is 0 when the delete left DiskTable with no row.
    outcome.diskKey = disk->isEmpty() ? 0 : disk->value(QStringLiteral("Key")).toLongLong();
    return outcome;
}
