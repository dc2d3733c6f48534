// Files dragged from another program onto the windows, through Qt's own drag
// loop driven by mouse events: what the program tells the drag's source.
#include "openfixture.h"

#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include "databasewindow.h"
#include "projectwindow.h"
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

// The text fields of the windows: a database's name, a project's name and
// comments, and the network settings.
enum class Field { DatabaseName, ProjectName, ProjectComments, UploadHost, ProxyHost };

struct FieldCase {
    const char *name;
    Field field;
};

const FieldCase textFields[] = {
    {"the database window's name", Field::DatabaseName},
    {"the project window's description", Field::ProjectName},
    {"the project window's comments", Field::ProjectComments},
    {"the network settings' upload host", Field::UploadHost},
    {"the network settings' proxy host", Field::ProxyHost},
};

class FileDrag : public OpenFixture {
protected:
    // Drags the data from a window of another program to the point of the
    // target with the mouse, its button held, and lets go there; the action
    // the source is told.
    Qt::DropAction drag(QMimeData *data_, Qt::DropActions offered_, QWidget *target_, const QPoint &at_)
    {
        QWidget *targetWindow = target_->window();
        QWidget source;
        source.setWindowTitle(QStringLiteral("File manager"));
        source.setGeometry(targetWindow->frameGeometry().right() + 20, targetWindow->y(), 120, 120);
        source.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&source));
        QWindow *window = targetWindow->windowHandle();
        const QPoint over = target_->mapTo(targetWindow, at_);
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
        auto *dragging = new QDrag(&source);
        dragging->setMimeData(data_);
        const Qt::DropAction told = dragging->exec(offered_);
        EXPECT_TRUE(released) << "the drag ended before the button was let go";
        QApplication::processEvents();
        return told;
    }
    // Files as a file manager drags them: their addresses, and their paths
    // as text too.
    static QMimeData *filesData(const QStringList &paths_, bool asText_ = false)
    {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &p : paths_)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        if (asText_)
            data->setText(paths_.join(QLatin1Char('\n')));
        return data;
    }
    Qt::DropAction drag(const QStringList &paths_, Qt::DropActions offered_, QWidget *target_, const QPoint &at_)
    {
        return drag(filesData(paths_), offered_, target_, at_);
    }
    // A database window with one project, on the tab of the field, and the
    // window of the field shown; the widget that takes the drop.
    QWidget *showField(Field field_)
    {
        closeEverything();
        QApplication::processEvents();
        fieldDatabase = new CPolyraDatabase;
        CPolyraProject *shown = makeProject("Shown");
        shown->setDescription("Kept comments");
        fieldDatabase->addProject(shown);
        fieldDatabase->setModified(false);
        fieldDatabase->showWindow();
        QApplication::processEvents();
        TFDatabase *window = fieldDatabase->getWindow();
        EXPECT_TRUE(window);
        if (!window)
            return nullptr;
        window->PageControl1->setCurrentWidget(window->TabProperties);
        QApplication::processEvents();
        switch (field_) {
        case Field::DatabaseName:
            return window->EDescription;
        case Field::ProjectName:
        case Field::ProjectComments: {
            shown->showWindow();
            QApplication::processEvents();
            TFProject *project = shown->getWindow();
            EXPECT_TRUE(project && QTest::qWaitForWindowExposed(project));
            if (!project)
                return nullptr;
            project->move(main->pos() + QPoint(40, 40));
            QApplication::processEvents();
            if (field_ == Field::ProjectName)
                return project->EDescription;
            return project->MComments->viewport();
        }
        case Field::UploadHost:
        case Field::ProxyHost: {
            main->findChild<QAction *>("CorvalincomSettings1")->trigger();
            QApplication::processEvents();
            settingsDialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("UplinkNetSettings") && w->isVisible())
                    settingsDialog = w;
            EXPECT_TRUE(settingsDialog && QTest::qWaitForWindowExposed(settingsDialog));
            if (!settingsDialog)
                return nullptr;
            settingsDialog->move(main->pos() + QPoint(40, 40));
            QApplication::processEvents();
            return settingsDialog->findChild<QLineEdit *>(field_ == Field::UploadHost ? "Host" : "ProxyHost");
        }
        }
        return nullptr;
    }
    void TearDown() override
    {
        if (settingsDialog)
            settingsDialog->close();
        closeEverything();
        QApplication::processEvents();
        OpenFixture::TearDown();
    }
    // A point inside the field that the screen shows: the database
    // window is wider than the main window.
    static QPoint inside(QWidget *target_) { return QPoint(std::min(16, target_->width() / 2), target_->height() / 2); }
    static QString textOf(QWidget *target_)
    {
        if (auto *line = qobject_cast<QLineEdit *>(target_))
            return line->text();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(target_->parentWidget()))
            return memo->toPlainText();
        return QString();
    }

    CPolyraDatabase *fieldDatabase = nullptr;
    QPointer<QWidget> settingsDialog;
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

// A file manager offers a dragged file as text too, and proposes a Move. A
// text field would type the file's path and tell the source Move, which
// then deletes the user's file. The text fields leave such a drag to the
// window: the database window and the project window hand it to the main
// window, which opens the file as a Copy; a dialog refuses it. Text alone
// is still typed where it falls.
TEST_F(FileDrag, OntoATextFieldAFileIsOpenedAsACopyAndTextIsTyped)
{
    if (!runsOnMinimalPlatform()) {
        runAgainOnMinimalPlatform();
        return;
    }
    int n = 0;
    for (const FieldCase &c : textFields) {
        for (const bool file : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (file ? ", a file" : ", text"));
            QWidget *target = showField(c.field);
            ASSERT_TRUE(target && target->isVisible());
            const QString before = textOf(target);
            const bool opens = file && c.field != Field::UploadHost && c.field != Field::ProxyHost;
            std::vector<std::string> names{"Shown"};
            if (file) {
                const std::string name = "Dropped " + std::to_string(++n);
                const QString path = writeProject(QStringLiteral("dropped%1.prp").arg(n), name);
                EXPECT_EQ(drag(filesData({path}, true), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, target,
                               inside(target)),
                          opens ? Qt::CopyAction : Qt::IgnoreAction);
                EXPECT_TRUE(spinUntil([&] { return fieldDatabase->getProjectCount() > 1 || !opens; }, 5000));
                QApplication::processEvents();
                EXPECT_EQ(textOf(target), before);
                EXPECT_TRUE(QFile::exists(path));
                if (opens)
                    names.push_back(name);
            } else {
                auto *data = new QMimeData;
                data->setText(QStringLiteral("dragged words"));
                EXPECT_NE(drag(data, Qt::CopyAction | Qt::MoveAction, target, inside(target)), Qt::IgnoreAction);
                EXPECT_TRUE(textOf(target).contains(QStringLiteral("dragged words"))) << textOf(target).toStdString();
            }
            EXPECT_EQ(namesIn(fieldDatabase), names);
            if (settingsDialog)
                settingsDialog->close();
        }
    }
}

} // namespace
