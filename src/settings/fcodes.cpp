#include "settings/fcodes.h"

#include "platform/messages.h"
#include "records/codes.h"
#include "settings/codeedits.h"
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
    CustomColors() {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            saved_[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
    }
    ~CustomColors() {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, saved_[static_cast<std::size_t>(i)]);
    }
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

    CodeRows = new TDataRows(this);
    CodeRows->setObjectName(QStringLiteral("CodeRows"));
    CodeRows->SetDefaultRowHeight(18);
    CodeRows->SetMetaData("CODE_NAME,APP_CHARGE,CODE_COLOR");
    CodeRows->SetMetaLabels("CODE,CHARGE,COLOR");
    CodeRows->SetMetaRowId("CODE_NAME");
    CodeRows->SetMetaSelect("CODE_NAME,APP_CHARGE");
    for (int c = 0; c < 3; ++c)
        CodeRows->SetColWidths(c, 133);
    CodeRows->setFont(font());

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu);
    layout->setContentsMargins(5, 10, 6, 7);
    layout->addWidget(CodeRows);
    setFixedSize(416, 381 + MainMenu->sizeHint().height());

    CodeRows->OnDrawCell = [this](TDataRows* s, QPainter& p, int c, int r, const QRect& rect,
                                  TGridDrawState state) {
        CodeRowsDrawCell(s, p, c, r, rect, state);
    };
    CodeRows->OnKeyDown = [this](TDataRows* s, int& key, Qt::KeyboardModifiers shift) {
        CodeRowsKeyDown(s, key, shift);
    };
    CodeRows->OnBeforeRefresh = [this](QObject* s, Query*& rs, std::string& id) {
        CodeRowsBeforeRefresh(s, rs, id);
    };
    CodeRows->OnBeforeReadRow = [this](QObject* s, Query*& rs, std::string id, bool& compare) {
        CodeRowsBeforeReadRow(s, rs, id, compare);
    };
    CodeRows->OnAfterReadRow = [this](QObject* s, std::string id) { CodeRowsAfterReadRow(s, id); };
    CodeRows->OnStoreRow = [this](QObject* s, std::string id) { CodeRowsStoreRow(s, id); };
    CodeRows->OnDataToCell = [this](QObject* s, int meta, std::string& data) {
        CodeRowsDataToCell(s, meta, data);
    };
    CodeRows->OnCellToData = [this](QObject* s, int meta, std::string& data) {
        CodeRowsCellToData(s, meta, data);
    };

    auto on = [this](QAction* action, void (TFcodes1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(new1, &TFcodes1::new1Click);
    on(modify1, &TFcodes1::modify1Click);
    on(delete1, &TFcodes1::delete1Click);
    on(colors1, &TFcodes1::colors1Click);

    nameCol = CodeRows->Meta.IndexOf("CODE_NAME");
    chargeCol = CodeRows->Meta.IndexOf("APP_CHARGE");
    colorCol = CodeRows->Meta.IndexOf("CODE_COLOR");
    if (database)
        database->link(&query);
    FormCreate();
}

TFcodes1::~TFcodes1() {
    if (Fcodes1 == this)
        Fcodes1 = nullptr;
    if (database && database->isLinked(&query))
        database->unlink(&query);
}

void TFcodes1::FormCreate() {
    // The shared code cache is filled at start-up.
    if (!Exceptions::applicationTerminating() && database && database->connected())
        readCodes(query);
}

void TFcodes1::Refresh() {
    TRACE_METHOD("TFcodes1", "Refresh");
}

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

void TFcodes1::FormClose() {
    TFbase1::FormClose();
    if (modalResult() != mrAbort && opened) {
        opened = false;
        readCodes(query);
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

// ---------------------------------------------------------------- grid events

void TFcodes1::CodeRowsBeforeRefresh(QObject*, Query*& ResultSet, std::string&) {
    query.execSQL("select * from codes order by CODE_NAME");
    ResultSet = &query;
}

void TFcodes1::CodeRowsBeforeReadRow(QObject*, Query*& ResultSet, std::string Id, bool& Compare) {
    const std::string sql = CodeEdits::readStatement(query.dialect(), Id);
    if (Compare)
        conflictRule([&] { query.execSQL(sql); });
    else
        query.execSQL(sql);
    ResultSet = &query;
}

void TFcodes1::CodeRowsAfterReadRow(QObject*, std::string Id) {
    const TRowState state = CodeRows->RowState();
    if (!Id.empty() && (state == rsEmpty || state == rsChanged)) {
        commit();
        throw UserException(83);
    }
}

void TFcodes1::CodeRowsDataToCell(QObject*, int meta, std::string& data) {
    if (meta == chargeCol && !data.empty())
        data = CodeEdits::chargeToCell(data);
}

void TFcodes1::CodeRowsCellToData(QObject*, int meta, std::string& data) {
    if (meta == chargeCol)
        data = CodeEdits::chargeToData(data);
}

void TFcodes1::CodeRowsStoreRow(QObject*, std::string Id) {
    const int row = CodeRows->Row();
    if (Id.empty()) {
        CodeRows->clearRow(row);
        return;
    }
    rolledBack = false;
    try {
        conflictRule([&] {
            // A code cannot lose its name.
            if (CodeRows->getData(nameCol, row).empty())
                CodeRows->setData(Id, nameCol, row);
            query.execSQL(CodeEdits::updateStatement(query.dialect(), Id,
                                                     CodeRows->getData(nameCol, row),
                                                     CodeRows->getData(chargeCol, row)));
            CodeRows->readRow(false);
            setChanged(true);
        });
    } catch (...) {
        // The move or exit that stored the row goes on; the failure is shown.
        Exceptions::handleCurrentException(this);
        if (rolledBack)
            return;
        // The row shows what is stored under its old name again.
        guarded([&] {
            CodeRows->setData(Id, nameCol, row);
            CodeRows->readRow(false);
        });
    }
}

void TFcodes1::CodeRowsKeyDown(TDataRows*, int& Key, Qt::KeyboardModifiers) {
    if (Key != Qt::Key_F2)
        return;
    if (currentDataRow() != 0 && CodeRows->RowState() != rsEditing)
        CodeRows->editRow();
    Key = 0;
}

void TFcodes1::CodeRowsDrawCell(TDataRows*, QPainter& Canvas, int ACol, int ARow, const QRect& Rect,
                                TGridDrawState State) {
    const bool fixed = State & gdFixed;
    const bool selected = (State & gdSelected) && !fixed;
    QColor background = fixed      ? palette().color(QPalette::Button)
                        : selected ? palette().color(QPalette::Highlight)
                                   : QColor(Qt::white);
    QColor text = selected ? QColor(Qt::white) : QColor(Qt::black);
    QString shown = QString::fromStdString(CodeRows->Cells(ACol, ARow));
    if (ACol == colorCol && ARow > 0) {
        // The colour column shows the colour, never its number.
        shown.clear();
        const QColor code = colorFromValue(std::atoi(CodeRows->Cells(ACol, ARow).c_str()));
        if (!fixed)
            background =
                selected && code == QColor(Qt::white) ? palette().color(QPalette::Highlight) : code;
    }
    if (ARow == CodeRows->Row() && CodeRows->changedColumn(ACol)) {
        background = fixed ? palette().color(QPalette::Button) : QColor(240, 61, 61);
        text = selected ? QColor(Qt::white) : QColor(Qt::black);
    }
    Canvas.fillRect(Rect, background);
    Canvas.setPen(palette().color(QPalette::Mid));
    Canvas.drawLine(Rect.topRight(), Rect.bottomRight());
    Canvas.drawLine(Rect.bottomLeft(), Rect.bottomRight());
    Canvas.setPen(text);
    if (ACol == chargeCol)
        Canvas.drawText(Rect.adjusted(2, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, shown);
    else
        Canvas.drawText(Rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// ---------------------------------------------------------------- commands

int TFcodes1::currentDataRow() {
    return CodeRows->rowSelected();
}

std::string TFcodes1::commandCode(int& row) {
    row = currentDataRow();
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
    const int color = valueFromColor(ColorDialog1->currentColor()) & 0xFFFFFF;
    const std::string name = CodeEdits::provisionalName(color);
    conflictRule([&] {
        insertCode(query, name, color);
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
        removeCode(query, name);
        setChanged(true);
    });
    CodeRows->clearRow(row);
    CodeRows->refreshNext();
}

void TFcodes1::colors1Click() {
    int row = 0;
    const std::string name = commandCode(row);
    if (name.empty())
        return;
    const QColor current = colorFromValue(std::atoi(CodeRows->getData(colorCol, row).c_str()));
    CustomColors restore;
    ColorDialog1->setCurrentColor(current);
    CustomColors::offer(current);
    if (ColorDialog1->exec() != QDialog::Accepted)
        return;
    const int color = valueFromColor(ColorDialog1->currentColor()) & 0xFFFFFF;
    conflictRule([&] { query.execSQL(CodeEdits::colorStatement(query.dialect(), name, color)); });
    CodeRows->setData(std::to_string(color), colorCol, row);
    setChanged(true);
}
