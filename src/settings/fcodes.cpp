/*
 * Runs the codes editor: a grid page that reads, shows and stores codes, and a window whose menu
 * commands insert, delete and re-colour them. The page works on its rows while the window owns the
 * commands, and both send their SQL through the page's query, inside conflictRule. A successful
 * change marks the window as changed, and closing it without an abort reads the code cache again.
 * The page's store and the window's rollback share the flag rolledBack, which tells the store
 * whether its row may still be touched.
 */
#include "settings/fcodes.h"

#include "platform/messages.h"
#include "records/codelist.h"
#include "records/codes.h"
#include "settings/foptions.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

TFcodes1* Fcodes1 = nullptr;

namespace {

// Restores the colour dialog's custom colours when a command ends.
class CustomColors {
public:
    // Qt keeps the custom colours for the whole application, so they are copied here before a
    // command overwrites them. saved_ is indexed unchecked and must hold at least customCount()
    // entries.
    CustomColors() {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            saved_[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
    }
    ~CustomColors() {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, saved_[static_cast<std::size_t>(i)]);
    }
    // A copy would write the saved colours back a second time when it is destroyed.
    CustomColors(const CustomColors&) = delete;
    CustomColors& operator=(const CustomColors&) = delete;

    // The current colour offered as the one custom colour.
    static void offer(const QColor& color) {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, i == 0 ? color : QColor(Qt::white));
    }

private:
    std::array<QColor, 16> saved_;
};

} // namespace

// ---------------------------------------------------------------- the list

TCodesPage::TCodesPage(TFcodes1& window)
    : TListPage(window, QString(),
                ListLayout({{"CODE_NAME", "CODE", 133, Conversion::Plain, Align::Left, 0, 0,
                             static_cast<int>(CodeList::nameLength)},
                            {"APP_CHARGE", "CHARGE", 133, Conversion::Currency, Align::Right, 10},
                            {"CODE_COLOR", "COLOR", 133}},
                           "CODE_NAME", "CODE_NAME,APP_CHARGE")),
      codes_(window) {
    // The column numbers are looked up once, after the base class has the layout. The window
    // copies them in its constructor, so they must be set by then.
    nameCol = col("CODE_NAME");
    chargeCol = col("APP_CHARGE");
    colorCol = col("CODE_COLOR");
    Rows->setObjectName(QStringLiteral("CodeRows"));
}

std::string TCodesPage::listStatement() {
    return CodeList::listStatement(dialect());
}

std::string TCodesPage::rowStatement(const id_t& id) {
    return CodeList::rowStatement(dialect(), id);
}

// With an id, a row that is gone or differs from what was read ends the operation with message 83.
// An empty id passes, as there is no stored code to compare. The commit stands before the throw
// because nothing after the throw runs.
void TCodesPage::afterRead(const id_t& id) {
    const TRowState state = Rows->RowState();
    if (!id.empty() && (state == rsEmpty || state == rsChanged)) {
        codes_.commit();
        throw UserException(83);
    }
}

// Writes the edited row back. The id is the name the code had before the edit, while the grid cell
// may hold a new one: with id "A" and "B" in the cell, the update sets CODE_NAME to "B" where it
// is "A". A row without an id is cleared and nothing is written.
void TCodesPage::store(const id_t& id) {
    const int row = Rows->Row();
    if (id.empty()) {
        Rows->clearRow(row);
        return;
    }
    // Only rollback() sets this flag and nothing else resets it, so a value left from an earlier
    // failure would make the handler below skip restoring the row.
    codes_.rolledBack = false;
    try {
        codes_.conflictRule([&] {
            // A code cannot lose its name.
            if (Rows->getData(nameCol, row).empty())
                Rows->setData(id, nameCol, row);
            query.execSQL(CodeList::updateStatement(dialect(), id, Rows->getData(nameCol, row),
                                                    Rows->getData(chargeCol, row)));
            // Reading the row back makes the grid show the stored values instead of the typed
            // ones.
            Rows->readRow(false);
            codes_.setChanged(true);
        });
    } catch (...) {
        // The move or exit that stored the row goes on; the failure is shown.
        Exceptions::handleCurrentException(&codes_);
        // Rolled back, or the code is gone (message 83 already said so):
        // nothing left to show under the old name.
        if (codes_.rolledBack || Rows->RowState() == rsEmpty)
            return;
        // The row shows what is stored under its old name again.
        codes_.guarded([&] {
            // The old name goes into the cell first, because after the failed update the typed
            // name may belong to no code or to another one.
            Rows->setData(id, nameCol, row);
            Rows->readRow(false);
        });
    }
}

