#pragma once
// Plain-folder copies of the catalogue, and the staging folder through which every restore goes.
//
// A copy folder holds KVRBase.kvd, Images/ (with Content/), Presets/ and, when chosen, Templates/.
// Saving one copies everything into a hidden staging folder inside the target first and moves the
// files into place only when all of them were copied; a failure leaves the target as it was, so a
// half-written copy never looks like a good one.
//
// Loading a copy, like unpacking an archive, builds what the data folder is to hold in a staging
// folder inside the data folder (one file system, so the swap is a set of renames). The caller checks
// it with verifyStagedCatalogue() and only then closes the catalogue and calls swapIn(); until then
// the current catalogue and its files are not touched.
//
// Ownership: the caller owns every folder and removes a staging folder it no longer needs with
// deleteFolderTree(). No window, no exceptions: calls return false and say why in *error (English,
// for the details of a message).

#include "BackupArchive.h"

#include <QString>

namespace CatalogueCopy {

/// What a load does with comment templates.
enum class TemplatesChoice {
    Skip, ///< the current templates stay as they are; none are loaded
    KeepAndLoad, ///< the copy's *.rtf are added, replacing current ones of the same name
    Replace, ///< the current *.rtf are dropped and the copy's loaded
};

/// (bytes copied, bytes to copy) after every block; return false to stop.
using Progress = BackupArchive::Progress;

/// Creates a new, empty, hidden folder with a unique name inside parentFolder (created if missing).
/// Returns its path, or an empty string.
QString createStagingFolder(const QString& parentFolder, QString* error = nullptr);

/// Copies the catalogue of dataFolder into targetFolder: KVRBase.kvd, the whole Images tree, Presets,
/// and Templates when withTemplates. A folder the data folder lacks arrives empty; Images/Content is
/// always there. Files of the same name in the target are replaced, other files there are kept. The
/// target may not be the data folder or lie inside it. The catalogue may be open: its file is copied
/// through the engine, so that the copy holds every commit, also those still in the write-ahead log,
/// and is a single file.
bool saveCopy(const QString& dataFolder, const QString& targetFolder, bool withTemplates, const Progress& progress = {},
              QString* error = nullptr);

/// Builds in stagingFolder what dataFolder holds after loading the copy in sourceFolder: the copy's
/// KVRBase.kvd and Images tree; the current Images tree without its *.jpg and Content/*.jpg pictures;
/// the current Presets without their *.ini and the copy's *.ini; the current Templates, without their
/// *.rtf for Replace, and the copy's *.rtf unless Skip. The copy must hold KVRBase.kvd and Images/.
/// Reads sourceFolder and dataFolder only.
bool stageCopy(const QString& sourceFolder, const QString& dataFolder, TemplatesChoice templates,
               const QString& stagingFolder, const Progress& progress = {}, QString* error = nullptr);

/// Creates the folders the program expects in a restored data folder (Presets, Images/Content,
/// Templates) inside stagingFolder.
bool completeStaging(const QString& stagingFolder, QString* error = nullptr);

/// Whether stagingFolder/KVRBase.kvd opens as a catalogue the way the program opens one (every
/// table and column, the program's indexes, every dataset). Adds the indexes if they are missing.
bool verifyStagedCatalogue(const QString& stagingFolder, QString* error = nullptr);

/// Swaps the staged catalogue into dataFolder (BackupArchive::restoreFromStaging) and then removes a
/// journal the previous catalogue file left, which the engine would otherwise apply to the new one.
/// The catalogue must be closed. On failure dataFolder is as it was, unless the swap could not be
/// undone either: then *previousFilesStaged is set, stagingFolder holds files of the previous catalogue
/// (*error says where) and must be kept.
bool swapIn(const QString& stagingFolder, const QString& dataFolder, QString* error = nullptr,
            bool* previousFilesStaged = nullptr);

/// DeleteFolderTree: deletes every file below folder, the emptied folders and folder itself; what
/// cannot be deleted is skipped. Symbolic links are removed, never followed. Always true.
bool deleteFolderTree(const QString& folder);

} // namespace CatalogueCopy
