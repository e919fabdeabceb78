/*
 * Shows and edits the settings of the current schedule (config) and of the installation
 * (generalSettings), and converts fonts and colours to and from their stored form. Tables bind
 * most check boxes to their fields, and the same tables drive their creation, their filling and
 * their clicks. Check boxes write to the settings at once, whereas text fields and the colour list
 * write only when the focus leaves them, so the menu commands call exitFirst before they use or
 * save the settings. The enabled Save item is the record of unsaved changes, and viewChanged asks
 * for a refresh of the other windows on closing.
 */
#include "settings/foptions.h"

#include "controls/fixedcheckbox.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "records/codes.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstdlib>
#include <span>
#include <utility>

TFoptions1* Foptions1 = nullptr;

// ---------------------------------------------------------------- fonts and colours

QColor colorFromValue(std::int32_t value) {
    // Red is in the lowest byte, then green, then blue: 255 is pure red and 0xFF0000 pure blue.
    // The value is made unsigned so that the shifts bring in zeros, and the top byte is ignored.
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// The inverse of colorFromValue; alpha is dropped. The sky blue (166, 202, 240) gives 166 + 202 *
// 256 + 240 * 65536 = 15780518. The top byte stays 0, so the result is never negative.
std::int32_t valueFromColor(const QColor& color) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(color.red()) |
                                     static_cast<std::uint32_t>(color.green()) << 8 |
                                     static_cast<std::uint32_t>(color.blue()) << 16);
}

// Builds the font from the record. A size of 0 or less leaves Qt's default size in place. The
// style is a set of bits, so 5 means bold and underlined. The bits and the pitch value 2 must
// match what storeConfigFont writes.
QFont configFont(const ConfigRecord& record) {
    QFont font(QString::fromStdString(record.fontName));
    if (record.fontSize > 0)
        font.setPointSize(record.fontSize);
    font.setFixedPitch(record.fontPitch == 2);
    font.setBold(record.fontStyle & 1);
    font.setItalic(record.fontStyle & 2);
    font.setUnderline(record.fontStyle & 4);
    font.setStrikeOut(record.fontStyle & 8);
    return font;
}

QFont fontWithStyleName(QFont font) {
    // Among the faces of the right slant the weight nearest the wanted one,
    // and of equals the plainest name: "Book" for a regular DejaVu Sans, never
    // its "Oblique", "ExtraLight" or "Condensed".
    const QString family = font.family();
    const int wanted = font.bold() ? QFont::Bold : QFont::Normal;
    const bool slanted = font.italic();
    QString best;
    // Pairs compare by their first member, the distance in weight, and only on a tie by the number
    // of spaces in the name. For a wanted weight of 400, a bold face of 700 ranks (300, 0), a
    // two-word face of 400 ranks (0, 1), and a one-word face of 400 ranks (0, 0) and wins.
    std::pair<int, qsizetype> bestRank;
    for (const QString& style : QFontDatabase::styles(family)) {
        // The size 10 serves only to get a face whose slant can be tested. The returned font keeps
        // its own size, as just the style name is set on it.
        const QFont face = QFontDatabase::font(family, style, 10);
        // Italic and oblique faces both count as slanted.
        if ((face.style() != QFont::StyleNormal) != slanted)
            continue;
        const std::pair<int, qsizetype> rank{
            std::abs(QFontDatabase::weight(family, style) - wanted), style.count(' ')};
        // The comparison is strict, so of two equal ranks the style listed first stays. The empty
        // name marks that nothing was accepted yet, when bestRank means nothing.
        if (best.isEmpty() || rank < bestRank) {
            best = style;
            bestRank = rank;
        }
    }
    // If the family has no style of the right slant, the font goes back unchanged.
    if (!best.isEmpty())
        font.setStyleName(best);
    return font;
}

// Writes the font in the form configFont reads, with the family name limited to 50 bytes. Bold and
// italic together give style 3.
void storeConfigFont(ConfigRecord& record, const QFont& font, const QColor& color) {
    record.fontName = cutUtf8Bytes(font.family().toStdString(), 50);
    // Qt reports a point size of -1 for a font whose size was set in pixels; the record then keeps
    // its old size.
    record.fontSize = font.pointSize() > 0 ? font.pointSize() : record.fontSize;
    record.fontPitch = font.fixedPitch() ? 2 : 0;
    record.fontStyle =
        static_cast<std::uint8_t>((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) |
                                  (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0));
    record.fontColor = valueFromColor(color);
}

