// The windows under a light and a dark desktop palette: screenshots of the
// planner, the archive, the settings, the range, find and print dialogs and
// the About box for a person to look at (VELKORA_TEST_OUTPUT/looks), and the
// texts the program paints on its own fixed backgrounds measured in the
// pictures: each keeps at least 4.5:1 contrast with what lies under it.
// Run the program with QT_SCALE_FACTOR=2 for the same pictures at 2x.

#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "archive/personspage.h"
#include "controls/datarows.h"
#include "planner/aboutbox.h"
#include "planner/ffind.h"
#include "planner/fprint.h"
#include "planner/frange.h"
#include "platform/textcolour.h"
#include "settings/foptions.h"

#include "plannertest.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// A dark desktop palette, as dark themes give it.
QPalette darkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 30), text(232, 232, 232);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, QColor(60, 60, 64));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Highlight, QColor(38, 110, 190));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Light, QColor(90, 90, 94));
        p.setColor(group, QPalette::Midlight, QColor(75, 75, 78));
        p.setColor(group, QPalette::Mid, QColor(40, 40, 42));
        p.setColor(group, QPalette::Dark, QColor(20, 20, 22));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::PlaceholderText, QColor(150, 150, 150));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    return p;
}

// The contrast of the text in a picture of one control: between the colour
// most of it shows (the background) and the colour farthest from it (the
// text), as the eye reads the two.
double textContrast(const QImage& picture) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xFF000000u];
    if (counts.empty())
        return 0;
    const QColor background(
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first);
    double best = 1;
    for (const auto& [rgb, n] : counts)
        best = std::max(best, TextColour::contrast(QColor(rgb), background));
    return best;
}

class LooksTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        savedPalette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const QString out = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
        folderName =
            (out.isEmpty() ? QString::fromStdString(folder()) : out) + QStringLiteral("/looks");
        QDir().mkpath(folderName);
    }
    void TearDown() override {
        archive.reset();
        details.reset();
        QApplication::setPalette(savedPalette);
        PlannerWindowFixture::TearDown();
    }
    bool dark() const { return darkPalette_; }
    void usePalette(bool darkOne) {
        darkPalette_ = darkOne;
        QApplication::setPalette(darkOne ? darkPalette()
                                         : QApplication::style()->standardPalette());
        QApplication::processEvents();
    }

    // Saves a picture as <name>-light.png or <name>-dark.png (at 2x: -2x).
    void keep(const QPixmap& picture, const QString& name) {
        const QString scale = picture.devicePixelRatio() > 1.5 ? QStringLiteral("-2x") : QString();
        const QString path = folderName + QLatin1Char('/') + name +
                             (dark() ? QStringLiteral("-dark") : QStringLiteral("-light")) + scale +
                             QStringLiteral(".png");
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
    static QImage image(QWidget* widget) { return widget->grab().toImage(); }

    // The planner after a first run.
    TFmain1& startSeeded() {
        TFmain1& w = startPlanner();
        for (int i = 0; i < 100; ++i) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        return w;
    }

    QPalette savedPalette;
    bool darkPalette_ = false;
    QString folderName;
    std::unique_ptr<TFdetails1> details;
    std::unique_ptr<TFarchive1> archive;

    // Pictures and contrasts of every window under the current palette.
    void photograph(TFmain1& w);
};

// Answers message 14 of the first run with No.
class NoToQuestions {
public:
    NoToQuestions() {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                if (QAbstractButton* no = box->button(QMessageBox::No))
                    no->click();
        });
        timer.start(10);
    }
    QTimer timer;
};

