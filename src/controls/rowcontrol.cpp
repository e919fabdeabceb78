/*
 * Puts the owner's consent in front of page changes made by left click, arrow, Home and End keys,
 * the wheel or Ctrl stepping. The tab bar works out which page a gesture would open and passes it
 * to CanChangeTo, which raises OnChanging. On a refusal the event is accepted and never reaches
 * QTabBar, so the page stays; otherwise the base class makes the change. Ctrl combinations arrive
 * in the control itself and go through SelectNextPage, which asks and then switches.
 */
#include "controls/rowcontrol.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>

// The tab bar lets every user gesture that would change the page ask the
// owner first; a veto swallows the gesture.
class RowControlTabBar : public QTabBar {
public:
    explicit RowControlTabBar(TRowControl* control) : QTabBar(control), control(control) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            const int index = tabAt(event->position().toPoint());
            // Only a press that would really change the page asks; one on the current tab, a
            // disabled tab or empty space goes straight to QTabBar.
            if (index >= 0 && index != currentIndex() && isTabEnabled(index) &&
                !control->CanChangeTo(index)) {
                event->accept();
                return;
            }
        }
        QTabBar::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (const int target = keyTarget(event->key());
            target >= 0 && target != currentIndex() && !control->CanChangeTo(target)) {
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }

#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override {
        const int delta =
            event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        // A positive delta steps back and a negative one forward; the horizontal delta counts only
        // when the vertical one is 0.
        const int target = delta == 0 ? -1 : control->steppedIndex(delta > 0 ? -1 : 1, false);
        if (target >= 0 && !control->CanChangeTo(target)) {
            event->accept();
            return;
        }
        QTabBar::wheelEvent(event);
    }
#endif

private:
    int keyTarget(int key) const {
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            return control->steppedIndex(-1, false);
        case Qt::Key_Right:
        case Qt::Key_Down:
            return control->steppedIndex(1, false);
        case Qt::Key_Home:
        case Qt::Key_End:
            return count() > 1 ? (key == Qt::Key_Home ? 0 : count() - 1) : -1;
        default:
            return -1;
        }
    }

    TRowControl* control;
};

TRowControl::TRowControl(QWidget* parent) : QTabWidget(parent) {
    // QTabWidget needs its own tab bar set before the first page is added.
    setTabBar(new RowControlTabBar(this));
}

int TRowControl::tabIndexAtGlobal(const QPoint& global) const {
    const QTabBar* bar = tabBar();
    const QPoint local = bar->mapFromGlobal(global);
    return bar->rect().contains(local) ? bar->tabAt(local) : -1;
}

bool TRowControl::CanChange() {
    return CanChangeTo(tabIndexAtGlobal(QCursor::pos()));
}

bool TRowControl::CanChangeTo(int target) {
    bool allowChange = true;
    if (OnChanging)
        OnChanging(this, allowChange, target);
    return allowChange;
}

int TRowControl::steppedIndex(int step, bool wrap) const {
    const int n = count();
    // tried limits the search to n candidates. With 4 pages, current 3, step 1 and wrap, i goes 4,
    // then 0; if page 0 is disabled or hidden, 1 is tried next. Without wrap the result is -1 at
    // once.
    for (int i = currentIndex() + step, tried = 0; tried < n; i += step, ++tried) {
        if (i < 0 || i >= n) {
            if (!wrap)
                return -1;
            i = (i + n) % n;
        }
        if (i == currentIndex())
            return -1;
        if (isTabEnabled(i) && isTabVisible(i))
            return i;
    }
    return -1;
}

void TRowControl::SelectNextPage(bool goForward) {
    const int target = steppedIndex(goForward ? 1 : -1, true);
    // setCurrentIndex does not raise OnChanging, so the question must come first.
    if (target >= 0 && CanChangeTo(target))
        setCurrentIndex(target);
}

void TRowControl::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+PageUp/PageDown step through the
    // pages; they ask like any other change.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    if (ctrl && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                 key == Qt::Key_PageDown)) {
        const bool back = key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                          (event->modifiers() & Qt::ShiftModifier);
        SelectNextPage(!back);
        // Accepted even when no page was opened, because QTabWidget would otherwise handle
        // Ctrl+Tab itself and step without asking.
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}
