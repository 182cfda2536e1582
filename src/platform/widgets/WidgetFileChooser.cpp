#include "platform/widgets/WidgetFileChooser.h"

#include "support/FileTypes.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Applications are bundles, and a bundle is a folder here: the dialog must let the user choose a
// folder, which a file dialog will not.
bool isBundleType(const FileType& type)
{
    return type.MacType == QLatin1String("appl");
}

// The chosen folder when it is of the type, else the bundle that holds it (the user went into the
// bundle before choosing), else empty.
QString enclosingItemOfType(const QString& path, const FileType& type)
{
    QDir dir(path);
    for (;;) {
        if (type.Accepts(dir.absolutePath()))
            return dir.absolutePath();
        if (!dir.cdUp())
            return {};
    }
}

} // namespace

QString WidgetFileChooser::ChooseItemToOpen(const FileType& type)
{
    QWidget* parent = QApplication::activeWindow();
    if (!isBundleType(type))
        return QFileDialog::getOpenFileName(parent, QString(), QString(), type.DialogFilter());

    QString start;
    for (;;) {
        const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Open"), start);
        if (chosen.isEmpty())
            return {};
        const QString item = enclosingItemOfType(chosen, type);
        if (!item.isEmpty())
            return item;
        QMessageBox::information(
            parent, QStringLiteral("Open"),
            QStringLiteral("\u201C%1\u201D is not an application. Choose a folder whose name "
                           "ends in %2.")
                .arg(QFileInfo(chosen).fileName(), type.ExtensionList().join(QStringLiteral(", "))));
        start = chosen;
    }
}

QStringList WidgetFileChooser::ChooseItemsToOpen(const QString& prompt)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), prompt);
}

QString WidgetFileChooser::ChooseFolder(const QString& prompt)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), prompt);
}

QString WidgetFileChooser::ChooseFolderAt(const QString& prompt, const QString& startFolder,
                                          const QString& actionCaption)
{
    QFileDialog dialog(QApplication::activeWindow(), prompt, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!actionCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, actionCaption);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