// Handles F2 alone and leaves other keys as they are. The key is set to 0 even when no edit
// starts, so F2 goes no further.
void TCodesPage::keyDown(int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_F2)
        return;
    if (Rows->rowSelected() != 0 && !editing())
        Rows->editRow();
    key = 0;
}

// Row 0 holds the headings and is left alone. The number is converted before the text is cleared.
// A selected white cell takes the highlight colour, since plain white would not show the
// selection; a cell of another colour keeps it when selected.
void TCodesPage::adjustCell(CellLook& look) const {
    if (look.col != colorCol || look.row < 1)
        return;
    // The colour column shows the colour, never its number.
    const QColor code = colorFromValue(std::atoi(Rows->Cells(look.col, look.row).c_str()));
    look.text.clear();
    if (!look.fixed())
        look.background = look.selected() && code == QColor(Qt::white)
                              ? Rows->palette().color(QPalette::Highlight)
                              : code;
}

// ---------------------------------------------------------------- the window

TFcodes1::TFcodes1(QWidget* owner) : TFbase1(owner) {
    setObjectName(QStringLiteral("Fcodes1"));
    setWindowTitle(QStringLiteral("Codes"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(166, 202, 240)); // sky blue
    setPalette(colours);

    MainMenu = new QMenuBar(this);
    new1 = MainMenu->addAction(QStringLiteral("&New"));
    QMenu* edit = MainMenu->addMenu(QStringLiteral("&Edit"));
    modify1 = edit->addAction(QStringLiteral("&Modify"));
    modify1->setShortcut(QKeySequence(Qt::Key_F2));
    delete1 = edit->addAction(QStringLiteral("&Delete"));
    delete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    colors1 = MainMenu->addAction(QStringLiteral("&Colors"));
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    // The page must exist before its grid and column numbers are copied, and before FormCreate
    // uses its query.
    Codes = new TCodesPage(*this);
    CodeRows = Codes->Rows;
    nameCol = Codes->nameCol;
    chargeCol = Codes->chargeCol;
    colorCol = Codes->colorCol;
    CodeRows->setFont(font());

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu);
    layout->setContentsMargins(5, 10, 6, 7);
    layout->addWidget(Codes->Sheet);
    Codes->Sheet->show();
    // The height of the menu bar is added so that the menu takes no room from the grid.
    setDesignedSize(QSize(416, 381 + MainMenu->sizeHint().height()));

    // Ties a menu item to a member function and runs it inside guarded, so a command may throw.
    auto on = [this](QAction* action, void (TFcodes1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(new1, &TFcodes1::new1Click);
    on(modify1, &TFcodes1::modify1Click);
    on(delete1, &TFcodes1::delete1Click);
    on(colors1, &TFcodes1::colors1Click);
    FormCreate();
}

TFcodes1::~TFcodes1() {
    // The global pointer is cleared only if it still means this window, so destroying another
    // instance leaves it intact.
    if (Fcodes1 == this)
        Fcodes1 = nullptr;
}

void TFcodes1::FormCreate() {
    // The shared code cache is filled at start-up.
    if (!Exceptions::applicationTerminating() && database && database->connected())
        readCodes(Codes->query);
}

// The rows are not read here; openRows does that when the window is shown.
void TFcodes1::Refresh() {
    TRACE_METHOD("TFcodes1", "Refresh");
}

// The flag and the row state are set before the base class rolls back, so code that runs during or
// after the rollback finds the grid out of editing.
void TFcodes1::rollback() {
    rolledBack = true;
    CodeRows->clearRowState();
    TFbase1::rollback();
}

// ---------------------------------------------------------------- opening and closing

void TFcodes1::FormShow() {
    TFbase1::FormShow();
    openRows();
}

void TFcodes1::openRows() {
    opened = true;
    setChanged(false);
    CodeRows->setFocus();
    CodeRows->refresh("");
}

// After an abort the code cache is not read again. The row state is cleared either way, so no edit
// outlives the window.
void TFcodes1::FormClose() {
    TFbase1::FormClose();
    if (modalResult() != mrAbort && opened) {
        opened = false;
        readCodes(Codes->query);
    }
    CodeRows->clearRowState();
}

bool TFcodes1::FormKeyPress(QKeyEvent* event) {
    // Escape while editing stores the row and keeps the window open.
    if (event->key() == Qt::Key_Escape && CodeRows->RowState() == rsEditing) {
        CodeRows->storeRow();
        return true;
    }
    return TFbase1::FormKeyPress(event);
}

// ---------------------------------------------------------------- commands

std::string TFcodes1::commandCode(int& row) {
    // The row is set even when the result is empty; callers test the name, not the row.
    row = CodeRows->rowSelected();
    if (row == 0 || CodeRows->RowState() == rsEditing)
        return {};
    return CodeRows->getId(row);
}

void TFcodes1::modify1Click() {
    // The command delivers F2 to the grid.
    CodeRows->KeyDown(Qt::Key_F2, Qt::NoModifier);
}

void TFcodes1::new1Click() {
    if (CodeRows->RowState() == rsEditing)
        return;
    // The dialog opens with the colour it showed last.
    if (ColorDialog1->exec() != QDialog::Accepted)
        return;
    // Pure red (255, 0, 0) becomes 255 and so the name "0000FF". The name depends on the colour
    // alone: picking the same colour again gives the same name.
    const int color = valueFromColor(ColorDialog1->currentColor()) & 0xFFFFFF;
    const std::string name = CodeList::provisionalName(color);
    conflictRule([&] {
        insertCode(Codes->query, name, color);
        setChanged(true);
    });
    CodeRows->refresh(name);
}

void TFcodes1::delete1Click() {
    int row = 0;
    const std::string name = commandCode(row);
    if (name.empty())
        return;
    if (!yesNoBox(loadStr(68), QMessageBox::Warning, true))
        return;
    conflictRule([&] {
        removeCode(Codes->query, name);
        setChanged(true);
    });
    // An exception that leaves conflictRule skips these lines, so the row is taken out of the grid
    // only after the delete went through.
    CodeRows->clearRow(row);
    CodeRows->refreshNext();
}

void TFcodes1::colors1Click() {
    int row = 0;
    const std::string name = commandCode(row);
    if (name.empty())
        return;
    const QColor current = colorFromValue(std::atoi(CodeRows->getData(colorCol, row).c_str()));
    // Must be created before offer() overwrites the custom colours. Its destructor puts them back
    // on each way out, cancel and exception included.
    CustomColors restore;
    ColorDialog1->setCurrentColor(current);
    CustomColors::offer(current);
    if (ColorDialog1->exec() != QDialog::Accepted)
        return;
    const int color = valueFromColor(ColorDialog1->currentColor()) & 0xFFFFFF;
    conflictRule(
        [&] { Codes->query.execSQL(CodeList::colorStatement(Codes->dialect(), name, color)); });
    // The cell gets the number as decimal text, the form adjustCell reads back with atoi, so the
    // new colour shows without reading the row again.
    CodeRows->setData(std::to_string(color), colorCol, row);
    setChanged(true);
}
