/*
 * Checks the main window's result tree, the enabling of its menu and popup commands, its delete,
 * hide, rename, print and system-information commands, and its Help command. The MainWindow
 * fixture gives each test its own settings, desktop data folder and recording message sink. It
 * points the window at a viewer library and a one-printer list before building and showing the
 * window, and it undoes these after the window is gone. Tests build databases of two projects,
 * select a tree node with the tree focused and events processed, then call the window's handlers
 * and read action states or the sink's requests. HelpCommand delays building the window so each
 * case can first choose the program folder; HelpThroughTheDesktop runs F1 in a separate process
 * against a private desktop.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "MessageSink.h"
#include "RegistryStore.h"
#include "TemporarySettings.h"
#include "Ucommoncalls.h"
#include "imagebuilder.h"
#include "openimage.h"
#include "qtappservices.h"
#include "databasewindow.h"
#include "printersetup.h"
#include "privatedesktop.h"
#include "recordingdesktop.h"
#include "uMainForm.h"
#include "uPolyraDatabase.h"
#include "uPolyraProject.h"
#include "settingskeys.h"
#include "spinuntil.h"
#include "treenode.h"

namespace {

// A main window with its own settings, desktop folder and message sink, and
// a viewer library that loads.
class MainWindow : public ::testing::Test {
protected:
    // The viewer library folder and the printer source are set before the window is constructed,
    // so the window sees them from the start.
    void SetUp() override
    {
        SetViewerLibraryDirectory(QString(SCORVISTA_STANDINS) + "/record");
        // One printer, "Office", which is also the default, so print-related commands have a
        // printer to find.
        SetPrinterStateSource([] {
            PrinterState s;
            s.printers = {"Office"};
            s.defaultPrinter = "Office";
            return s;
        });
        main = std::make_unique<TFMainForm>();
        main->show();
        // Anything the window reported while starting is dropped, so each test counts only the
        // requests its own steps cause.
        sink.requests.clear();
    }
    // The window is destroyed first, while the hooks it was built with are still in place; only
    // then are those hooks cleared, so the next test starts without them.
    void TearDown() override
    {
        main.reset();
        SetPrinterStateSource({});
        SetViewerLibraryDirectory(QString());
    }

    // Builds an image holding the basic items under the given name and turns it into a project, so
    // each project gets its name from that image.
    CPolyraProject *project(const std::string &name)
    {
        return projectOfImage(image::build(image::basicItems(name)));
    }
    // A database with two projects, its tree focused on the given node.
    CPolyraDatabase *database()
    {
        // The database is created on the heap and the tests delete it themselves; deleting it also
        // removes its node from the tree (see DatabasesAndProjectsGetTheirNodes). The first one
        // created in a test is named "Database1".
        auto *db = new CPolyraDatabase;
        db->addProject(project("First"));
        db->addProject(project("Second"));
        return db;
    }
    // Several commands depend on the tree having focus as well as on the current item. Processing
    // events lets the window update its selection-driven state before a handler runs.
    void select(QTreeWidgetItem *node)
    {
        main->tree()->setCurrentItem(node);
        main->tree()->setFocus();
        QApplication::processEvents();
    }
    // Looks up an action by its object name, so a misspelt name fails inside action() rather than
    // here.
    bool enabled(const char *name) { return main->action(name)->isEnabled(); }

    TemporarySettings settings;
    QTemporaryDir desktop;
    // Must be declared after desktop, because members are initialised in declaration order and
    // this one reads desktop.path(). It sends the desktop's per-user data into the temporary
    // folder for the lifetime of the test.
    ScopedEnvironment xdg{"XDG_DATA_HOME", desktop.path().toUtf8()};
    RecordingMessageSink sink;
    TQtAppServices services;
    // Declared last, so on destruction it goes before the services, sink and settings it may use.
    // TearDown normally resets it earlier.
    std::unique_ptr<TFMainForm> main;
};

TEST_F(MainWindow, StartsWithTheRootAndTheDatabasesNode)
{
    EXPECT_EQ(main->windowTitle(), "Scorvista2001 SE");
    ASSERT_EQ(main->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(main->rootNode()->text(0), "Scorvista2001 SE");
    EXPECT_EQ(main->databasesNode()->text(0), "Polyra2001 Databases");
    EXPECT_TRUE(main->rootNode()->isExpanded());
    EXPECT_TRUE(main->databasesNode()->isExpanded());
    // The tree pane, the splitter's first section, starts 145 pixels wide.
    EXPECT_EQ(main->findChild<QSplitter *>("Splitter1")->sizes().value(0), 145);
    EXPECT_TRUE(sink.requests.empty());
}

TEST_F(MainWindow, SavesItsPlacementWithTheTreeWidth)
{
    const int width = main->findChild<QSplitter *>("Splitter1")->sizes().value(0);
    main.reset();
    // Destroying the window writes its placement as six comma-separated fields, and the last field
    // is the tree width read above.
    const QString value = RegistryStore(programKey()).readString("Windows", "MainWindow");
    const QStringList fields = value.split(',');
    ASSERT_EQ(fields.size(), 6) << value.toStdString();
    EXPECT_EQ(fields[5], QString::number(width));
}

TEST_F(MainWindow, DatabasesAndProjectsGetTheirNodes)
{
    CPolyraDatabase *db = database();
    auto *node = static_cast<TTreeNode *>(db->getTreeNode());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->parent(), main->databasesNode());
    EXPECT_EQ(node->text(0), "Database1");
    EXPECT_EQ(node->stateImage(), TTreeNode::DatabaseImage);
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(node->child(1)->text(0), "Second");
    EXPECT_EQ(static_cast<TTreeNode *>(node->child(0))->stateImage(), TTreeNode::ProjectImage);
    // Deleting the database removes its node, leaving the databases node empty.
    delete db;
    EXPECT_EQ(main->databasesNode()->childCount(), 0);
}

TEST_F(MainWindow, MenuStatesFollowTheSelection)
{
    CPolyraDatabase *db = database();
    auto *dbNode = static_cast<TTreeNode *>(db->getTreeNode());
    struct Case {
        QTreeWidgetItem *node;
        bool focus;
        std::vector<std::pair<const char *, bool>> states;
    };
    // Each case selects a node and gives focus either to the tree or to the window. The fourth
    // case repeats the first project node without tree focus, and Copy, Cut and Delete then turn
    // off.
    const std::vector<Case> cases = {
        {dbNode->child(0), true,
         {{"MCopy", true}, {"MCut", true}, {"MDelete", true}, {"MShow", true}, {"MSubmit", true}, {"MPaste", false}, {"MHidden", true}}},
        {dbNode, true, {{"MCopy", true}, {"MCut", false}, {"MDelete", true}, {"MShow", false}, {"MSubmit", false}}},
        {main->databasesNode(), true, {{"MCopy", false}, {"MDelete", false}}},
        {dbNode->child(0), false, {{"MCopy", false}, {"MCut", false}, {"MDelete", false}}},
    };
    for (const Case &c : cases) {
        main->tree()->setCurrentItem(c.node);
        if (c.focus)
            main->tree()->setFocus();
        else
            main->setFocus();
        QApplication::processEvents();
        // Recomputes the action states as opening the menu would, for the current selection and
        // focus.
        main->MViewClick();
        for (auto [name, state] : c.states)
            EXPECT_EQ(enabled(name), state) << name << " on " << c.node->text(0).toStdString();
    }
    // The File menu: print only for projects, closing only with child windows.
    select(dbNode->child(0));
    // The File menu's states are recomputed separately; for a project, Print is on and Close is
    // off because no child window is open.
    main->File1Click();
    EXPECT_TRUE(enabled("MPrint"));
    EXPECT_FALSE(enabled("MClose"));
    select(dbNode);
    main->File1Click();
    EXPECT_FALSE(enabled("MPrintPreview"));
}

TEST_F(MainWindow, PopupOffersWhatTheNodeAllows)
{
    CPolyraDatabase *db = database();
    auto *dbNode = static_cast<TTreeNode *>(db->getTreeNode());
    select(dbNode);
    // Opening the popup recomputes its actions. For a database node, Delete, Show, Rename and
    // preview are on, while Print, Cut, Hidden and Paste are off.
    main->TreePopupPopup();
    for (auto [name, state] : {std::pair{"PDelete", true}, {"PShow", true}, {"PRename", true}, {"PPrint", false},
                               {"PCut", false}, {"PHidden", false}, {"PrintPreview1", true}, {"PPaste", false}})
        EXPECT_EQ(enabled(name), state) << name;
    select(dbNode->child(1));
    main->TreePopupPopup();
    for (auto [name, state] : {std::pair{"PDelete", true}, {"PPrint", true}, {"PCut", true}, {"PHidden", true},
                               {"PSystemInfo", true}, {"PProperties", true}, {"PSubmit", true}})
        EXPECT_EQ(enabled(name), state) << name;
    // The root node carries no data, so it can be neither deleted nor renamed.
    select(main->rootNode());
    main->TreePopupPopup();
    EXPECT_FALSE(enabled("PDelete"));
    EXPECT_FALSE(enabled("PRename"));
}

// Shift+F10 opens the tree's popup as the Menu key does (whose press the
// desktop hands over as a context-menu request): at the current node, with
// that node's commands.
TEST_F(MainWindow, ShiftF10AndTheMenuKeyOpenThePopupAtTheCurrentNode)
{
    CPolyraDatabase *db = database();
    QTreeWidget *tree = main->tree();
    // The window must be active so that key presses and focusWidget() reach the tree.
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    struct Case {
        const char *key;
        bool menuKey;
    };
    for (const Case &c : {Case{"Shift+F10", false}, Case{"Menu", true}}) {
        SCOPED_TRACE(c.key);
        QTreeWidgetItem *node = db->getTreeNode()->child(1);
        select(node);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_EQ(focus, tree);
        if (c.menuKey) {
            // The Menu key is imitated by sending a keyboard-reason context-menu event at the
            // centre of the tree's cursor rectangle, which is the event the desktop delivers.
            const QPoint at = tree->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, at, tree->mapToGlobal(at));
            QApplication::sendEvent(focus, &request);
        } else {
            QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
        }
        QApplication::processEvents();
        auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_EQ(shown, main->treePopup());
        EXPECT_EQ(tree->currentItem(), node);
        const QRect row = tree->visualItemRect(node);
        // The popup's top-left corner must lie within the current row, taken in global
        // coordinates.
        EXPECT_TRUE(QRect(tree->viewport()->mapToGlobal(row.topLeft()), row.size()).contains(shown->pos()))
            << shown->pos().x() << "," << shown->pos().y();
        for (const char *name : {"PRename", "PHidden", "PSystemInfo", "PProperties"})
            EXPECT_TRUE(enabled(name)) << name;
        // Escape closes the popup before the next round, which checks that no popup remains.
        QTest::keyClick(shown, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // F10 alone opens no popup.
    select(db->getTreeNode()->child(0));
    QTest::keyClick(tree, Qt::Key_F10);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Closes any popup that was left open so it cannot disturb teardown or later tests.
    if (QWidget *left = QApplication::activePopupWidget())
        left->close();
    delete db;
}

TEST_F(MainWindow, DeleteAsksForEveryObject)
{
    struct Case {
        MessageAnswer answer;
        int left;
    };
    // Every case uses a fresh database. Yes and All remove "First" and leave 1 project; No and
    // Cancel keep both. Each delete asks exactly one question.
    for (const Case &c : {Case{MessageAnswer::Yes, 1}, Case{MessageAnswer::No, 2}, Case{MessageAnswer::Cancel, 2},
                          Case{MessageAnswer::All, 1}}) {
        CPolyraDatabase *db = database();
        select(db->getTreeNode()->child(0));
        sink.requests.clear();
        sink.answers = {c.answer};
        main->MDeleteClick();
        ASSERT_EQ(sink.requests.size(), 1u);
        EXPECT_EQ(sink.requests[0].text, "Delete Project : \"First\" ?");
        EXPECT_EQ(db->getProjectCount(), c.left);
        delete db;
    }
    // Deleting a database node asks about the database itself, and answering Yes leaves no open
    // database.
    CPolyraDatabase *db = database();
    select(db->getTreeNode());
    sink.answers = {MessageAnswer::Yes};
    main->MDeleteClick();
    EXPECT_EQ(sink.requests.back().text, "Delete Database : \"Database1\" ?");
    EXPECT_TRUE(CBasicDatabase::openDatabases().empty());
}

TEST_F(MainWindow, HiddenTogglesTheProjectAndItsNode)
{
    CPolyraDatabase *db = database();
    auto *node = static_cast<TTreeNode *>(db->getTreeNode()->child(0));
    CBasicProject *p = node->project();
    select(node);
    main->TreePopupPopup();
    main->action("PHidden")->trigger();
    EXPECT_TRUE(p->isHidden());
    // Hiding replaces the node, so it is fetched again from the project; its state image then
    // shows it as hidden.
    node = static_cast<TTreeNode *>(p->getTreeNode());
    EXPECT_EQ(node->stateImage(), TTreeNode::HiddenImage);
    select(node);
    main->TreePopupPopup();
    // The popup reflects the hidden state as a checked Hidden action, and triggering it again
    // shows the project once more.
    EXPECT_TRUE(main->action("PHidden")->isChecked());
    main->action("PHidden")->trigger();
    EXPECT_FALSE(p->isHidden());
    delete db;
}

TEST_F(MainWindow, RenamingInTheTree)
{
    CPolyraDatabase *a = database();
    auto *b = new CPolyraDatabase;
    // A second database named "Other" is there for the third rename case to clash with.
    b->rename("Other", nullptr);
    // F2 on nodes without data starts nothing.
    select(main->rootNode());
    main->PRenameClick();
    EXPECT_FALSE(main->tree()->isPersistentEditorOpen(main->rootNode()));

    struct Case {
        QString typed;
        std::string result;
    };
    // An accepted name is kept. An empty name leaves the previous one, "Lab". A name that differs
    // from "Other" only in case becomes "other1".
    for (const Case &c : {Case{"Lab", "Lab"}, Case{"", "Lab"}, Case{"other", "other1"}}) {
        auto *node = static_cast<TTreeNode *>(a->getTreeNode());
        select(node);
        main->PRenameClick();
        node->setText(0, c.typed);
        // Applies the text typed into the node as the end of an in-place edit would.
        main->MainTreeEdited(node);
        EXPECT_EQ(a->getName(), c.result) << c.typed.toStdString();
        EXPECT_EQ(node->text(0).toStdString(), c.result);
    }
    auto *projectNode = a->getTreeNode()->child(0);
    select(projectNode);
    main->PRenameClick();
    // The project's name comes back as the single Latin-1 byte 0xE9, so an accented name typed in
    // the tree is stored as Latin-1.
    projectNode->setText(0, QString::fromUtf8("R\u00E9sultat"));
    main->MainTreeEdited(projectNode);
    EXPECT_EQ(a->getProject(0)->getName(), "R\xE9sultat");
    delete a;
    delete b;
}

// The databases node has no report, so Print only shows a message.
TEST_F(MainWindow, PrintRefusesWhatHasNoReport)
{
    CPolyraDatabase *db = database();
    select(main->databasesNode());
    main->MPrintClick();
    ASSERT_EQ(sink.requests.size(), 1u);
    EXPECT_EQ(sink.requests[0].text,
              "No Project or Database selected.\nPlease select a Project or Database from the Result Tree on the left.");
    delete db;
}

TEST_F(MainWindow, SystemInfoGoesToTheViewerLibrary)
{
    CPolyraDatabase *db = database();
    select(db->getTreeNode()->child(0));
    main->action("PSystemInfo")->trigger();
    // The project holds no block: the user is told instead of the viewer being called.
    ASSERT_EQ(sink.requests.size(), 1u);
    EXPECT_EQ(sink.requests[0].text, "This project holds no system information.");
    delete db;
}

// ---- Help ---------------------------------------------------------------------

// The main window of a program directory of the test's choice: the built
// program's own folder, or one without the page.
class HelpCommand : public MainWindow {
protected:
    // Left empty so that startIn can set the program folder before the window is built.
    void SetUp() override {}
    // Closes a menu a test left open, then tears down the window and the hooks before clearing the
    // program folder.
    void TearDown() override
    {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
        MainWindow::TearDown();
        TFMainForm::SetProgramDirectory(QString());
    }
    void startIn(const QString &folder_)
    {
        // The program folder decides where the window looks for its help page.
        TFMainForm::SetProgramDirectory(folder_);
        MainWindow::SetUp();
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        main->tree()->setFocus();
        QApplication::processEvents();
    }
    // Keys go where a user's keys go: to the focused widget.
    static void press(Qt::Key key_, Qt::KeyboardModifiers modifiers_ = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, key_, modifiers_);
        QApplication::processEvents();
    }
    // Alt+H opens the Help menu, H chooses "Help topics".
    void chooseHelpTopicsFromTheMenu()
    {
        // Alt+H must open exactly the window's Help menu.
        press(Qt::Key_H, Qt::AltModifier);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_EQ(menu, main->menu("Help1"));
        // H picks "Help topics", which closes the menu.
        QTest::keyClick(menu, Qt::Key_H);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    static QString builtPage() { return QStringLiteral(SCORVISTA_PROGRAM_FOLDER "/Help/Scorvista2001.htm"); }
};

// With the page present, both F1 and the menu open its file URL without a message. Without the
// page, the desktop is not called and the message gives the system's text. When the desktop cannot
// open the page, the message gives the desktop's reason.
TEST_F(HelpCommand, F1AndTheMenuHandTheBuiltPageToTheDesktop)
{
    ASSERT_TRUE(QFileInfo(builtPage()).isFile()) << builtPage().toStdString();
    const QUrl page = QUrl::fromLocalFile(QFileInfo(builtPage()).absoluteFilePath());
    QTemporaryDir withoutPage;
    struct Case {
        const char *road;
        bool fromMenu;
        QString folder;
        bool desktopOpens;
        std::vector<QUrl> opened;
        QStringList messages;
    };
    const QString built = QStringLiteral(SCORVISTA_PROGRAM_FOLDER);
    // The reason is the desktop's, not a number.
    const Case cases[] = {
        {"F1", false, built, true, {page}, {}},
        {"Help menu", true, built, true, {page}, {}},
        {"F1 without the page", false, withoutPage.path(), true, {},
         {"Error opening Help-file. (The system cannot find the file specified.)"}},
        {"F1 with nothing to open the page", false, built, false, {page},
         {"Error opening Help-file. (No application opens HTML documents)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        startIn(c.folder);
        // A recording desktop is made per round and answers with the case's result and the fixed
        // reason.
        RecordingDesktop desktop;
        desktop.result = c.desktopOpens;
        desktop.reason = "No application opens HTML documents";
        if (c.fromMenu)
            chooseHelpTopicsFromTheMenu();
        else
            press(Qt::Key_F1);
        EXPECT_EQ(desktop.opened, c.opened);
        QStringList texts;
        for (const MessageRequest &r : sink.requests)
            texts << r.text;
        EXPECT_EQ(texts, c.messages);
        // Each round tears down its own window, so the next startIn builds a new one with that
        // round's folder.
        MainWindow::TearDown();
    }
}

// F1 in a main window of its own process, whose desktop is a private one
// with one application, which writes down the file it was started on: with
// that application for pictures only, there is none for HTML and the box
// gives the desktop's reason; with it for HTML, the desktop starts it on the
// built page.
TEST(HelpThroughTheDesktop, F1UsesTheDesktopsApplicationOrSaysWhyNot)
{
    // The helper opens the page by its absolute path, which is what the application should write
    // down.
    const QString page = QFileInfo(QStringLiteral(SCORVISTA_PROGRAM_FOLDER "/Help/Scorvista2001.htm")).absoluteFilePath();
    struct Case {
        const char *name;
        bool withViewer;
    };
    for (const Case &c : {Case{"NoApplicationForHtml", false}, Case{"AnApplicationForHtml", true}}) {
        SCOPED_TRACE(c.name);
        PrivateDesktop desktop;
        // Registers the single application for either HTML or PNG only; it is started with the
        // file as its argument.
        ASSERT_TRUE(desktop.setUp({c.withViewer ? QStringLiteral("text/html") : QStringLiteral("image/png")}, "%f"));
        const QString &opened = desktop.opened;
        // Runs F1 in a separate process with the built program folder and collects its output
        // lines.
        const PrivateDesktop::Run run = desktop.runHelpHelper({SCORVISTA_PROGRAM_FOLDER});
        const QStringList &lines = run.lines;
        SCOPED_TRACE(run.errors.toStdString());
        // The helper's last line, "done", shows that it ran to the end.
        ASSERT_EQ(lines.value(lines.size() - 1), "done");
        const QStringList help = lines.filter("message Error opening Help-file.");
        if (c.withViewer) {
            EXPECT_TRUE(help.isEmpty()) << help.join('|').toStdString();
            // The application runs on its own, so the test waits up to 10 seconds for the file it
            // writes.
            ASSERT_TRUE(spinUntil([&] { return QFile::exists(opened); }, 10000));
            QFile file(opened);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(file.readAll()), page);
        } else {
            ASSERT_EQ(help.size(), 1) << lines.join('|').toStdString();
            // Takes the text after the message's opening, for example "No application ...)". It
            // must end with the closing bracket, mention an application, and not be a bare number.
            const QString reason = help[0].mid(QString("message Error opening Help-file. (").size());
            EXPECT_TRUE(reason.endsWith(')')) << reason.toStdString();
            EXPECT_TRUE(reason.contains("application", Qt::CaseInsensitive)) << reason.toStdString();
            bool number = false;
            reason.chopped(1).toInt(&number);
            EXPECT_FALSE(number);
            // The application for pictures was not started on the page.
            EXPECT_FALSE(QFile::exists(opened) || QFile::exists(opened + ".part"));
        }
    }
}

// The page calls the commands what the program calls them, and explains
// what the program's texts send the user to it for.
TEST_F(HelpCommand, ThePageNamesTheCommandsAsTheProgramDoes)
{
    startIn(QStringLiteral(SCORVISTA_PROGRAM_FOLDER));
    QFile file(builtPage());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text a reader sees: no tags, one blank between words.
    QString page = QString::fromLatin1(file.readAll());
    page.remove(QRegularExpression("<[^>]*>"));
    // "&amp;" is decoded last so that text such as "&amp;lt;" becomes "&lt;" and not "<".
    page.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
    // Collapses line breaks and runs of spaces so that captions match across the HTML's wrapping.
    page = page.simplified();

    QStringList named;
    // A database window with no database and no parent, built only to read its chart popup's
    // captions.
    TFDatabase window(nullptr, nullptr);
    for (QAction *item : window.ChartPopup->actions())
        if (!item->isSeparator())
            named << item->text();
    QPrinter printer;
    named << TFPrinterSetup(printer).windowTitle() << TFPrinterSetup::pdfEntryText();
    named << main->action("PDetails")->text() << main->action("MPrintsettings")->text();
    // The database's text type, as its save dialog offers it.
    CPolyraDatabase database;
    CSaveDialogSetup save;
    database.setupSaveDialog(save);
    // The filter alternates descriptions and patterns separated by '|'; the first piece containing
    // ".txt" is the text entry.
    named << QString::fromStdString(save.filter).split('|').filter(".txt").value(0);
    for (const QString &caption : named) {
        // Drops the '&' mnemonic markers, which a reader of the page does not see.
        const QString plain = QString(caption).remove('&');
        EXPECT_TRUE(page.contains(plain)) << plain.toStdString();
    }

    // What the exported and copied tables say the help explains.
    QStringList notice;
    // The notice added to exported and copied tables points to the help, which must have the
    // matching section.
    AppendResultNotice(notice, false);
    ASSERT_TRUE(notice.value(0).contains("help explains how to export"));
    EXPECT_TRUE(page.contains("Exporting the description of the testing environment"));
    // The picture viewer's Full screen, the Window menu's Cascade and Tile,
    // and the folder the file dialogs open in, as they behave.
    for (const char *behaviour :
         {"Full screen (Ctrl+U): hides the side panel and maximises the viewer's window",
          "a new round starts at the top-left corner; the current window stays current and in front",
          "Tile (a maximised window is restored first; the current window stays current)",
          "DefaultPath: the folder of the file last chosen in the Open dialog (the first, when several are chosen "
          "together) or in a database's Save dialog"})
        EXPECT_TRUE(page.contains(behaviour)) << behaviour;
}

// The page is plain 7-bit text, so it reads the same as Windows-1252 or as
// UTF-8, whatever a browser takes it for.
TEST_F(HelpCommand, ThePageBesideTheProgramIsPlainAsciiHtml)
{
    QFile file(builtPage());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << builtPage().toStdString();
    const QByteArray page = file.readAll();
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("<title>Scorvista2001 SE Help</title>"));
    // Every byte must be tab, LF, CR or printable ASCII from 0x20 to 0x7E; the first other byte
    // stops the test and reports its value and offset.
    for (qsizetype i = 0; i < page.size(); ++i) {
        const auto c = static_cast<unsigned char>(page[i]);
        ASSERT_TRUE(c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F))
            << "byte " << int(c) << " at " << i;
    }
}

} // namespace
