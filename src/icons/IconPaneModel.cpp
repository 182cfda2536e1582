#include "icons/IconPaneModel.h"

#include <QDir>
#include <QFileInfo>

void IconPaneModel::SetPackage(const QString& packagePath)
{
    mPackage = packagePath;
}

bool IconPaneModel::HasPackage() const
{
    return !mPackage.isEmpty() && QFileInfo(mPackage).isDir();
}

QString IconPaneModel::IconsFolder() const
{
    return HasPackage() ? QDir(mPackage).filePath(QStringLiteral("Icons")) : QString();
}

void IconPaneModel::Refresh()
{
    mFiles.clear();
    if (HasPackage()) {
        const QString folder = IconsFolder();
        if (QFileInfo(folder).isDir()) {
            for (const QString& name : IconFolder::ListedNames(folder))
                mFiles << QDir(folder).filePath(name);
        } else {
            QDir().mkpath(folder);
        }
    }
    SelectFile(mFiles.isEmpty() ? -1 : 0);
}

void IconPaneModel::SelectFile(int index)
{
    selectFile(index, false);
}

void IconPaneModel::selectFile(int index, bool atOnce)
{
    mProblem.clear();
    mLoading.clear();
    if (index < 0 || index >= mFiles.size()) {
        mSelectedFile = -1;
        emptyRows();
        mSelectedRow = -1;
        return;
    }
    mSelectedFile = index;
    emptyRows();
    if (!QFileInfo::exists(mFiles.at(index)))
        return;
    if (mSelectedRow < 0)
        mSelectedRow = IconSizes::kCount - 1;
    if (mLoader && !atOnce) {
        mLoading = mFiles.at(index);
        mLoader(mLoading);
        return;
    }
    mRows = IconSizes::LoadRows(mFiles.at(index), &mProblem);
}

void IconPaneModel::AdoptLoaded(const QString& path, const IconSizes::Rows& rows, const QString& problem)
{
    if (mLoading.isEmpty() || mLoading != path || mSelectedFile < 0 || mFiles.at(mSelectedFile) != path)
        return;
    mLoading.clear();
    mRows = rows;
    mProblem = problem;
}

void IconPaneModel::SelectRow(int row)
{
    mSelectedRow = row >= 0 && row < IconSizes::kCount ? row : -1;
}

QImage IconPaneModel::SelectedPicture() const
{
    return mSelectedRow < 0 ? QImage() : mRows[static_cast<std::size_t>(mSelectedRow)];
}

Status IconPaneModel::AddFile()
{
    if (!HasPackage())
        return {};
    // A file that could not be read whole is left as it is.
    if (mProblem.isEmpty())
        if (const Status saved = Save(); !saved)
            return saved;
    const Result<QString> created = IconFolder::CreateFile(IconsFolder());
    if (!created)
        return Status::failure(created.error());
    emptyRows();
    mFiles << *created;
    // The new file is ours and small; the command that made it goes on with its rows.
    selectFile(static_cast<int>(mFiles.size() - 1), true);
    return {};
}

Status IconPaneModel::RemoveSelectedFile()
{
    if (mSelectedFile < 0)
        return {};
    const Status trashed = IconFolder::MoveToTrash(mFiles.at(mSelectedFile));
    if (!trashed)
        return trashed;
    mFiles.removeAt(mSelectedFile);
    SelectFile(-1);
    return {};
}

IconFolder::Renamed IconPaneModel::RenameFile(int index, const QString& typed)
{
    if (index < 0 || index >= mFiles.size())
        return {IconFolder::Renamed::Unchanged, {}, {}};
    IconFolder::Renamed r = IconFolder::Rename(mFiles.at(index), typed);
    if (r.outcome == IconFolder::Renamed::Done)
        mFiles[index] = r.path;
    return r;
}

QImage IconPaneModel::Cut(Status& status)
{
    QImage cut;
    if (mSelectedRow >= 0)
        std::swap(cut, mRows[static_cast<std::size_t>(mSelectedRow)]);
    status = saveEdit(!cut.isNull());
    return cut;
}

Status IconPaneModel::Delete()
{
    bool changed = false;
    if (mSelectedRow >= 0) {
        QImage& picture = mRows[static_cast<std::size_t>(mSelectedRow)];
        changed = !picture.isNull();
        picture = QImage();
    }
    return saveEdit(changed);
}

Status IconPaneModel::Paste(const QImage& picture)
{
    if (mSelectedFile < 0) {
        if (const Status added = AddFile(); !added)
            return added;
        if (mSelectedFile < 0)
            return {}; // no package: nothing is made or stored
    }
    return saveEdit(placePicture(picture));
}

IconPaneModel::DropResult IconPaneModel::Drop(const QList<DroppedItem>& items)
{
    DropResult result;
    bool placed = false;
    for (const DroppedItem& item : items) {
        if (!item.filePath.isEmpty() && IconFolder::IsIconFileName(QFileInfo(item.filePath).fileName())) {
            if (HasPackage()) {
                const Result<QString> copy = IconFolder::CopyIn(item.filePath, IconsFolder());
                if (!copy)
                    result.status = Status::failure(copy.error());
            }
            result.iconFileCopied = true;
            // Pictures placed by earlier items of this drop are kept.
            if (placed) {
                if (const Status saved = saveEdit(true); !saved && result.status)
                    result.status = saved;
            }
            return result;
        }
        const QImage& picture = item.picture;
        if (picture.isNull()) {
            if (placed)
                result.status = saveEdit(true);
            return result;
        }
        if (mSelectedFile < 0) {
            if (const Status added = AddFile(); !added) {
                result.status = added;
                return result;
            }
            if (mSelectedFile < 0)
                return result; // no package: nothing is made or stored
            mSelectedRow = IconSizes::kCount - 1;
        }
        placed = placePicture(picture) || placed;
    }
    result.status = saveEdit(placed);
    return result;
}

Status IconPaneModel::Save()
{
    if (mSelectedFile < 0)
        return {};
    if (mSaver)
        return mSaver(mFiles.at(mSelectedFile), mRows);
    return IconSizes::SaveRows(mFiles.at(mSelectedFile), mRows);
}

Status IconPaneModel::saveEdit(bool changed)
{
    // Changing a size of a file that could not be read whole is the user's choice to rewrite it
    // from what could be read.
    if (changed)
        mProblem.clear();
    if (!mProblem.isEmpty())
        return {};
    return Save();
}

void IconPaneModel::AdoptSaved(const QString& path, const IconSizes::Rows& rows)
{
    if (mSelectedFile >= 0 && mFiles.at(mSelectedFile) == path)
        mRows = rows;
}

void IconPaneModel::emptyRows()
{
    mRows = IconSizes::Rows();
}

int IconPaneModel::RowTaking(bool drop) const
{
    // Without a selected file a new one is made: a drop goes to its last row, a paste to the
    // selected row (the last one when none is).
    if (mSelectedFile < 0)
        return drop || mSelectedRow < 0 ? IconSizes::kCount - 1 : mSelectedRow;
    return mSelectedRow;
}

bool IconPaneModel::placePicture(const QImage& picture)
{
    if (picture.isNull() || mSelectedRow < 0)
        return false;
    // A picture fitted to this row already (read off the window's thread) comes out of this as it is.
    mRows[static_cast<std::size_t>(mSelectedRow)] = IconSizes::FittedToRow(picture, mSelectedRow);
    return true;
}
