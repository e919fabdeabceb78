#pragma once
// The settings window: shows and edits the current configuration record
// (app/configfile.h) and saves it. Unsaved changes are used by the running
// program at once; they reach the files only through "&Save".

#include "app/configfile.h"
#include "app/fbase.h"

#include <QColor>
#include <QFont>

class QAction;
class QComboBox;
class QLineEdit;
class TFixedCheckBox;

// The entry font of a record, and a font and colour stored back into it
// (face name cut to 50 bytes; the character set is kept).
QFont configFont(const ConfigRecord& record);
void storeConfigFont(ConfigRecord& record, const QFont& font, const QColor& color);

// The font with the name of its own face ("Book", "Bold Italic"): the font
// dialog picks its style by name, and without one it may show another face.
QFont fontWithStyleName(QFont font);

// 0x00BBGGRR colour values and Qt colours.
QColor colorFromValue(std::int32_t value);
std::int32_t valueFromColor(const QColor& color);

class TFoptions1 : public TFbase1 {
    Q_OBJECT
public:
    explicit TFoptions1(QWidget* owner = nullptr);
    ~TFoptions1() override;

    // Fills the window from the current record and shows it modally.
    int view();

    // Enables "&Save" exactly while there are unsaved changes.
    void setChanged(bool value) override;

    // The planner must rebuild its view when the window closes.
    bool viewChanged = false;

    // Menu handlers.
    void save1Click();
    void Refresh1Click();
    void Entryfont1Click();
    void Documentspath1Click();
    void Templatespath1Click();

    // Change and exit handlers.
    void ViewChange();
    void EditChange();
    void ColorBoxChange();
    void RowsEditExit();
    void DaysEditExit();
    void LabelsEditExit();
    void CopiesEditExit();
    void TelephoneEditExit();
    void PostcodeEditExit();
    void ColorBoxExit();

    void FormActivate() override;

    // Menu items.
    QAction* save1 = nullptr;
    QAction* Refresh1 = nullptr;
    QAction* Entryfont1 = nullptr;
    QAction* Documentspath1 = nullptr;
    QAction* Templatespath1 = nullptr;

    // Edits of "mainscreen" and "values".
    QLineEdit* RowsEdit = nullptr;
    QLineEdit* DaysEdit = nullptr;
    QLineEdit* LabelsEdit = nullptr;
    QLineEdit* CopiesEdit = nullptr;
    QLineEdit* TelephoneEdit = nullptr;
    QLineEdit* PostcodeEdit = nullptr;
    QComboBox* ColorBox = nullptr;

    // "schedule settings".
    TFixedCheckBox* RefreshBox = nullptr;
    TFixedCheckBox* VerticalBox = nullptr;
    TFixedCheckBox* AlternateBox = nullptr;
    TFixedCheckBox* CancelledBox = nullptr;
    TFixedCheckBox* InfoBox = nullptr;
    TFixedCheckBox* WeekBox = nullptr;
    TFixedCheckBox* PrintBox = nullptr;
    TFixedCheckBox* FilterBox = nullptr;
    // "general settings".
    TFixedCheckBox* ScheduleBox = nullptr;
    TFixedCheckBox* ReviewBox = nullptr;
    TFixedCheckBox* ClearAfterBox = nullptr;
    TFixedCheckBox* SignedBox = nullptr;
    TFixedCheckBox* ClearOnNewBox = nullptr;
    TFixedCheckBox* UnsignedBox = nullptr;
    TFixedCheckBox* SearchBox = nullptr;
    TFixedCheckBox* RepurchaseBox = nullptr;
    TFixedCheckBox* RememberBox = nullptr;
    TFixedCheckBox* InvoiceBox = nullptr;

protected:
    void FormClose() override;

private:
    void buildLayout();
    void connectHandlers();
    void fillFromRecord();
    void ScheduleBoxClick();
    // Parses the edit by its rule and shows the value kept.
    void numberExit(QLineEdit* edit, std::int32_t& field, std::int32_t min, std::int32_t max);
    void chooseFolder(std::string GeneralSettings::*general, std::string ConfigRecord::*field);
    void selectNewCodeColor();
};

// The one settings window, created at start.
extern TFoptions1* Foptions1;
