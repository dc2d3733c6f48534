// Preloaded into the program (LD_PRELOAD), it plays the user: each message
// box is answered by Enter to its focused button, then, once the program is
// back in its own event loop, the database window's tab named by
// SCORVISTA_DRIVER_TAB is clicked, or without one the steps of
// SCORVISTA_DRIVER_KEYS are taken one by one, separated by blanks: a key as
// a key sequence names it ("Ctrl+S", "Alt+F", "Up"), pressed in the open menu
// or else in the widget with the focus, or "window", which waits for a
// current MDI child window.
// It prints, one a line:
//   message TEXT   the text of each box answered
//   tab-cpu-ms N   the program's processor time once the tab was painted
//   window TITLE   the title of the current child window, at a "window" step
//   done           the last step was taken and its boxes answered
//   failed WHAT    what could not be done
// and then ends the program, with exit status 0 when the tab was reached or
// the steps were taken (and 1 when the tab was not reached within three
// minutes, or a step not taken within half a minute of the one before).
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long cpuMs()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<long long>(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

[[noreturn]] void end(int status_)
{
    std::fflush(stdout);
    std::_Exit(status_);
}

QTabBar *barWithTab(const QString &text_, int &index_)
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *bar = qobject_cast<QTabBar *>(widget); bar && bar->isVisible())
            for (int i = 0; i < bar->count(); ++i)
                if (QString(bar->tabText(i)).remove(QLatin1Char('&')) == text_) {
                    index_ = i;
                    return bar;
                }
    return nullptr;
}

class Driver : public QObject {
public:
    Driver()
        : QObject(qApp), tab(qEnvironmentVariable("SCORVISTA_DRIVER_TAB")),
          keys(qEnvironmentVariable("SCORVISTA_DRIVER_KEYS").split(QLatin1Char(' '), Qt::SkipEmptyParts))
    {
        connect(&timer, &QTimer::timeout, this, &Driver::step);
        timer.start(20);
        since.start();
        stepSince.start();
    }

private:
    void step()
    {
        if (!tab.isEmpty() && since.hasExpired(180000)) {
            std::printf("failed reach the tab\n");
            end(1);
        }
        // A step waits for what an earlier one brings at most half a minute.
        if (tab.isEmpty() && !keys.isEmpty() && stepSince.hasExpired(30000)) {
            std::printf("failed take the step %s\n", qPrintable(keys.front()));
            end(1);
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            answer(modal);
            return;
        }
        // A box's own event loop may still be ending: the program acts on
        // its answer once it is back in its own.
        if (QThread::currentThread()->loopLevel() != 1)
            return;
        if (tab.isEmpty()) {
            takeStep();
            return;
        }
        int index = -1;
        QTabBar *bar = barWithTab(tab, index);
        if (!bar)
            return;
        if (bar->currentIndex() != index) {
            if (clicked)
                return;
            clicked = true;
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
            return;
        }
        if (!clicked) {
            std::printf("failed click the tab: it was shown already\n");
            end(1);
        }
        // Every window painted, as the screen would have it.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->grab();
        std::printf("tab-cpu-ms %lld\n", cpuMs());
        end(0);
    }

    void takeStep()
    {
        if (pressing)
            return;
        if (keys.isEmpty()) {
            std::printf("done\n");
            end(0);
        }
        if (keys.front() == QLatin1String("window")) {
            for (QWidget *widget : QApplication::allWidgets())
                if (auto *area = qobject_cast<QMdiArea *>(widget); area && area->currentSubWindow()) {
                    std::printf("window %s\n", qPrintable(area->currentSubWindow()->windowTitle()));
                    std::fflush(stdout);
                    keys.removeFirst();
                    stepSince.restart();
                    return;
                }
            return;
        }
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        // The program's window is not shown and active yet.
        if (!target)
            return;
        const QKeySequence sequence(keys.front());
        if (sequence.count() != 1) {
            std::printf("failed read the key %s\n", qPrintable(keys.front()));
            end(1);
        }
        keys.removeFirst();
        stepSince.restart();
        // Pressed outside this timer's call, which cannot come again while it
        // runs: the key may open a box, which the next calls answer.
        const QPointer<QWidget> pressed(target);
        pressing = true;
        QTimer::singleShot(0, this, [this, pressed, sequence] {
            if (pressed)
                QTest::keyClick(pressed, sequence[0].key(), sequence[0].keyboardModifiers());
            pressing = false;
        });
    }

    void answer(QWidget *modal_)
    {
        auto *box = qobject_cast<QMessageBox *>(modal_);
        if (!box) {
            std::printf("failed answer a %s\n", modal_->metaObject()->className());
            end(1);
        }
        QWidget *focus = QApplication::focusWidget();
        if (!box->isVisible() || !focus || focus->window() != box)
            return;
        std::printf("message %s\n", qPrintable(box->text()));
        std::fflush(stdout);
        QTest::keyClick(focus, Qt::Key_Return);
        if (box->isVisible()) {
            std::printf("failed answer the box by Enter\n");
            end(1);
        }
    }

    QTimer timer;
    QElapsedTimer since;
    QElapsedTimer stepSince;
    QString tab;
    QStringList keys;
    bool pressing = false;
    bool clicked = false;
};

void startDriver()
{
    // Programs the program starts (the desktop's tools) run without it.
    unsetenv("LD_PRELOAD");
    new Driver;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
