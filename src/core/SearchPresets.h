#pragma once
// Search presets: the settings of the search window kept under a name, one INI file each in the
// "Presets" folder of the data folder, in the layout and code page of the Windows version, so that
// presets travel both ways. A preset name becomes a file path only here, after the checks that keep
// it inside that folder.
//
// What a file holds, by section and key: Form/Height (350 with the extra criteria shown, else 200),
// Where/ItemIndex, Opt/ItemIndex, Button/Caption (the "more" button's caption, which is the shown
// state), Home/Height (85 while "Нет" is chosen, else 40), Home/ItemIndex, Who/ItemIndex (position in
// the borrower list, 0 "Не учитывать"), Categories/Cat0, Cat1, ... (1 checked, 0 not, by position).
// The borrower and the categories are kept by position, not by name; the pattern and the media type
// are not kept.

#include "AdvancedSearch.h"
#include "DataFileName.h"

#include <QString>
#include <QStringList>
#include <QVector>

/// The settings a preset keeps, as positions in the search window's lists.
struct SearchPreset
{
    int where = 0;
    int match = 0;
    QString moreCaption = AdvancedSearch::DefaultCaption;
    int stock = 0;
    int borrower = 0;
    QVector<bool> categories;

    bool operator==(const SearchPreset& other) const
    {
        return where == other.where && match == other.match && moreCaption == other.moreCaption && stock == other.stock
            && borrower == other.borrower && categories == other.categories;
    }
};

class SearchPresets
{
public:
    /// The preset folder of a data folder, ending with "/".
    static QString folder(const QString& dataFolder);
    /// The presets of the folder: files ending exactly in ".ini", by name.
    static QStringList names(const QString& dataFolder);

    static constexpr int MaxNewNameLength = DataFileName::maxNewLength(int(sizeof("Presets") - 1), 4);
    /// The name keeps to its folder (see DataFileName::isValid).
    static bool isValidName(const QString& name, QString* error = nullptr);
    /// A preset may be saved under the name: it keeps to its folder, survives a backup, and has no "&",
    /// which a menu takes for a keyboard marker, so that the preset could never be chosen again.
    static bool isValidNewName(const QString& name, QString* error = nullptr);
    /// The file of a preset, or "" (and error set) for a name that fails isValidName().
    static QString path(const QString& dataFolder, const QString& name, QString* error = nullptr);

    /// The sizes of the lists a preset is applied to.
    struct Lists
    {
        int borrowerItems = 1; ///< "Не учитывать" and the borrowers
        int categories = 0;
    };
    struct Loaded
    {
        SearchPreset preset;
        /// What was passed over and why, one line each; its value took the default.
        QStringList skipped;
    };
    /// Reads a preset file; a missing file, key or section gives the defaults (the caption's default
    /// keeps the extra criteria out). A value that is no number or no position of its list, and a line
    /// that is no INI, is skipped and named in Loaded::skipped. Fails only when the file cannot be read.
    static bool load(const QString& path, const Lists& lists, Loaded* loaded, QString* error = nullptr);
    /// Writes a preset file. An existing file is read first and keeps the keys this does not write.
    static bool save(const QString& path, const SearchPreset& preset, QString* error = nullptr);

    /// The largest file taken for a preset; a preset is a few hundred bytes.
    static constexpr qint64 MaxFileBytes = 1 << 20;
};
