#pragma once
// TFrange1 ("Set range"): the modal dialog in which the user picks a span
// (begin and end date with times of day), items of a check list and two small
// numbers. By default the list holds the current schedule's employees. The
// print and find dialogs derive from it and change captions and the list.

#include "app/fbase.h"

#include <string>
#include <vector>

class QDateEdit;
class QTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QGridLayout;
class TFixedCheckBox;

class TFrange1 : public TFbase1 {
    Q_OBJECT
public:
    explicit TFrange1(QWidget* owner = nullptr);
    ~TFrange1() override;

    // Before the call the caller sets the pickers to the span it proposes and
    // SelectBox to the list's initial check state. from and until give the
    // span the times are kept within; afterwards they hold the chosen span
    // (unchanged unless OK). On OK out holds the ids of the checked items; the
    // two numbers are read from CountEdit and TotalEdit.
    int view(TDateTime& from, TDateTime& until, std::vector<std::string>& out, int total,
             int count);

    // Sets the pickers to a span (dates and times of day), without the change handlers.
    void setSpan(TDateTime from, TDateTime until);
    // The numbers of the two edits (1 when they hold nothing usable).
    int countValue() const;
    int totalValue() const;

    void Refresh() override;

    // Handlers.
    void FormActivate() override;
    void SelectBoxClick();
    void DatePicker1Change();
    void DatePicker2Change();
    void DatePicker1CloseUp();
    void DatePicker2CloseUp();
    void DatePickerDropDown(QDateEdit* picker);
    // True when the key was consumed.
    bool DatePickerKeyDown(QDateEdit* picker, QKeyEvent* event);
    void TimePickerChange(QTimeEdit* picker);
    void CountEditExit();
    void TotalEditExit();
    void FormMouseWheelUp();
    void FormMouseWheelDown();

    QDateEdit* DatePicker1 = nullptr;
    QTimeEdit* TimePicker1 = nullptr;
    QDateEdit* DatePicker2 = nullptr;
    QTimeEdit* TimePicker2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* CountEdit = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TotalEdit = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    TFixedCheckBox* SelectBox = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The span given by the caller; on OK the chosen span.
    TDateTime rangeFrom = 0;
    TDateTime rangeUntil = 0;
    // The dates the two date pickers last took.
    TDateTime pickedFrom = 0;
    TDateTime pickedUntil = 0;

protected:
    // Fills the check list; the base lists the employees with their planned time.
    virtual void fillList();
    // Appends an item and its id to the list.
    void addItem(const std::string& id, const std::string& text, bool checked);

    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // The layout, for the derived dialogs that add a control.
    QGridLayout* Grid = nullptr;
    // The designed size, grown where the font needs more room, so that no
    // label is squeezed against its field; again after a label changed.
    void fitSize();

private:
    void buildLayout();
    void connectHandlers();
    void datePickerChange(QDateEdit* picker, TDateTime& picked);
    void showDate(QDateEdit* picker, TDateTime date);
    void numberExit(QLineEdit* edit);
    void moveCurrentItem(int step);
    bool isPicker(const QWidget* widget) const;

    // The ids of the list items, parallel to them.
    std::vector<std::string> itemIds;
    // Where the ids of the checked items go at OK.
    std::vector<std::string>* output = nullptr;
};

// Planned time of an employee in minutes: plannedTotal (days) x 1440, rounded
// to the nearest multiple of 10 minutes, halves to the even multiple.
int plannedMinutes(double plannedTotal);

// The day-window check of the range dialog: true when the begin lies at least
// one unit before the end of its day's window and the end at least one unit
// after the start of its day's window. The window is the time of day of
// rangeFrom to that of rangeUntil (24:00 when that is midnight); an end at
// midnight always passes. unit is one time unit in days.
bool spanWithinDayWindow(TDateTime from, TDateTime until, TDateTime rangeFrom, TDateTime rangeUntil,
                         double unit);

// A number edit's text as the dialog keeps it: below 1 or unreadable gives 1.
int rangeNumber(const std::string& text);

extern TFrange1* Frange1;
