#pragma once

#include "icons/IconFolder.h"
#include "icons/IconSizes.h"
#include "support/Result.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the Icons pane edits, without its widgets: the icon files of the project's "Icons"
// folder, the selected file's ten size rows and the selected size, and the commands on them.
// Every change of a row's picture saves the selected file at once. Failures come back as a
// message for the user; the rows keep the edit and the old file stays as it was.
class IconPaneModel final
{
public:
    // One dragged item: an icon file, by its path, or a picture (read from a dropped file, whose
    // path it may keep, or from picture data) already decoded; a null one is what could not be read.
    struct DroppedItem
    {
        QString filePath;
        QImage picture;
    };
    struct DropResult
    {
        Status status;
        bool iconFileCopied = false; // the list is to be rebuilt
    };

    // The project package, or empty while the project has none.
    void SetPackage(const QString& packagePath);
    bool HasPackage() const;
    QString IconsFolder() const;

    // Rebuilds the list from the folder (creating the folder when the package has none) and
    // selects the first file, or none.
    void Refresh();
    const QStringList& Files() const { return mFiles; }
    int SelectedFile() const { return mSelectedFile; }
    // Loads the file at index into the rows; −1 (or a file that is gone) empties them.
    void SelectFile(int index);
    // What is wrong with the selected file as it was read (damaged, no icon file, pictures that
    // could not be decoded); empty for a sound one. Such a file is written only by a command that
    // changes one of its sizes, never on the way to something else ("+").
    const QString& SelectedFileProblem() const { return mProblem; }

    const IconSizes::Rows& Rows() const { return mRows; }
    int SelectedRow() const { return mSelectedRow; }
    void SelectRow(int row);
    // The selected row's picture; null for a missing size or no selection.
    QImage SelectedPicture() const;

    // "+": saves the selected file, then creates, lists and selects a new one. Nothing happens
    // without a package or when that save fails.
    Status AddFile();
    // "-": the selected file goes to the Trash; its row goes only when it did.
    Status RemoveSelectedFile();
    // Renames the file at index to the typed name; on anything but Done the list is unchanged.
    IconFolder::Renamed RenameFile(int index, const QString& typed);

    // Cut gives the picture it removed (null when none).
    QImage Cut(Status& status);
    Status Delete();
    // A null picture places nothing; without a selected file a new one is made first. A picture is
    // fitted to the row it goes to, which costs nothing when it has that row's size and resolution.
    Status Paste(const QImage& picture);
    DropResult Drop(const QList<DroppedItem>& items);
    // The row a picture pasted (drop false) or dropped now would go to; −1 for none. A window fits
    // the picture to it where it reads it, off the window's thread.
    int RowTaking(bool drop) const;

    // Writes the selected file with missing sizes filled in and puts what was written back on the rows.
    Status Save();

    // How Save writes: IconSizes::SaveRows unless replaced. A window hands the write to a worker
    // thread this way and brings the written rows back through AdoptSaved.
    using Saver = std::function<Status(const QString& path, IconSizes::Rows& rows)>;
    void SetSaver(Saver saver) { mSaver = std::move(saver); }
    // Takes rows written to path when that file is still the selected one.
    void AdoptSaved(const QString& path, const IconSizes::Rows& rows);

    // How SelectFile reads a file's rows: at once (IconSizes::LoadRows) unless replaced. A window
    // hands the read to a worker thread this way (the file comes from outside: its decoding must
    // not hold up the window) and brings the rows back through AdoptLoaded; until then the rows
    // are empty and Loading() says so.
    using Loader = std::function<void(const QString& path)>;
    void SetLoader(Loader loader) { mLoader = std::move(loader); }
    bool Loading() const { return !mLoading.isEmpty(); }
    // Takes the rows read from path, and what is wrong with it, when that file is still the one
    // being read for the selection.
    void AdoptLoaded(const QString& path, const IconSizes::Rows& rows, const QString& problem);

private:
    void selectFile(int index, bool atOnce);
    void emptyRows();
    bool placePicture(const QImage& picture);
    // The save after an edit command; changed says whether it changed a size.
    Status saveEdit(bool changed);

    QString mPackage;
    QStringList mFiles;
    int mSelectedFile = -1;
    IconSizes::Rows mRows;
    int mSelectedRow = IconSizes::kCount - 1;
    QString mProblem;
    Saver mSaver;
    Loader mLoader;
    QString mLoading; // the file being read for the selection
};
