#pragma once
// A text field bound to a column of a list page's current row: the persons'
// memo, the appointments' info text, the schedules' note. Entering it marks
// it and re-reads the row with compare, so that the text is written only
// over what the user saw (a failure unmarks it, moves the focus away and is
// shown); leaving it, or the window's exit path, writes the text without
// trailing blanks into the row under the rollback rule, updates the cell and
// sets the window's changed flag.
//
//   Memo = new TRowMemo(*Persons, *MemoEdit, "MEMOTEXT", Postcode);
//   Memo->UpdateStatement = [this](const std::string& id, const std::string& text) {
//       return PersonList::memoStatement(Persons->dialect(), id, text);
//   };
//   // in the page's afterRefresh / afterRead / selectCell: Memo->showRow();

#include "controls/datarowscore.h"

#include <QObject>

#include <functional>
#include <string>

class QPlainTextEdit;
class QWidget;
class TListPage;

class TRowMemo : public QObject {
    Q_OBJECT
public:
    using id_t = DataRowsCore::id_t;

    // The longest text typing makes (a longer stored text stays as it is).
    static constexpr int maxLength = 255;

    // onFailure: where the focus goes when entering fails or the list is
    // empty (the page's grid when null).
    TRowMemo(TListPage& page, QPlainTextEdit& memo, std::string column,
             QWidget* onFailure = nullptr);

    // The statement that writes text (trailing blanks removed, database
    // form) into the row id; required before the first write.
    std::function<std::string(const id_t& id, const std::string& text)> UpdateStatement;
    // After a text was written (the appointments' info marks the plan).
    std::function<void()> OnStored;

    // Shows the current row's text, enabled; without a data row the memo
    // shows message 26, disabled, and gives up the focus.
    void showRow();
    // The user enters the memo: mark it and re-read the row with compare.
    void enter();
    // The memo is left: write a marked memo's text into the current row.
    void leave();
    bool marked() const { return marked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* failureFocus() const;
    // Takes back what the last change added beyond the bound.
    void boundTyping();

    struct Change {
        int position = 0;
        int removed = 0;
        int added = 0;
    };

    TListPage& page_;
    QPlainTextEdit& memo_;
    std::string column_;
    QWidget* onFailure_;
    bool marked_ = false;
    bool showing_ = false;
    Change lastChange_;
};
