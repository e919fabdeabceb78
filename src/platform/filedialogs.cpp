#include "platform/filedialogs.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QSortFilterProxyModel>

#include <array>
#include <memory>

namespace {

constexpr std::array<const char*, 3> companions{"-wal", "-shm", "-journal"};

// Icons by kind and types by name: nothing is opened to look inside. The
// model asks from its own thread; the mime database may be asked from any.
class NameOnlyIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir())
            return QAbstractFileIconProvider::type(info);
        return QMimeDatabase()
            .mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension)
            .comment();
    }
};

NameOnlyIcons& nameOnlyIcons() {
    static NameOnlyIcons icons; // outlives every dialog's model
    return icons;
}

// Leaves out what hiddenFromDialogs names; the model's own order stays.
class WithoutDatabases : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        return !FileDialogs::hiddenFromDialogs(files->filePath(files->index(row, 0, parent)));
    }
    void sort(int column, Qt::SortOrder order) override { sourceModel()->sort(column, order); }
};

// Enter on the completion list closes the list before the name goes to the
// dialog: the list is a window of its own, and one left showing over the
// window (or under the dialog's "not found" message) keeps taking the keys.
class CompletionEnter : public QObject {
public:
    CompletionEnter(QLineEdit& edit, QObject* parent) : QObject(parent), edit_(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* popup = qobject_cast<QWidget*>(watched);
        if (!popup || event->type() != QEvent::KeyPress || !popup->isVisible())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        popup->hide();
        QCoreApplication::sendEvent(&edit_, event);
        return true;
    }

private:
    QLineEdit& edit_;
};

void closeCompletionOnEnter(QFileDialog& dialog) {
    for (auto* edit : dialog.findChildren<QLineEdit*>())
        if (QCompleter* completer = edit->completer(); completer && completer->popup())
            completer->popup()->installEventFilter(new CompletionEnter(*edit, &dialog));
    // And whatever ends the question ends the list.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] {
        for (auto* completer : dialog.findChildren<QCompleter*>())
            if (completer->popup())
                completer->popup()->hide();
    });
}

} // namespace

namespace FileDialogs {

bool hiddenFromDialogs(const QString& path) {
    for (const char* companion : companions) {
        // stat only: the file is never opened.
        if (path.endsWith(QLatin1String(companion)) ||
            QFileInfo::exists(path + QLatin1String(companion)))
            return true;
    }
    return false;
}

void makeSafe(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&nameOnlyIcons());
    dialog.setProxyModel(new WithoutDatabases(&dialog));
    closeCompletionOnEnter(dialog);
}

std::optional<QString> existingFile(QWidget* parent, const QString& folder,
                                    const QString& objectName) {
    QFileDialog dialog(parent);
    dialog.setObjectName(objectName);
    makeSafe(dialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> existingFolder(QWidget* parent, const QString& folder,
                                      const QString& caption) {
    QFileDialog dialog(parent, caption, folder + QLatin1Char('/'));
    makeSafe(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace FileDialogs