// ---------------------------------------------------------------- check boxes

namespace {

// Where a check box keeps its value: a field of the record and, for the
// installation's settings, the same field of generalSettings.
struct BoxBinding {
    // The box and the fields are pointers to members, so the constant tables need no window or
    // record; each use applies them to one, as in window.*b.box.
    TFixedCheckBox* TFoptions1::*box;
    const char* objectName;
    const char* caption;
    bool ConfigRecord::*field;
    bool GeneralSettings::*general; // null for settings of the schedule
    bool changesView;               // the planner redraws with the new value
};

// The order of the entries is the order on the window, two to a line. No entry here has a general
// field, so these values live in config alone.
const BoxBinding scheduleBoxes[] = {
    {&TFoptions1::RefreshBox, "RefreshBox", "autorefresh info (every 60s)",
     &ConfigRecord::autoRefresh, nullptr, false},
    {&TFoptions1::VerticalBox, "VerticalBox", "default value of 'vertical'",
     &ConfigRecord::vertical, nullptr, false},
    {&TFoptions1::AlternateBox, "AlternateBox", "alternate week colors", &ConfigRecord::alternate,
     nullptr, true},
    {&TFoptions1::CancelledBox, "CancelledBox", "default value of 'cancelled'",
     &ConfigRecord::cancelled, nullptr, false},
    {&TFoptions1::InfoBox, "InfoBox", "info: city / lastname / address", &ConfigRecord::info,
     nullptr, true},
    {&TFoptions1::WeekBox, "WeekBox", "default value of 'week/day'", &ConfigRecord::week, nullptr,
     false},
    {&TFoptions1::PrintBox, "PrintBox", "default value of 'print days'", &ConfigRecord::printDays,
     nullptr, false},
    {&TFoptions1::FilterBox, "FilterBox", "default value of 'filter schedule'",
     &ConfigRecord::filter, nullptr, false},
};

// The general boxes after ScheduleBox, in their order on the window.
const BoxBinding generalBoxes[] = {
    {&TFoptions1::ReviewBox, "ReviewBox", "review documents beforehand", &ConfigRecord::review,
     &GeneralSettings::review, false},
    {&TFoptions1::ClearAfterBox, "ClearAfterBox", "clear selection after new/delete",
     &ConfigRecord::clearAfter, &GeneralSettings::clearAfter, false},
    {&TFoptions1::SignedBox, "SignedBox", "signed documents are scheduled",
     &ConfigRecord::signedScheduled, &GeneralSettings::signedScheduled, false},
    {&TFoptions1::ClearOnNewBox, "ClearOnNewBox", "clear selection on dragging new",
     &ConfigRecord::clearOnNew, &GeneralSettings::clearOnNew, false},
    {&TFoptions1::UnsignedBox, "UnsignedBox", "highlight unsigned documents",
     &ConfigRecord::highlightUnsigned, &GeneralSettings::highlightUnsigned, false},
    {&TFoptions1::SearchBox, "SearchBox", "search for persons while typing", &ConfigRecord::search,
     &GeneralSettings::search, false},
    {&TFoptions1::RepurchaseBox, "RepurchaseBox", "default value of 'repurchase'",
     &ConfigRecord::repurchase, &GeneralSettings::repurchase, false},
    {&TFoptions1::RememberBox, "RememberBox", "remember selected person", &ConfigRecord::remember,
     &GeneralSettings::remember, false},
    {&TFoptions1::InvoiceBox, "InvoiceBox", "default value of 'invoice'", &ConfigRecord::invoice,
     &GeneralSettings::invoice, false},
};

// Makes the boxes of a group, two to a line, from grid position `first` on.
void addBoxes(TFoptions1& window, QGridLayout* grid, QWidget* group,
              std::span<const BoxBinding> boxes, int first) {
    // The position counts cells from left to right: 3 is row 1, column 1. The general group starts
    // at 1 because ScheduleBox takes cell 0.
    int index = first;
    for (const BoxBinding& b : boxes) {
        auto* box = new TFixedCheckBox(QString::fromUtf8(b.caption), group);
        box->setObjectName(b.objectName);
        // Puts the new box into the window's own member. The handlers and fillFromRecord use that
        // pointer untested, so the boxes must be made before either runs.
        window.*b.box = box;
        grid->addWidget(box, index / 2, index % 2);
        ++index;
    }
}

QLineEdit* numberEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // The mask takes two digits and shows a space for a missing one, so the user can still leave
    // the field empty or half filled. numberExit deals with that.
    edit->setInputMask(QStringLiteral("00; "));
    edit->setMaxLength(2);
    edit->setFixedWidth(40);
    return edit;
}

