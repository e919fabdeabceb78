#pragma once
// TFcomplete1 ("Completion"): the small dialog the pending-documents window
// shows when a document is planned. It asks whether the document waits for
// a repurchase order and how its invoice is charged: on a date, or on the
// end of the appointment's last entry. The dialog only holds the answers;
// the caller presets it (preset) and reads it afterwards (answer). Its
// rules are CompletionRules' (completionrules.h).

#include "app/fbase.h"
#include "worklists/completionrules.h"

class QDateEdit;
class QFrame;
class QPushButton;
class TFixedCheckBox;

class TFcomplete1 : public TFbase1 {
    Q_OBJECT
public:
    explicit TFcomplete1(QWidget* owner = nullptr);
    ~TFcomplete1() override;

    void Refresh() override;

    // The boxes, the picker, Cancel and the invoice-fixed flag as presets gives them.
    void preset(const CompletionRules::Presets& presets);
    // The boxes' states and the picker's date.
    CompletionRules::Answer answer() const;

    // Handlers.
    void FormActivate() override;
    void ChargeUntilBoxClick();
    void ChargeDateBoxClick();
    // Does nothing while the button is disabled.
    void CancelButtonClick();
    void DatePicker1DropDown();
    void DatePicker1CloseUp();
    // True when the key was consumed.
    bool DatePicker1KeyDown(QKeyEvent* event);
    // The arrows move the focus through the controls (unless the picker has
    // it); true when the key was consumed.
    bool FormKeyDown(QKeyEvent* event);

    // ---- components, in tab order
    QFrame* Bevel1 = nullptr;
    TFixedCheckBox* RepurchaseBox = nullptr;
    TFixedCheckBox* ChargeUntilBox = nullptr;
    TFixedCheckBox* ChargeDateBox = nullptr;
    QDateEdit* DatePicker1 = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Set by the caller: the invoice is set or handled already, so one of
    // the charge boxes stays checked.
    bool invoiceFixed = false;
    // The calendar has just closed: the next key of the picker only clears it.
    bool closeUp = false;

protected:
    bool FormKeyPress(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window's close box acts as Cancel: it closes only while Cancel may.
    void closeEvent(QCloseEvent* event) override;

private:
    class ArrowKeys;
    void buildLayout();
    void connectHandlers();
    bool pickerHasFocus() const;
    void setChargeBoxes(const CompletionRules::ChargeBoxes& boxes);
    CompletionRules::ChargeBoxes chargeBoxes() const;
};

// The one completion dialog, created at start-up after the pending window.
extern TFcomplete1* Fcomplete1;
