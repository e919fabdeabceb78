#pragma once
// TFdetails1 ("Details"), the small dialog behind the archive's Details
// commands and behind opening a document: who created the item and when,
// up to three yes/no attributes of the item, and for documents the workflow
// dates. It never touches the database; the caller stores the answers.
//
// Before each use the caller sets the caption (the item's name or id) and
// the texts of CreatedBy and Created, then calls one of the edit functions:
//   Fdetails1->setWindowTitle(name);
//   Fdetails1->CreatedBy->setText(createdBy);
//   if (Fdetails1->editPerson(employee, hidden, isCreator) != mrIgnore)
//       ... store employee and hidden ...

#include "app/fbase.h"
#include "archive/detailsforms.h"

#include <array>

class QLabel;
class QPushButton;
class QTabWidget;
class TFixedCheckBox;

class TFdetails1 : public TFbase1 {
    Q_OBJECT
public:
    explicit TFdetails1(QWidget* owner = nullptr);
    ~TFdetails1() override;

    // Each shows the dialog modally on the Attributes page. mrIgnore when
    // the boxes were not changed or the dialog was cancelled; otherwise the
    // arguments take the boxes' states and the modal result is returned.
    int editPerson(bool& employee, bool& hidden, bool isCreator);
    int editAppointment(bool& paid, bool& cancelled, bool& inTime);
    int editDocument(bool& isSigned, bool& schedule, const DocumentDates& dates);
    int editSchedule(bool& hidden, bool isCreator);

    void CancelButtonClick();
    void FormActivate() override;

    // ---- components
    QTabWidget* PageControl1 = nullptr;
    QWidget* ATTRIBUTES = nullptr;
    QWidget* HISTORY = nullptr;
    QLabel* CreatedBy = nullptr;
    QLabel* Created = nullptr;
    TFixedCheckBox* AttributeBox1 = nullptr;
    TFixedCheckBox* AttributeBox2 = nullptr;
    TFixedCheckBox* AttributeBox3 = nullptr;
    QLabel* Reviewed = nullptr;
    QLabel* Planned = nullptr;
    QLabel* Ordered = nullptr;
    QLabel* ChargeDate = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    std::array<TFixedCheckBox*, 3> boxes() const;
    void applyForm(const DetailsForm& form);
    // Shows the dialog; mrIgnore unless a box changed and the dialog was not
    // cancelled.
    int showForm();
    bool boxesChanged() const;
    void removeHooks();
    void moveFocus(bool next);

    std::array<bool, 3> shownStates_{};
};

// The one details dialog, created at start-up.
extern TFdetails1* Fdetails1;
