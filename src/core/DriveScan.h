#pragma once
// The drive scanner's rules: which optical drives the machine has and where their media are
// mounted, the names of a medium's root entries as content items, and writing them to the disk being
// edited. The disk editor only offers these in its scan button and menu.
//
// On Linux an optical drive is a block device of SCSI type ROM under /sys/block; its medium is
// readable where the mounts table says it is mounted. Both sources are paths so that tests can lay
// out a machine of their own.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class BaseDataModule;

namespace DriveScan {

/// Where the drive list comes from.
struct Sources
{
    QString sysBlock = QStringLiteral("/sys/block");
    QString mounts = QStringLiteral("/proc/self/mounts");
};

struct Drive
{
    QString device; ///< "/dev/sr0"
    QString mountPoint; ///< empty while no medium is mounted
    QString model; ///< vendor and model; may be empty

    /// What the scan reads and what its messages name: the mount point, or the device without one.
    QString root() const { return mountPoint.isEmpty() ? device : mountPoint; }
    /// The menu caption: root, one blank, the model.
    QString caption() const { return root() + QLatin1Char(' ') + model; }
};

/// The optical drives in device order (sr2 before sr10), each with its first mount point.
QList<Drive> opticalDrives(const Sources& sources = Sources());

/// A field of the mounts table with its octal escapes ("\040" for a blank) decoded.
QString decodeMountField(const QByteArray& field);

/// The drive model a Windows device instance path names, cleaned the way the catalogue's Windows
/// version showed it ("IDE\CdRomVENDOR_MODEL___1.00__\5&1a&0" gives "VENDOR MODEL 1.00 "). Kept so that
/// a catalogue and its settings carried over from there read the same.
QString driveModelName(const QString& devicePath);

/// The menu item a remembered index checks: the first drive when it is beyond the list.
int checkedIndex(int remembered, int driveCount);

/// Text longer than size UTF-16 units cut to at most that many without splitting a character.
QString cutToSize(const QString& text, int size);

enum class ListStatus {
    Ok,
    NotReady, ///< no medium, or the root cannot be read
    Lost ///< the medium went away while its root was read
};

struct Listing
{
    ListStatus status = ListStatus::NotReady;
    /// Only when Ok: every entry but "." and "..", hidden ones too, in name order, each cut to the
    /// name size; bytes of a name that are not UTF-8 read as replacement characters.
    QStringList names;
};

/// Reads the entries of root (not below it). afterEntry runs after each entry is read; the scan
/// notices a medium taken out meanwhile and then answers Lost with no names.
Listing listRoot(const QString& root, int nameSize, const std::function<void()>& afterEntry = {});

/// Appends one content item per name to the disk ConTable follows, in one transaction: on failure
/// none is added and ConTable is read again. A picture file left in dataFolder under a new item's key
/// (a catalogue made elsewhere may hand a key out again) is not that item's and goes.
bool addContentItems(BaseDataModule* data, const QString& dataFolder, const QStringList& names,
                     QString* error = nullptr);

/// Deletes every content item of the disk ConTable follows with its movie rows, in one transaction,
/// then the items' picture files. On failure every row stays and ConTable is read again.
bool clearContentItems(BaseDataModule* data, const QString& dataFolder, QString* error = nullptr);

} // namespace DriveScan
