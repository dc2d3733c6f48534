// Files dragged from another program onto the windows, through Qt's own drag
// loop driven by mouse events: what the program tells the drag's source.
#include "openfixture.h"

#include <QDrag>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include "databasewindow.h"
#include "spinuntil.h"

namespace {

// Qt's offscreen platform ends every drag at once, unanswered; the minimal
// platform runs Qt's own drag loop, as a desktop without its own drag
// protocol does. A test of a real drag runs again in a process of its own
// there, and passes when that run passes.
bool runsOnMinimalPlatform()
{
    return QGuiApplication::platformName() == QLatin1String("minimal");
}

void runAgainOnMinimalPlatform()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name());
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    ASSERT_TRUE(run.waitForStarted());
    if (!run.waitForFinished(120000)) {
        run.kill();
        run.waitForFinished();
        FAIL() << "the run on the minimal platform did not end";
    }
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

class FileDrag : public OpenFixture {
protected:
    // Drags the files from a window of another program to the point of the
    // target with the mouse, its button held, and lets go there; the action
    // the source is told.
    Qt::DropAction drag(const QStringList &paths_, Qt::DropActions offered_, QWidget *target_, const QPoint &at_)
    {
        QWidget source;
        source.setWindowTitle(QStringLiteral("File manager"));
        source.setGeometry(main->frameGeometry().right() + 20, main->y(), 120, 120);
        source.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&source));
        QWindow *window = main->windowHandle();
        const QPoint over = target_->mapTo(main.get(), at_);
        // The moves and the release arrive while the drag's own loop runs.
        bool released = false;
        QTimer::singleShot(20, [&] {
            QTest::mouseMove(window, over - QPoint(3, 3));
            QTimer::singleShot(20, [&] {
                QTest::mouseMove(window, over);
                QTimer::singleShot(20, [&] {
                    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, over);
                    released = true;
                });
            });
        });
        // A drag left hanging is given up, so the test cannot wait forever.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&] { QTest::keyClick(window, Qt::Key_Escape); });
        giveUp.start(20000);
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &p : paths_)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        auto *dragging = new QDrag(&source);
        dragging->setMimeData(data);
        const Qt::DropAction told = dragging->exec(offered_);
        EXPECT_TRUE(released) << "the drag ended before the button was let go";
        QApplication::processEvents();
        return told;
    }
};

// Whatever the source offers and Qt proposes (a Move first), a dropped file
// is taken as a Copy: the program only reads it, and a source told Move
// would delete the user's file. A source that offers no Copy is refused.
TEST_F(FileDrag, ADroppedFileIsTakenAsACopy)
{
    if (!runsOnMinimalPlatform()) {
        runAgainOnMinimalPlatform();
        return;
    }
    struct Case {
        const char *name;
        bool onTree; // else the Projects tab of the database window
        Qt::DropActions offered;
        Qt::DropAction told;
    };
    const Case cases[] = {
        {"onto the tree, Copy, Move and Link offered", true, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
         Qt::CopyAction},
        {"onto the tree, Copy and Move offered", true, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
        {"onto the Projects tab, Copy, Move and Link offered", false,
         Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction},
        {"onto the tree, only Move offered", true, Qt::MoveAction, Qt::IgnoreAction},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeEverything();
        QApplication::processEvents();
        auto *db = new CPolyraDatabase;
        db->showWindow();
        QApplication::processEvents();
        ASSERT_TRUE(db->getWindow());
        const std::string name = "Dropped " + std::to_string(++n);
        const QString file = writeProject(QStringLiteral("dropped%1.prp").arg(n), name);
        QWidget *target;
        QPoint at;
        if (c.onTree) {
            target = main->tree()->viewport();
            at = main->tree()->visualItemRect(db->getTreeNode()).center();
        } else {
            TFDatabase *window = db->getWindow();
            window->PageControl1->setCurrentWidget(window->TabProjects);
            QApplication::processEvents();
            target = window->ProjectList()->viewport();
            at = target->rect().center();
        }
        ASSERT_TRUE(target->isVisible());
        EXPECT_EQ(drag({file}, c.offered, target, at), c.told);
        ASSERT_TRUE(spinUntil([&] { return db->getProjectCount() > 0 || c.told == Qt::IgnoreAction; }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(namesIn(db), c.told == Qt::CopyAction ? std::vector<std::string>{name} : std::vector<std::string>{});
        EXPECT_TRUE(QFile::exists(file));
    }
    closeEverything();
}

} // namespace
