/*
 * Lets a text editor edit one column of a list page's current row. showRow fills the editor,
 * gaining the focus re-reads the row with compare, and leaving writes the text to the database and
 * the grid cell. marked_ ties the two ends together: leave stores nothing unless enter succeeded
 * before it.
 */
#include "lists/rowmemo.h"

#include "app/fbase.h"
#include "lists/listpage.h"
#include "platform/messages.h"

#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

std::string withoutTrailingBlanks(std::string text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    // When all characters are blanks the search finds nothing and the text is erased from 0,
    // giving an empty string.
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

} // namespace

TRowMemo::TRowMemo(TListPage& page, QPlainTextEdit& memo, std::string column, QWidget* onFailure)
    : QObject(&memo), page_(page), memo_(memo), column_(std::move(column)), onFailure_(onFailure) {
    page_.col(column_); // a column the list does not have is a programming error
    memo_.installEventFilter(this);
    page_.window().setExitHandler(&memo_, [this] { leave(); });
    // Typing stops at maxLength characters; a longer text already stored
    // is never shortened (it may only shrink).
    connect(memo_.document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                lastChange_ = {position, removed, added};
            });
    connect(&memo_, &QPlainTextEdit::textChanged, this, [this] { boundTyping(); });
}

void TRowMemo::boundTyping() {
    // Taken and reset, so that a textChanged signal without a new contents change sees nothing
    // added and returns.
    const Change change = std::exchange(lastChange_, Change{});
    const int length = memo_.toPlainText().size();
    if (showing_ || change.added <= 0 || length <= maxLength)
        return;
    const int before = length - change.added + change.removed;
    // If maxLength were 100, pasting 5 characters into 98 gives 103 and an excess of 3. In a
    // stored text of 120, replacing 2 characters by 5 also gives 3, which brings it back to 120
    // and not to 100.
    const int excess = length - std::max<int>(maxLength, before);
    if (excess <= 0)
        return;
    // What was added last goes, as far as it is beyond the bound.
    const int end = std::min(change.position + change.added, length);
    QTextCursor cursor(memo_.document());
    cursor.setPosition(std::max(end - excess, 0));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    memo_.setTextCursor(cursor);
}

QWidget* TRowMemo::failureFocus() const {
    return onFailure_ ? onFailure_ : static_cast<QWidget*>(page_.Rows);
}

void TRowMemo::showRow() {
    showing_ = true;
    if (page_.currentRow() != 0) {
        memo_.setEnabled(true);
        memo_.setPlainText(QString::fromStdString(page_.cell(column_)));
    } else {
        // The focus is moved while the editor is still enabled, because disabling a focused widget
        // would let Qt choose where it goes.
        if (memo_.hasFocus())
            failureFocus()->setFocus(Qt::OtherFocusReason);
        memo_.setPlainText(QString::fromStdString(loadStr(26)));
        memo_.setEnabled(false);
    }
    showing_ = false;
}

bool TRowMemo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &memo_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back from a popup or from another window is no new entry, so the row is not read
        // again.
        if (!marked_ && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            page_.window().guarded([this] { enter(); });
    }
    return false;
}

void TRowMemo::enter() {
    if (marked_ || page_.currentRow() == 0)
        return;
    // Set before the read, so that a focus event arriving meanwhile does not start a second one.
    marked_ = true;
    try {
        page_.Rows->readRow(true);
    } catch (...) {
        // Reset before the focus moves on, so that leave finds no edit to store.
        marked_ = false;
        failureFocus()->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void TRowMemo::leave() {
    if (!marked_)
        return;
    marked_ = false;
    if (page_.currentRow() == 0)
        return;
    const id_t id = page_.rowId();
    if (id.empty()) {
        memo_.clear();
        return;
    }
    const std::string text = withoutTrailingBlanks(memo_.toPlainText().toStdString());
    TFbase1& window = page_.window();
    if (!UpdateStatement)
        throw PROG_EXCEPTION("TRowMemo: no update statement for " + column_);
    // The cell and the changed flag follow the statement, so a failed update leaves both as they
    // were.
    window.rollbackRule([&] {
        // The text in database form: the column's conversion of a cell holding it.
        const std::string data = page_.Rows->cell2data(page_.col(column_), text);
        page_.query.execSQL(UpdateStatement(id, data));
        page_.setCell(column_, text);
        window.setChanged(true);
    });
    if (OnStored)
        OnStored();
}
