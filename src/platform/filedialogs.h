#pragma once
// The program's file dialogs. Each is made for one question and destroyed
// with its answer, so no file model watches a folder between questions.
// A dialog never learns a file's type from its content: on Linux the close
// of any descriptor of a file ends every POSIX lock the process holds on it,
// and a SQLite database's locks are exactly such locks. Files that belong to
// an SQLite database (its -wal, -shm or -journal, and the file beside which
// these lie) are not shown at all.

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace FileDialogs {

// Makes dialog one of the program's: the toolkit's own dialog (a desktop's
// dialog in this process would read files to guess their type), icons and
// types from file names only, the database files hidden.
void makeSafe(QFileDialog& dialog);

// True for a file that a dialog of the program does not show.
bool hiddenFromDialogs(const QString& path);

// Asks for an existing file below folder (the dialog's object name is
// objectName); nothing when the user cancels.
std::optional<QString> existingFile(QWidget* parent, const QString& folder,
                                    const QString& objectName);

// Asks for an existing folder, starting in folder; nothing when cancelled.
std::optional<QString> existingFolder(QWidget* parent, const QString& folder,
                                      const QString& caption);

} // namespace FileDialogs