TEST_P(LooksTest, TheWindowsAreReadableAndPhotographed) {
    NoToQuestions answers;
    usePalette(false);
    TFmain1& w = startSeeded();
    ASSERT_EQ(employees.size(), 10u);
    // One entry of each seeded code on Monday, one selected.
    const std::string client = addPerson("Miller", "Leeds");
    int hour = 8;
    int row = 0;
    for (int colour : {0x80FF00, 0xFF0080, 0x80FFFF, 0x0000FF}) {
        const std::string app = addApp(client, colour, "code " + std::to_string(colour));
        addEntry(employees[static_cast<std::size_t>(row++)].PERSONAL_ID, planDay(8, hour),
                 planDay(8, hour + 2), app);
        hour += 2;
    }
    db().commit();
    for (bool darkOne : {false, true}) {
        SCOPED_TRACE(darkOne ? "dark" : "light");
        usePalette(darkOne);
        photograph(w);
    }
}

void LooksTest::photograph(TFmain1& w) {
    details = std::make_unique<TFdetails1>();
    Fdetails1 = details.get();
    archive = std::make_unique<TFarchive1>();
    Farchive1 = archive.get();
    w.setCurrentDate(planDay(8));
    w.dayView1Click();
    w.resize(QSize(1000, 560).boundedTo(w.screen()->availableGeometry().size()));
    w.CountText->setText(QStringLiteral("3 selected"));
    w.EntryText->setText(QStringLiteral("Miller, Leeds: code 16711808"));
    QApplication::processEvents();
    keep(w.grab(), QStringLiteral("planner"));

    // The labels on their fixed white, the menu on the fixed window colour.
    EXPECT_GE(textContrast(image(w.CountText)), 4.5);
    EXPECT_GE(textContrast(image(w.EntryText)), 4.5);
    EXPECT_GE(textContrast(image(w.MainMenu)), 4.5);

    archive->show(); // its designed 800 x 577, smaller on a small screen
    QApplication::processEvents();
    EXPECT_TRUE(archive->screen()->availableGeometry().contains(archive->frameGeometry()));
    // Persons found while typing, the first one current.
    QTest::keyClicks(archive->Persons->Lastname, QStringLiteral("e"));
    QApplication::processEvents();
    keep(archive->grab(), QStringLiteral("archive"));
    for (QMenuBar* menu : archive->findChildren<QMenuBar*>())
        EXPECT_GE(textContrast(image(menu)), 4.5) << "archive menu";
    TDataRows* rows = archive->Persons->Rows;
    const QRect header = rows->CellRect(0, 0);
    EXPECT_GE(textContrast(rows->grab(header).toImage()), 4.5) << "list header";
    for (QLabel* label : archive->Persons->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) {
            EXPECT_GE(textContrast(image(label)), 4.5) << label->text().toStdString();
        }
    archive->hide();

    TFoptions1 options;
    options.show();
    QApplication::processEvents();
    keep(options.grab(), QStringLiteral("settings"));
    for (QMenuBar* menu : options.findChildren<QMenuBar*>())
        EXPECT_GE(textContrast(image(menu)), 4.5) << "settings menu";
    options.hide();

    auto photographDialog = [&](TFrange1& dialog, const QString& name) {
        dialog.setSpan(planDay(8, 8), planDay(12, 18));
        std::vector<std::string> out;
        QTimer::singleShot(0, [&] {
            keep(dialog.grab(), name);
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty()) {
                    EXPECT_GE(textContrast(image(label)), 4.5) << label->text().toStdString();
                }
            dialog.setModalResult(mrIgnore);
        });
        TDateTime from = planDay(8, 8), until = planDay(12, 18);
        dialog.view(from, until, out, 1, 1);
    };
    TFrange1 range;
    photographDialog(range, QStringLiteral("range"));
    TFfind1 find;
    photographDialog(find, QStringLiteral("find"));
    TFprint1 print;
    photographDialog(print, QStringLiteral("print"));

    QMessageBox about(QMessageBox::Information, QStringLiteral("Confirm..."),
                      QString::fromStdString(aboutText(w.databaseFile)), QMessageBox::Ok, &w);
    about.show();
    QApplication::processEvents();
    keep(about.grab(), QStringLiteral("about"));
}

// The pictures are the same on both engines: SQLite is enough.
INSTANTIATE_TEST_SUITE_P(SQLite, LooksTest, testing::Values(Engine::SQLite),
                         TestDatabase::engineName);

} // namespace
