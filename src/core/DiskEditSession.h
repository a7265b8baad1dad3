#pragma once
// The rules of editing one disk in the disk editor, apart from its controls: the lending fields of the
// disk being edited (written into DiskTable's edit buffer and stored with the disk), the return taken
// into the history at once, the checks before a confirmed close, and what closing does: a new disk
// that was not confirmed is deleted with everything attached, a kept one has its lend recorded.
//
// The editor holds one session per showing: begin() when it opens on the disk DiskTable is on,
// finish() when it closes. The model is borrowed.

#include <QDate>
#include <QStringList>
#include <QVariant>

class CatalogueModel;

class DiskEditSession
{
public:
    explicit DiskEditSession(CatalogueModel* model);

    /// Starts on the disk DiskTable is on, which must be in edit state. newDisk: "Новый" has just
    /// appended it, and it goes again unless the close keeps it.
    void begin(bool newDisk);
    bool isNewDisk() const { return m_newDisk; }

    /// The stock check box: back in stock records the return of an open lending in the history at once
    /// (false, with the disk left lent, when that fails); lent out takes today as the lend date.
    bool setInStock(bool inStock, const QDate& today, QString* error = nullptr);
    /// The lend date (invalid for none) and the borrower (invalid for none) of a lent disk.
    void setLendDate(const QVariant& date);
    void setBorrower(const QVariant& peopleKey);

    /// What the editor shows when the user confirms.
    struct Draft
    {
        qint64 number = 0;
        bool inStock = true;
        bool borrowerChosen = false;
        bool hasContent = false; ///< the current content item has text
        bool anyCategory = false;
    };
    /// The faults that keep the disk from being stored, in the order they are shown; none when fine.
    QStringList validate(const Draft& draft) const;

    struct Outcome
    {
        QString message; ///< a failure to tell the user ("" when all went well)
        QString error; ///< its details
        qint64 diskKey = 0; ///< the disk to select in the lists afterwards (0 when it is gone)
    };
    /// Ends the session. discard: the disk is new and was not confirmed, so it is deleted; otherwise a
    /// lend entered in this session is recorded in the history.
    Outcome finish(bool discard);

private:
    CatalogueModel* m_model;
    bool m_newDisk = false;
    bool m_returnRecorded = false;
    QVariant m_borrowerAtOpen;
    QVariant m_dateAtOpen;
};