QLabel* label(const char* text, QWidget* buddy) {
    // Created without a parent; the layout it is added to gives it one, which then owns it.
    auto* result = new QLabel(QString::fromUtf8(text));
    result->setBuddy(buddy);
    return result;
}

} // namespace

// ---------------------------------------------------------------- construction

TFoptions1::TFoptions1(QWidget* owner) : TFbase1(owner) {
    setObjectName(QStringLiteral("Foptions1"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedDialogLook();
    // The order matters: connectHandlers uses the controls buildLayout creates, and the Save item
    // must exist before it can be disabled.
    buildLayout();
    connectHandlers();
    setChanged(false);
}

TFoptions1::~TFoptions1() {
    // Another instance may be the global one, and its pointer must survive this destructor.
    if (Foptions1 == this)
        Foptions1 = nullptr;
}

void TFoptions1::buildLayout() {
    auto* menu = new QMenuBar(this);
    save1 = menu->addAction(QStringLiteral("&Save"));
    Refresh1 = menu->addAction(QStringLiteral("&Refresh"));
    Refresh1->setShortcut(Qt::Key_F5);
    addAction(Refresh1); // F5 works while the focus is in the window
    Entryfont1 = menu->addAction(QStringLiteral("&Entry font"));
    QMenu* folders = menu->addMenu(QStringLiteral("&Folders"));
    Documentspath1 = folders->addAction(QStringLiteral("&Documents path"));
    Templatespath1 = folders->addAction(QStringLiteral("&Templates path"));

    // mainscreen
    auto* mainscreen = new QGroupBox(QStringLiteral("mainscreen"));
    auto* mainGrid = new QGridLayout(mainscreen);
    RowsEdit = numberEdit("RowsEdit", mainscreen);
    DaysEdit = numberEdit("DaysEdit", mainscreen);
    LabelsEdit = numberEdit("LabelsEdit", mainscreen);
    mainGrid->addWidget(label("number of rows", RowsEdit), 0, 0);
    mainGrid->addWidget(RowsEdit, 0, 1);
    mainGrid->addWidget(label("number of days", DaysEdit), 0, 2);
    mainGrid->addWidget(DaysEdit, 0, 3);
    mainGrid->addWidget(label("units per label", LabelsEdit), 0, 4);
    mainGrid->addWidget(LabelsEdit, 0, 5);
    // Column 6 is empty and takes the spare width, which keeps labels and fields together on the
    // left.
    mainGrid->setColumnStretch(6, 1);

    // schedule settings
    auto* scheduleGroup = new QGroupBox(QStringLiteral("schedule settings"));
    auto* scheduleGrid = new QGridLayout(scheduleGroup);
    scheduleGrid->setVerticalSpacing(2);
    addBoxes(*this, scheduleGrid, scheduleGroup, scheduleBoxes, 0);

    // general settings
    auto* generalGroup = new QGroupBox(QStringLiteral("general settings"));
    auto* generalGrid = new QGridLayout(generalGroup);
    generalGrid->setVerticalSpacing(2);
    // This box is not in the table because its click sets a schedule id instead of a flag and then
    // locks the box.
    ScheduleBox = new TFixedCheckBox(QStringLiteral("make current schedule default"), generalGroup);
    ScheduleBox->setObjectName(QStringLiteral("ScheduleBox"));
    generalGrid->addWidget(ScheduleBox, 0, 0);
    addBoxes(*this, generalGrid, generalGroup, generalBoxes, 1);

    // values
    auto* values = new QGroupBox(QStringLiteral("values"));
    auto* valuesGrid = new QGridLayout(values);
    CopiesEdit = numberEdit("CopiesEdit", values);
    ColorBox = new QComboBox(values);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    ColorBox->setEnabled(false); // until the codes fill it
    ColorBox->setMinimumWidth(150);
    TelephoneEdit = numberEdit("TelephoneEdit", values);
    PostcodeEdit = new QLineEdit(values);
    PostcodeEdit->setObjectName(QStringLiteral("PostcodeEdit"));
    PostcodeEdit->setMaxLength(12);
    PostcodeEdit->setFixedWidth(110);
    valuesGrid->addWidget(label("default 'copies' value", CopiesEdit), 0, 0);
    valuesGrid->addWidget(CopiesEdit, 0, 1);
    valuesGrid->addWidget(label("default 'new' code", ColorBox), 0, 2);
    valuesGrid->addWidget(ColorBox, 0, 3);
    valuesGrid->addWidget(label("telephonenr length", TelephoneEdit), 1, 0);
    valuesGrid->addWidget(TelephoneEdit, 1, 1);
    valuesGrid->addWidget(label("postcode (c=city,a=addr)", PostcodeEdit), 1, 2);
    valuesGrid->addWidget(PostcodeEdit, 1, 3);
    valuesGrid->setColumnStretch(4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(4);
    for (QWidget* group : {static_cast<QWidget*>(mainscreen), static_cast<QWidget*>(scheduleGroup),
                           static_cast<QWidget*>(generalGroup), static_cast<QWidget*>(values)})
        layout->addWidget(group);
    layout->addStretch(1);

    QFont smaller = font();
    smaller.setPointSize(9);
    setFont(smaller);
    // The menu bar's height comes on top of the designed height, so the groups keep their room.
    setDesignedSize(QSize(545, 417 + menu->sizeHint().height()));
    // New child widgets are stacked above older ones, so the panel is raised after the groups are
    // in place.
    Panel1->raise();
}

void TFoptions1::connectHandlers() {
    auto on = [this](QAction* action, void (TFoptions1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(save1, &TFoptions1::save1Click);
    on(Refresh1, &TFoptions1::Refresh1Click);
    on(Entryfont1, &TFoptions1::Entryfont1Click);
    on(Documentspath1, &TFoptions1::Documentspath1Click);
    on(Templatespath1, &TFoptions1::Templatespath1Click);

    // Only the user's edits count as changes, never the window filling itself.
    for (QLineEdit* edit : {RowsEdit, DaysEdit, LabelsEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { ViewChange(); });
    // These values do not alter the planner's view, so they enable Save without asking for a
    // refresh.
    for (QLineEdit* edit : {CopiesEdit, TelephoneEdit, PostcodeEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { EditChange(); });
    // The signal activated comes only from a choice by the user, so setting the index in
    // selectNewCodeColor does not count as a change.
    connect(ColorBox, &QComboBox::activated, this, [this] { ColorBoxChange(); });
    // The postcode mode is typed in lower case.
    connect(PostcodeEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Setting the text moves the cursor to the end, so its position is saved and put back.
        // setText does not emit textEdited, so this handler does not call itself.
        if (text != text.toLower()) {
            const int cursor = PostcodeEdit->cursorPosition();
            PostcodeEdit->setText(text.toLower());
            PostcodeEdit->setCursorPosition(cursor);
        }
    });

    // Up to this point the typed text is only in the control; these handlers bring it into config.
    setExitHandler(RowsEdit, [this] { RowsEditExit(); });
    setExitHandler(DaysEdit, [this] { DaysEditExit(); });
    setExitHandler(LabelsEdit, [this] { LabelsEditExit(); });
    setExitHandler(CopiesEdit, [this] { CopiesEditExit(); });
    setExitHandler(TelephoneEdit, [this] { TelephoneEditExit(); });
    setExitHandler(PostcodeEdit, [this] { PostcodeEditExit(); });
    setExitHandler(ColorBox, [this] { ColorBoxExit(); });

    auto bind = [this](const BoxBinding& b) {
        TFixedCheckBox* box = this->*b.box;
        // The binding and the box pointer are captured by value because the handler outlives this
        // function's locals.
        box->OnClick = [this, b, box](QObject*) {
            guarded([&] {
                const bool checked = box->isChecked();
                config.*b.field = checked;
                // A general setting is written to both places: fillFromRecord shows the one in
                // generalSettings, and without this line the box would return to its old state at
                // the next filling.
                if (b.general)
                    generalSettings.*b.general = checked;
                setChanged(true);
                if (b.changesView)
                    viewChanged = true;
            });
        };
    };
    for (const BoxBinding& b : scheduleBoxes)
        bind(b);
    for (const BoxBinding& b : generalBoxes)
        bind(b);
    ScheduleBox->OnClick = [this](QObject*) { guarded([this] { ScheduleBoxClick(); }); };
}

// ---------------------------------------------------------------- showing

void TFoptions1::setChanged(bool value) {
    // The window keeps no changed flag of its own: the Save item is the state.
    if (save1)
        save1->setEnabled(value);
}

void TFoptions1::fillFromRecord() {
    for (const BoxBinding& b : scheduleBoxes)
        (this->*b.box)->SetChecked(config.*b.field);
    // The general pointer is used without a test, so each entry of generalBoxes must have one.
    for (const BoxBinding& b : generalBoxes)
        (this->*b.box)->SetChecked(generalSettings.*b.general);
    // If this schedule is the default already, the box is ticked and locked. The default is moved
    // by ticking the box under another schedule, not by clearing it here.
    const bool isDefault = config.scheduleId == generalSettings.scheduleId;
    ScheduleBox->SetChecked(isDefault);
    ScheduleBox->setEnabled(!isDefault);

    RowsEdit->setText(QString::number(config.rows));
    DaysEdit->setText(QString::number(config.days));
    LabelsEdit->setText(QString::number(config.unitsPerLabel));
    CopiesEdit->setText(QString::number(config.copies));
    TelephoneEdit->setText(QString::number(config.telephoneLength));
    PostcodeEdit->setText(QString::fromStdString(config.postcodeMode));
    selectNewCodeColor();
}

// Fills the controls before the dialog runs and starts with no refresh pending. The result is that
// of exec().
int TFoptions1::view() {
    fillFromRecord();
    viewChanged = false;
    return exec();
}

void TFoptions1::FormActivate() {
    RowsEdit->setFocus();
    // The list is rebuilt only after the codes have changed. The flag is shared with other code
    // and is cleared here, so one change leads to one rebuild.
    if (codesChangedForOptions) {
        codesChangedForOptions = false;
        ColorBox->clear();
        forEachCode([this](Code& code) {
            // The colour is stored as decimal text. std::stoll throws if the text does not start
            // with a number, an empty text included.
            const std::int32_t value = static_cast<std::int32_t>(std::stoll(code.color));
            QPixmap swatch(14, 14);
            swatch.fill(colorFromValue(value));
            // The colour value goes along as item data; selectNewCodeColor searches for it and
            // ColorBoxExit reads it back.
            ColorBox->addItem(QIcon(swatch), QString::fromStdString(code.name), value);
        });
        ColorBox->setEnabled(true);
    }
    // Clearing the list also loses the selection, so it is made again from config after the
    // rebuild.
    selectNewCodeColor();
}

void TFoptions1::selectNewCodeColor() {
    // findData gives the first code of that colour, or -1 if there is none. Index -1 leaves the
    // list without a selection, and ColorBoxExit then keeps the stored colour.
    ColorBox->setCurrentIndex(ColorBox->findData(config.newCodeColor));
}

void TFoptions1::FormClose() {
    TFbase1::FormClose();
    if (viewChanged) {
        // Cleared before the refresh, so that one change does not lead to a second one.
        viewChanged = false;
        refreshForms();
    }
}

// ---------------------------------------------------------------- editing

void TFoptions1::ViewChange() {
    // Called for each edit by the user. It only notes that something changed; the number itself
    // reaches config in the exit handler.
    setChanged(true);
    viewChanged = true;
}

void TFoptions1::EditChange() {
    setChanged(true);
}

void TFoptions1::ColorBoxChange() {
    // The chosen colour is not stored yet; ColorBoxExit does that.
    EditChange();
}

void TFoptions1::numberExit(QLineEdit* edit, std::int32_t& field, std::int32_t min,
                            std::int32_t max) {
    // The old value goes in with the text and the limits, and the result is written back to the
    // control. Field and config therefore agree afterwards: if the result is 7, a typed "07" turns
    // into "7".
    field = numberEditValue(edit->text().trimmed().toStdString(), field, min, max);
    edit->setText(QString::number(field));
}

void TFoptions1::RowsEditExit() {
    // Rows, days and units per label have a lower limit of 1, whereas copies and the telephone
    // length may be 0.
    numberExit(RowsEdit, config.rows, 1, ConfigLimits::maxEditNumber);
}
void TFoptions1::DaysEditExit() {
    numberExit(DaysEdit, config.days, 1, ConfigLimits::maxEditNumber);
}
void TFoptions1::LabelsEditExit() {
    numberExit(LabelsEdit, config.unitsPerLabel, 1, ConfigLimits::maxEditNumber);
}
void TFoptions1::CopiesEditExit() {
    numberExit(CopiesEdit, config.copies, 0, ConfigLimits::maxEditNumber);
}
void TFoptions1::TelephoneEditExit() {
    // The telephone length has an upper limit of its own, not the general one for number fields.
    numberExit(TelephoneEdit, config.telephoneLength, 0, ConfigLimits::maxTelephoneLength);
}

void TFoptions1::PostcodeEditExit() {
    config.postcodeMode = postcodeEditValue(PostcodeEdit->text().toStdString());
    PostcodeEdit->setText(QString::fromStdString(config.postcodeMode));
}

void TFoptions1::ColorBoxExit() {
    // Without a selection there is no item data, and toInt() would give 0, which is black.
    if (ColorBox->currentIndex() >= 0)
        config.newCodeColor = ColorBox->currentData().toInt();
}

void TFoptions1::ScheduleBoxClick() {
    // Only the id in generalSettings changes. Locking the box afterwards gives the same state
    // fillFromRecord would show for the default schedule.
    generalSettings.scheduleId = config.scheduleId;
    setChanged(true);
    ScheduleBox->setEnabled(false);
}

void TFoptions1::save1Click() {
    // The field with the focus has to be written to config before saving, or its last edit would
    // be missing from the saved settings. Save is disabled last, so it stays enabled if saveConfig
    // throws.
    exitFirst();
    saveConfig();
    setChanged(false);
}

void TFoptions1::Refresh1Click() {
    exitFirst();
    // The refresh happens now, so closing the window need not repeat it. Nothing is saved, and the
    // Save item keeps its state.
    viewChanged = false;
    refreshForms();
}

void TFoptions1::Entryfont1Click() {
    exitFirst();
    bool ok = false;
    // The dialog starts from the stored font, given a style name that exists in its family where
    // one fits.
    const QFont font = QFontDialog::getFont(&ok, fontWithStyleName(configFont(config)), this,
                                            QStringLiteral("Entry font"));
    // Cancelling the font dialog ends the command with nothing changed, and the colour is not
    // asked for.
    if (!ok)
        return;
    const QColor color = QColorDialog::getColor(colorFromValue(config.fontColor), this,
                                                QStringLiteral("Entry font colour"));
    // A cancelled colour dialog returns an invalid colour. The new font is then stored with the
    // old colour, so only the font choice can call off the command.
    storeConfigFont(config, font, color.isValid() ? color : colorFromValue(config.fontColor));
    setChanged(true);
    // The windows are refreshed at once, which also covers any earlier change still waiting for
    // the window to close.
    viewChanged = false;
    refreshForms();
}

// The two member pointers name the same folder in generalSettings and in config; the menu commands
// pass matching pairs.
void TFoptions1::chooseFolder(std::string GeneralSettings::*general,
                              std::string ConfigRecord::*field) {
    const QString current = QString::fromStdString(config.*field);
    const auto chosen = FileDialogs::existingFolder(this, current, current);
    // A cancelled dialog and an empty choice both leave the settings as they are.
    if (!chosen || chosen->isEmpty())
        return;
    const std::string folder = cleanPath(chosen->toStdString());
    // A folder that does not fit the file would be cut into another one.
    if (folder.size() > ConfigLayout::pathSize - 1)
        throw UserException(loadStr(45) + folder);
    // Both places are written only after the length test, so a folder that is refused changes
    // neither. The length counts UTF-8 bytes, not characters: an accented letter such as é takes
    // two.
    generalSettings.*general = folder;
    config.*field = folder;
    setChanged(true);
}

void TFoptions1::Documentspath1Click() {
    chooseFolder(&GeneralSettings::documentsPath, &ConfigRecord::documentsPath);
}

void TFoptions1::Templatespath1Click() {
    chooseFolder(&GeneralSettings::templatesPath, &ConfigRecord::templatesPath);
}
