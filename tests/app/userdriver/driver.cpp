// Preloaded into the program (LD_PRELOAD), it plays the user: each message
// box is answered by Enter to its focused button, then the database window's
// tab named by SCORVISTA_DRIVER_TAB is clicked once the program is back in
// its own event loop. It prints, one a line:
//   message TEXT   the text of each box answered
//   tab-cpu-ms N   the program's processor time once the tab was painted
//   failed WHAT    what could not be done
// and then ends the program, with exit status 0 when the tab was reached
// (and 1 when it was not within three minutes).
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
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
    Driver() : QObject(qApp), tab(qEnvironmentVariable("SCORVISTA_DRIVER_TAB"))
    {
        connect(&timer, &QTimer::timeout, this, &Driver::step);
        timer.start(20);
        since.start();
    }

private:
    void step()
    {
        if (since.hasExpired(180000)) {
            std::printf("failed reach the tab\n");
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
    QString tab;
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
