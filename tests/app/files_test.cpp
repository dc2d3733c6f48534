/*
 * Tests the program's file handling through its main window: opening by path, list files whose
 * lines (a leading "&" marks a list) name further files, the Open and Save dialogs, saving by
 * extension, text export, Copy, Cut and Paste of projects between databases, and dropped files.
 * The Files fixture writes databases and projects to disk and answers the file dialog with fixed
 * choices, recording each request. It also sends drag-and-drop events straight to the main window.
 * Each test builds databases on the heap, drives the main window or the free functions, then
 * checks the projects, the files on disk and the messages the fixture reports. Tests clear
 * sink.requests before a step whose messages they count, so that earlier steps add nothing.
 */
#include "openfixture.h"
#include "treenode.h"

#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include "Cp1252.h"
#include "defaultfolder.h"
#include "projectload.h"
#include "recentfilelist.h"
#include "uexception.h"

namespace {

// Adds helpers to OpenFixture. requests collects each request passed to the dialog runner set by
// answerDialogWith, so a test can check the title, filters, folder and flags the program asked
// for.
class Files : public OpenFixture {
protected:
    // A database file with two projects, written by the program itself.
    QString writeDatabase(const QString &fileName)
    {
        // Only the saved file outlives this helper: the database is deleted once written, so
        // opening the file later builds new objects rather than finding these.
        auto *db = new CPolyraDatabase;
        db->addProject(makeProject("One"));
        db->addProject(makeProject("Two"));
        const QString path = files.filePath(fileName);
        // A failed save marks the test failed but the path is still returned, so the caller goes
        // on and fails on its own checks.
        EXPECT_TRUE(db->saveToFile(ToFilePath(path)));
        delete db;
        return path;
    }
    // The dialog runner answers with the given files and keeps the request.
    void answerDialogWith(const QStringList &chosen)
    {
        // chosen is captured by value, so the answer outlives this call. An empty list stands for
        // a cancelled dialog, as the Save As and Open tests use it. Tests call this again between
        // steps to change the answer.
        SetFileDialogRunner([this, chosen](const TFileDialogRequest &request) {
            requests.push_back(request);
            return chosen;
        });
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file gives empty bytes, so a comparison against expected
        // contents fails instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void dropFiles(const QStringList &paths)
    {
        // The mime data lives on the stack; sendEvent delivers synchronously, so both events are
        // handled while data still exists.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        // The enter and the drop are sent one after the other, with no drag loop, so each
        // acceptance is checked on its own; both propose a Copy at (10, 10).
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    // A project whose image-quality pictures are each a picture file of a
    // kind that is refused, named as the project names them: relative to its
    // own folder, or by their full paths.
    QString writeProjectOfRefusedPictures(const QString &fileName, const std::string &name, bool fullPaths)
    {
        // Each of the four rows adds two string items: the picture's name at 240 + row and
        // "large.png" at 244 + row, so rows 0 to 3 fill items 240 to 243 and 244 to 247.
        Bytes items = image::basicItems(name);
        for (int row = 0; row < 4; ++row) {
            // completeBaseName drops only the last suffix: "chosen2.prp" gives chosen2-0.svg up to
            // chosen2-3.svg, so each project's pictures have their own names in the shared folder.
            const QString picture = QStringLiteral("%1-%2.svg").arg(QFileInfo(fileName).completeBaseName()).arg(row);
            writeText(picture, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
            // With fullPaths the item holds the absolute path inside the test folder; otherwise
            // the bare file name.
            const QString named = fullPaths ? files.filePath(picture) : picture;
            items = cat({items, stringItem(static_cast<std::uint16_t>(240 + row), named.toStdString()),
                         stringItem(static_cast<std::uint16_t>(244 + row), "large.png")});
        }
        // The built image holds the basic items followed by the eight string items, appended row
        // by row through cat.
        return writeFile(fileName, image::build(items));
    }
    void press(QWidget *to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Events are processed after setting the focus, and the key goes to whichever widget then
        // holds it, which may be a child of to rather than to itself.
        to->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    std::vector<TFileDialogRequest> requests;
};

// Tests check that a message ends with this text, so the start of the refusal message is free to
// vary.
const QString unsupportedPicture = QStringLiteral("[This kind of picture file is not supported.]");

TEST_F(Files, OpenByPathDecidesByTheWholeExtension)
{
    const QString project = writeProject("lower.prp", "Lower");
    const QString upperProject = writeProject("UPPER.PRP", "Upper");
    const QString mixedProject = writeProject("Mixed.Prp", "Mixed");
    // Upper-case and mixed-case extensions are written next to lower-case ones to show the case of
    // the extension does not matter.
    const QString database = writeDatabase("base.prb");
    const QString upperDatabase = writeDatabase("BASE2.PRB");
    struct Case {
        QString path;
        bool result;
        int projects;
        int databases;
        QString message;
    };
    // A project opened alone still makes one open database, hence 1 and 1; a database file brings
    // its two projects. ".xyb" fails with no message, while other unknown names give "Unsupported
    // file type". An empty path fails silently.
    const Case cases[] = {
        {project, true, 1, 1, ""},
        {upperProject, true, 1, 1, ""},
        {mixedProject, true, 1, 1, ""},
        {database, true, 2, 1, ""},
        {upperDatabase, true, 2, 1, ""},
        {writeDatabase("other.xyb"), false, 0, 0, ""},
        {writeProject("long.prbx", "Long"), false, 0, 0, "Unsupported file type"},
        {writeProject("long.prpx", "Long"), false, 0, 0, "Unsupported file type"},
        {writeProject("short.pr", "Short"), false, 0, 0, "Unsupported file type"},
        {writeProject("noextension", "None"), false, 0, 0, "Unsupported file type"},
        // Only the fourth character of the extension decides the road; the
        // project road takes ".prp" files only.
        {writeProject("other.xyp", "Other"), false, 0, 0, "File cannot be loaded. Unknown type .xyp"},
        {writeText("text.txt", "text"), false, 0, 0, "Unsupported file type"},
        {"", false, 0, 0, ""},
    };
    // closeEverything and clearing the requests make the counts and the messages belong to this
    // case alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        closeEverything();
        sink.requests.clear();
        EXPECT_EQ(OpenFileByPath(*main, c.path), c.result);
        EXPECT_EQ(CBasicProject::liveProjects().size(), static_cast<std::size_t>(c.projects));
        EXPECT_EQ(CBasicDatabase::openDatabases().size(), static_cast<std::size_t>(c.databases));
        EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST_F(Files, OpenByPathGivesTheTreeTheFocus)
{
    // The focus is first moved to the MDI area, so the last check shows the open moved it to the
    // tree rather than finding it there.
    main->mdiArea()->setFocus();
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), main->tree());
    EXPECT_TRUE(OpenFileByPath(*main, writeProject("focus.prp", "Focus")));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), main->tree());
}

TEST_F(Files, AnOpenedDatabaseSelectsItsLastProjectsNode)
{
    ASSERT_TRUE(OpenFileByPath(*main, writeDatabase("two.prb")));
    QApplication::processEvents();
    // A current item that is not a TTreeNode gives null here and fails the next check instead of
    // crashing.
    auto *current = dynamic_cast<TTreeNode *>(main->tree()->currentItem());
    ASSERT_TRUE(current);
    ASSERT_TRUE(current->project());
    EXPECT_EQ(current->project()->getName(), "Two");
    // Each project has its node, with the project's picture.
    ASSERT_TRUE(current->parent());
    EXPECT_EQ(current->parent()->childCount(), 2);
    EXPECT_EQ(current->stateImage(), TTreeNode::ProjectImage);
    EXPECT_FALSE(current->icon(0).isNull());
}

TEST_F(Files, ListFilesOpenEveryLineOnce)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    const QString p1 = writeProject("p1.prp", "P1");
    const QString p2 = writeProject("p2.prp", "P2");
    const QString p3 = writeProject("p3.prp", "P3");
    const QString p4 = writeProject("p4.prp", "P4");
    const QString list1 = files.filePath("one.lst");
    const QString list2 = files.filePath("two.lst");
    const QString self = files.filePath("self.lst");
    // CR LF lines, empty lines, a nested list, a cycle back to the first
    // list and a list that names itself.
    writeText("one.lst", (p1 + "\r\n\r\n&" + list2 + "\r\n" + p2 + "\r\n&" + list1 + "\r\n").toUtf8());
    writeText("two.lst", (p3 + "\n&" + list1 + "\n\n&" + self + "\n").toUtf8());
    writeText("self.lst", ("&" + self + "\n" + p4 + "\n   \n").toUtf8());
    // Traced: one.lst opens P1, then two.lst opens P3, skips the cycle back to one.lst and enters
    // self.lst, which skips itself, opens P4 and ignores the blank line; back in one.lst P2 opens
    // and the final "&one.lst" is skipped. Hence P1, P3, P4, P2.
    EXPECT_TRUE(OpenFileByPath(*main, "&" + list1));
    EXPECT_EQ(namesIn(db), (std::vector<std::string>{"P1", "P3", "P4", "P2"}));
    EXPECT_TRUE(sink.requests.empty()) << messages().join('|').toStdString();

    // A list may be opened again later; only a cycle is cut.
    EXPECT_TRUE(OpenFileByPath(*main, "&" + self));
    // self.lst opened again adds P4 a second time: the four projects become five, since only the
    // reference of a list to itself is cut.
    EXPECT_EQ(db->getProjectCount(), 5);
}

TEST_F(Files, ListFileLinesThatFailDoNotStopTheRest)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    const QString missingList = files.filePath("missing.lst");
    // One line per failure kind: bad.xyz has an unsupported type, missing.lst cannot be read, and
    // good.prp opens; the call still returns true.
    const QString list = writeText("mixed.lst", (files.filePath("bad.xyz") + "\n&" + missingList + "\n" +
                                                 writeProject("good.prp", "Good") + "\n")
                                                    .toUtf8());
    EXPECT_TRUE(OpenFileByPath(*main, "&" + list));
    EXPECT_EQ(namesIn(db), (std::vector<std::string>{"Good"}));
    EXPECT_EQ(messages(), (QStringList{"Unsupported file type", "File " + missingList + " couldn't be opened."}));

    sink.requests.clear();
    // Opened directly rather than from a list, a missing list makes the call return false, with
    // the same message.
    EXPECT_FALSE(OpenFileByPath(*main, "&" + missingList));
    EXPECT_EQ(messages(), QStringList{"File " + missingList + " couldn't be opened."});
}

TEST_F(Files, ListFilesInWindowsCodePage)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    const QString name = QString::fromUtf8("r\u00E9sultat.prp");
    const QString path = writeProject(name, "Accent");
    // The same path as Windows-1252 bytes: \xE9 is no UTF-8.
    QByteArray line = toCp1252(path).c_str();
    const QString list = writeText("ansi.lst", line + "\r\n");
    // The project opens from the list, so a line that is not valid UTF-8 is read as Windows-1252
    // bytes.
    EXPECT_TRUE(OpenFileByPath(*main, "&" + list));
    EXPECT_EQ(namesIn(db), (std::vector<std::string>{"Accent"}));
}

TEST_F(Files, OpenDialogOpensEveryChoiceAndRemembersTheLoadedOnes)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    QTemporaryDir other;
    const QString first = writeProject("first.prp", "First");
    const QString broken = writeFile("broken.prp", text("no project"));
    // third is a copy of first in another folder, so the dialog's starting folder and the folder
    // remembered afterwards can be told apart.
    const QString third = QDir::toNativeSeparators(other.filePath("third.prp"));
    QFile::copy(first, third);
    SetDefaultFolder(other.path());
    answerDialogWith({first, broken, third});
    main->action("MOpen")->trigger();
    // One Open action asks the dialog once, allowing several files, in the remembered default
    // folder, with the main window's open filters.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].multiple);
    EXPECT_FALSE(requests[0].save);
    EXPECT_EQ(requests[0].folder, other.path());
    EXPECT_EQ(requests[0].filters, QtFileFilters(main->OpenDialogFilter));
    // broken.prp fails, so only first and third load; the recent-file list holds just those, the
    // newer one first, and the default folder becomes the test folder.
    EXPECT_EQ(db->getProjectCount(), 2);
    EXPECT_EQ(main->recentFiles()->files(), (QStringList{third, first}));
    EXPECT_EQ(GetDefaultFolder(), QDir::toNativeSeparators(files.path()));

    // Cancelled: nothing changes.
    answerDialogWith({});
    // A cancelled dialog (empty answer) opens nothing and leaves the count unchanged.
    OpenFiles(*main);
    EXPECT_EQ(db->getProjectCount(), 2);
}

// Five projects chosen together in the Open dialog (Ctrl+O) are one load:
// their refused pictures give one box, not one for each project.
TEST_F(Files, ProjectsChosenTogetherInTheOpenDialogShowEachReasonOnce)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    QStringList chosen;
    for (int i = 0; i < 5; ++i)
        chosen << writeProjectOfRefusedPictures(QStringLiteral("chosen%1.prp").arg(i), "Chosen " + std::to_string(i), false);
    answerDialogWith(chosen);
    // Ctrl+O is pressed in the tree, so the shortcut rather than the action is what opens the
    // dialog.
    press(main->tree(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(db->getProjectCount(), 5);
    ASSERT_EQ(messages().size(), 1) << messages().join("\n").toStdString();
    EXPECT_TRUE(messages().front().endsWith(unsupportedPicture)) << messages().front().toStdString();
    closeEverything();
}

// A Paste (Ctrl+V in the tree) is one load: the copies, which read their
// projects' refused pictures again, say so once, however many projects the
// Copy (Ctrl+C) holds.
TEST_F(Files, APastedCopyShowsEachReasonOnce)
{
    // One and two copied projects check that the single message does not depend on how many
    // projects are pasted.
    for (int copied : {1, 2}) {
        SCOPED_TRACE(std::to_string(copied) + " copied");
        closeEverything();
        auto *source = new CPolyraDatabase;
        auto *target = new CPolyraDatabase;
        std::vector<std::string> names;
        for (int i = 0; i < copied; ++i) {
            names.push_back("Copied " + std::to_string(i));
            ASSERT_TRUE(OpenProjectIntoDatabase(
                writeProjectOfRefusedPictures(QStringLiteral("copied%1.prp").arg(i), names.back(), true), source));
        }
        ASSERT_EQ(source->getProjectCount(), copied);
        ASSERT_FALSE(messages().isEmpty()) << "the pictures were not refused";
        // The messages from loading the sources are cleared here, so only those of the paste are
        // counted.
        sink.requests.clear();
        main->tree()->setCurrentItem(source->getProject(0)->getTreeNode());
        press(main->tree(), Qt::Key_C, Qt::ControlModifier);
        // The clipboard holds only the marker text "ProjectList"; the projects themselves are held
        // by the main window's transfer.
        ASSERT_EQ(QApplication::clipboard()->text(), "ProjectList");
        // The tree selects one node; the Copy adds every selected project
        // to what it holds, as the others are added here.
        ASSERT_TRUE(main->heldTransfer());
        for (int i = 1; i < copied; ++i)
            main->heldTransfer()->addProject(source->getProject(i));
        main->tree()->setCurrentItem(target->getTreeNode());
        press(main->tree(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(namesIn(target), names);
        ASSERT_EQ(messages().size(), 1) << messages().join("\n").toStdString();
        EXPECT_TRUE(messages().front().endsWith(unsupportedPicture)) << messages().front().toStdString();
    }
    closeEverything();
}

TEST_F(Files, FiltersBecomeQtNameFilters)
{
    // Filter strings pair a description with a pattern, separated by "|".
    EXPECT_EQ(QtFileFilters(main->OpenDialogFilter),
              (QStringList{"Scorvista2001 files (*.prp *.prb)", "Polyra2001 files (*.prp *.prb)", "Project files (*.prp)",
                           "Database files (*.prb)", "All files (*)"}));
    // A description that already holds patterns has them replaced by the given pattern: "(*.txt)"
    // becomes "(*.TXT)".
    EXPECT_EQ(QtFileFilters("Polyra2001 database (*.prb)|*.prb|Text file (*.txt)|*.TXT"),
              (QStringList{"Polyra2001 database (*.prb)", "Text file (*.TXT)"}));
    // A description without patterns gets them appended, "; " becoming a space; the trailing
    // "dangling" description with no pattern is dropped.
    EXPECT_EQ(QtFileFilters("Plain|*.a; *.b|dangling"), QStringList{"Plain (*.a *.b)"});
}

TEST_F(Files, SaveDialogStartsInTheFolderOfTheName)
{
    SetDefaultFolder("/home/user/results");
    struct Case {
        QString fileName;
        QString folder;
        QString bare;
    };
    // Both "/" and "\" split folder from name; a file at the root keeps "/" as its folder; a bare
    // name starts in the default folder set above.
    const Case cases[] = {
        {"/data/runs/Database1.PRB", "/data/runs", "Database1.PRB"},
        {"C:\\Results\\db.prb", "C:\\Results", "db.prb"},
        {"/top.prb", "/", "top.prb"},
        {"Database1.PRB", "/home/user/results", "Database1.PRB"},
    };
    for (const Case &c : cases) {
        TFileDialogRequest request;
        request.fileName = c.fileName;
        SaveDialogShow(request);
        EXPECT_EQ(request.folder, c.folder) << c.fileName.toStdString();
        EXPECT_EQ(request.fileName, c.bare) << c.fileName.toStdString();
    }
}

TEST_F(Files, SaveAsDispatchesOnTheExtension)
{
    struct Case {
        QString name; // chosen in the dialog; empty: cancelled
        bool result;
        bool written;
        bool titled; // the database has a file name afterwards
        QString message;
    };
    // .prb, in either case, saves and gives the database its name; .txt writes an export but
    // returns false and leaves the database untitled. Other extensions, or none, write nothing and
    // say why; a cancelled dialog does nothing silently.
    const Case cases[] = {
        {"out.prb", true, true, true, ""},
        {"OUT2.PRB", true, true, true, ""},
        {"out.txt", false, true, false, ""},
        {"OUT2.TXT", false, true, false, ""},
        {"out.abc", false, false, false, "Unknown file-format : .abc"},
        {"out.prbx", false, false, false, "Unknown file-format : .prbx"},
        {"out", false, false, false, "No file-format specified"},
        {"", false, false, false, ""},
        {"missing-folder/out.prb", false, false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        closeEverything();
        auto *db = new CPolyraDatabase;
        db->addProject(makeProject("Saved"));
        // The target is removed first, so QFile::exists reports only what this case wrote.
        const QString path = c.name.isEmpty() ? QString() : files.filePath(c.name);
        if (!path.isEmpty())
            QFile::remove(path);
        answerDialogWith(c.name.isEmpty() ? QStringList() : QStringList{path});
        sink.requests.clear();
        requests.clear();
        EXPECT_EQ(SaveDatabase(*main, true, db), c.result);
        ASSERT_EQ(requests.size(), 1u);
        // A new database is named Database1, and the dialog is asked with that name plus the PRB
        // suffix in each case.
        EXPECT_EQ(requests[0].title, "Saving Database:Database1");
        EXPECT_EQ(requests[0].filters, (QStringList{"Polyra2001 database (*.prb)", "Text file (*.TXT)"}));
        EXPECT_EQ(requests[0].defaultSuffix, "PRB");
        EXPECT_EQ(requests[0].fileName, "Database1.PRB");
        EXPECT_TRUE(requests[0].save);
        EXPECT_EQ(QFile::exists(path), c.written);
        EXPECT_EQ(!db->isUntitled(), c.titled);
        if (c.titled) {
            EXPECT_EQ(FromFilePath(db->getFileName()), path);
        }
        if (c.message.isEmpty()) {
            // A missing folder is the one unwritten case with a message, naming the full path.
            if (c.name.startsWith("missing"))
                EXPECT_EQ(messages(), QStringList{"Error writing to file " + path + "."});
            else
                EXPECT_TRUE(sink.requests.empty()) << messages().join('|').toStdString();
        } else {
            EXPECT_EQ(messages(), QStringList{c.message});
        }
    }
}

TEST_F(Files, ASaveThatCannotWriteItsTargetSaysSoAndKeepsTheOldFile)
{
    // A read-only database file: refused with a plain message.
    const QString locked = files.filePath("locked.prb");
    writeText("locked.prb", "old");
    // The file is made read-only, so opening it for writing fails; its old contents and the
    // database's untitled state must survive.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    auto *db = new CPolyraDatabase;
    db->addProject(makeProject("Saved"));
    answerDialogWith({locked});
    sink.requests.clear();
    EXPECT_FALSE(SaveDatabase(*main, true, db));
    EXPECT_EQ(messages(), QStringList{"File could not be opened"});
    EXPECT_TRUE(db->isUntitled());
    EXPECT_EQ(contents(locked), "old");

    // One project saved as .prp into a folder that does not exist.
    const QString project = files.filePath("missing-folder/one.prp");
    // With a project node selected, Save As writes that project alone as .prp, so the missing
    // folder is met on the project path.
    select(db->getTreeNode()->child(0));
    answerDialogWith({project});
    sink.requests.clear();
    SaveDatabase(*main, true, db);
    EXPECT_EQ(messages(), QStringList{"Error writing to file " + QDir::toNativeSeparators(project) + "."});
    EXPECT_FALSE(QFile::exists(project));
}

TEST_F(Files, TextExportEndsWithAnEmptyLineAndTheNotice)
{
    auto *db = new CPolyraDatabase;
    db->addProject(makeProject("Exported"));
    const QString path = files.filePath("export.txt");
    answerDialogWith({path});
    // The result is not checked here: a text export returns false, as in the Save As table.
    SaveDatabase(*main, true, db);
    std::vector<std::string> expected;
    ASSERT_TRUE(exportDatabaseText(*db, expected));
    // The expected file is the export's lines, one empty line and the notice, each ended by CR LF.
    expected.emplace_back();
    AppendResultNotice(expected, false);
    std::string text;
    for (const std::string &line : expected)
        text += line + "\r\n";
    EXPECT_EQ(contents(path).toStdString(), text);
    // Exporting gives the database no file name.
    EXPECT_TRUE(db->isUntitled());
}

TEST_F(Files, TextExportNeedsNoTemporaryFolderAndAFailedWriteSaysSo)
{
    auto *db = new CPolyraDatabase;
    db->addProject(makeProject("Exported"));
    const QString path = files.filePath("export.txt");
    answerDialogWith({path});
    // The export is rendered in memory: a missing temporary folder does not matter.
    {
        // TMPDIR points at a folder that does not exist only inside this block; the export is
        // still written and no message appears.
        ScopedEnvironment tmpdir("TMPDIR", files.filePath("no-such-folder").toUtf8());
        EXPECT_FALSE(SaveDatabase(*main, true, db));
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(sink.requests.empty());
    }
    const QString nowhere = files.filePath("no-such-folder/export.txt");
    answerDialogWith({nowhere});
    // A text export to a missing folder writes nothing and reports the full path.
    EXPECT_FALSE(SaveDatabase(*main, true, db));
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_EQ(messages(), QStringList{"Error writing to file " + nowhere + "."});
}

TEST_F(Files, SaveAsProjectWritesTheSelectedProjectOnly)
{
    auto *db = new CPolyraDatabase;
    db->addProject(makeProject("Alone"));
    db->addProject(makeProject("Other"));
    const QString path = files.filePath("alone.prp");
    answerDialogWith({path});
    select(db->getTreeNode()->child(0));
    // Writing one project returns false and keeps the database untitled, but the project file
    // enters the recent-file list.
    EXPECT_FALSE(SaveDatabase(*main, true, db));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(db->isUntitled());
    EXPECT_EQ(main->recentFiles()->files(), QStringList{path});
    // It reads back as that project.
    std::unique_ptr<CBasicProject> back(loadProjectFile(ToFilePath(path)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName(), "Alone");

    // With a database node selected nothing is written.
    QFile::remove(path);
    // A .prp name with the database node selected writes nothing.
    select(db->getTreeNode());
    SaveDatabase(*main, true, db);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Files, SaveWithAFileNameAsksNothing)
{
    auto *db = new CPolyraDatabase;
    db->addProject(makeProject("Kept"));
    const QString path = files.filePath("kept.prb");
    // A database that already has a file name is saved to it without asking, and is no longer
    // marked modified.
    db->setFileName(ToFilePath(path));
    answerDialogWith({files.filePath("other.prb")});
    showWindowOf(db);
    main->action("MSave")->trigger();
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(db->isModified());
    // Save As always asks.
    main->action("MSaveAs")->trigger();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(QFile::exists(files.filePath("other.prb")));
}

TEST_F(Files, SaveWithoutADatabaseWindow)
{
    answerDialogWith({files.filePath("never.prb")});
    // No child window at all.
    EXPECT_FALSE(SaveDatabase(*main, false, nullptr));
    // A child window that shows no database: nothing to do.
    showWindowOf(nullptr);
    EXPECT_TRUE(SaveDatabase(*main, false, nullptr));
    EXPECT_TRUE(requests.empty());
}

TEST_F(Files, SaveAllSavesEveryDatabase)
{
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    a->addProject(makeProject("A"));
    b->addProject(makeProject("B"));
    a->setFileName(ToFilePath(files.filePath("a.prb")));
    b->setFileName(ToFilePath(files.filePath("b.prb")));
    // Save All waits for a child window; then it saves every database.
    EXPECT_FALSE(main->action("MSaveAll")->isEnabled());
    showWindowOf(a);
    main->action("MSaveAll")->trigger();
    EXPECT_TRUE(QFile::exists(files.filePath("a.prb")));
    EXPECT_TRUE(QFile::exists(files.filePath("b.prb")));
}

TEST_F(Files, CopyPastePasteAddsTwoCopies)
{
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    a->addProject(makeProject("First"));
    select(a->getTreeNode()->child(0));
    main->action("MCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "ProjectList");
    ASSERT_TRUE(main->heldTransfer());
    // copyFlag is 1 after a Copy and 0 after a Cut.
    EXPECT_EQ(main->heldTransfer()->copyFlag, 1);

    select(b->getTreeNode());
    main->action("MPaste")->trigger();
    main->action("MPaste")->trigger();
    // Each paste adds a new copy; a clashing name gets "(1)". The source keeps its project and the
    // clipboard keeps the marker.
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"First", "First(1)"}));
    EXPECT_EQ(namesIn(a), (std::vector<std::string>{"First"}));
    // Into its own database, through a project node of it.
    select(a->getTreeNode()->child(0));
    main->action("MPaste")->trigger();
    EXPECT_EQ(namesIn(a), (std::vector<std::string>{"First", "First(1)"}));
    EXPECT_EQ(QApplication::clipboard()->text(), "ProjectList");
}

TEST_F(Files, CutPastePasteMovesOnce)
{
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    a->addProject(makeProject("Moved"));
    a->addProject(makeProject("Stays"));
    CBasicProject *moved = a->getProject(0);
    select(a->getTreeNode()->child(0));
    main->action("MCut")->trigger();
    // A Cut only marks the node; the project stays in a until pasted.
    EXPECT_TRUE(HasCutMark(moved->getTreeNode()));
    EXPECT_EQ(main->heldTransfer()->copyFlag, 0);

    select(b->getTreeNode());
    main->action("MPaste")->trigger();
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"Moved"}));
    EXPECT_EQ(namesIn(a), (std::vector<std::string>{"Stays"}));
    // The same project object moves to b. The mark, the held transfer and the clipboard's projects
    // all go, so the second paste below adds nothing.
    EXPECT_EQ(moved->getDatabase(), b);
    EXPECT_FALSE(HasCutMark(moved->getTreeNode()));
    EXPECT_FALSE(main->heldTransfer());
    EXPECT_FALSE(ClipboardHoldsProjects());

    select(a->getTreeNode());
    main->action("MPaste")->trigger();
    EXPECT_EQ(namesIn(a), (std::vector<std::string>{"Stays"}));
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"Moved"}));
}

TEST_F(Files, PasteIntoTheActiveDatabaseWindow)
{
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    a->addProject(makeProject("Shown"));
    select(a->getTreeNode()->child(0));
    main->action("MCut")->trigger();
    // The tree still selects the cut project in a, but the shown database window b takes the
    // paste.
    showWindowOf(b);
    main->action("MPaste")->trigger();
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"Shown"}));
    EXPECT_EQ(a->getProjectCount(), 0);
}

TEST_F(Files, CopyThenDeleteThenPasteDoesNothing)
{
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    a->addProject(makeProject("Doomed"));
    select(a->getTreeNode()->child(0));
    main->action("MCopy")->trigger();
    main->BuildSelection();
    ASSERT_EQ(main->selection().size(), 1u);
    CBasicProject *doomed = a->getProject(0);
    delete doomed;
    // Neither the held object nor the selection keeps the pointer.
    EXPECT_EQ(std::count(main->selection().begin(), main->selection().end(), static_cast<void *>(doomed)), 0);
    ASSERT_TRUE(main->heldTransfer());
    EXPECT_TRUE(main->heldTransfer()->projects().empty());
    select(b->getTreeNode());
    main->MPasteClick();
    EXPECT_EQ(b->getProjectCount(), 0);

    // Cut, then the database with the project goes: the same.
    b->addProject(makeProject("Cut"));
    select(b->getTreeNode()->child(0));
    main->MCutClick();
    // Deleting the database that holds the cut project leaves the later paste with nothing.
    delete b;
    auto *c = new CPolyraDatabase;
    select(c->getTreeNode());
    main->MPasteClick();
    EXPECT_EQ(c->getProjectCount(), 0);
}

TEST_F(Files, PasteNeedsADatabaseTargetAndTheMarker)
{
    auto *a = new CPolyraDatabase;
    a->addProject(makeProject("P"));
    select(a->getTreeNode()->child(0));
    main->MCopyClick();
    struct Case {
        QTreeWidgetItem *node;
        QString clipboard;
        int count;
    };
    // Root and Databases nodes are no targets, and a clipboard without the marker refuses; the
    // marker is matched regardless of case, so the last case pastes. Counts accumulate across
    // cases.
    const Case cases[] = {
        {main->rootNode(), "ProjectList", 1},
        {main->databasesNode(), "ProjectList", 1},
        {a->getTreeNode(), "something else", 1},
        {a->getTreeNode(), "projectlist", 2},
    };
    for (const Case &c : cases) {
        QApplication::clipboard()->setText(c.clipboard);
        select(c.node);
        main->MPasteClick();
        EXPECT_EQ(a->getProjectCount(), c.count) << c.node->text(0).toStdString() << " " << c.clipboard.toStdString();
    }
    // Without the tree's focus and without a database window nothing is pasted.
    QApplication::clipboard()->setText("ProjectList");
    // The marker is back but the tree has lost the focus and no database window is shown, so the
    // count stays at 2.
    main->mdiArea()->setFocus();
    QApplication::processEvents();
    main->MPasteClick();
    EXPECT_EQ(a->getProjectCount(), 2);
}

TEST_F(Files, CopyOfADatabaseHoldsNothing)
{
    auto *a = new CPolyraDatabase;
    a->addProject(makeProject("P"));
    select(a->getTreeNode());
    // Copying a database node holds no transfer and puts no projects on the clipboard.
    main->MCopyClick();
    EXPECT_FALSE(main->heldTransfer());
    EXPECT_FALSE(ClipboardHoldsProjects());
}

TEST_F(Files, ANewCutTakesTheOldCutMarksAway)
{
    auto *a = new CPolyraDatabase;
    a->addProject(makeProject("One"));
    a->addProject(makeProject("Two"));
    CBasicProject *one = a->getProject(0);
    CBasicProject *two = a->getProject(1);
    select(one->getTreeNode());
    main->MCutClick();
    select(two->getTreeNode());
    main->MCutClick();
    EXPECT_FALSE(HasCutMark(one->getTreeNode()));
    // The second Cut clears the first mark and replaces the held projects with the new one only.
    EXPECT_TRUE(HasCutMark(two->getTreeNode()));
    EXPECT_EQ(main->heldTransfer()->projects(), std::vector<CBasicProject *>{two});
}

TEST_F(Files, DroppedFilesOpenAfterTheDrop)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    const QString one = writeProject("one.prp", "One");
    const QString bad = writeFile("bad.prp", text("no project"));
    const QString three = writeProject("three.prp", "Three");
    // The three drops include a file that is not a project, to show one failure stops neither of
    // the others.
    dropFiles({one, bad, three});
    // Nothing yet: the files open once the drop has returned.
    EXPECT_EQ(db->getProjectCount(), 0);
    // The drop only queues the three paths; they open when events are next processed.
    EXPECT_EQ(main->droppedFiles().size(), 3);
    QApplication::processEvents();
    EXPECT_EQ(namesIn(db), (std::vector<std::string>{"One", "Three"}));
    EXPECT_TRUE(main->droppedFiles().isEmpty());
    EXPECT_EQ(messages(), QStringList{"File is not a Polyra2001 project file"});
    // Dropped files do not enter the recent-file list.
    EXPECT_EQ(main->recentFiles()->count(), 0);
}

TEST_F(Files, AnExceptionInADroppedFileDoesNotLoseTheOthers)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    image::Options broken;
    broken.breakCrc = true;
    // breakCrc makes a project whose check fails while loading, raising the exception dialog.
    const QString crc = writeFile("crc.prp", image::build(image::basicItems("Broken"), broken));
    QString shown;
    // The answer copies the dialog's text and chooses Continue, so loading goes on with the next
    // dropped file.
    ExceptionDialogAnswerScope answers([&](TFexception &dialog) {
        shown = dialog.Mexception->toPlainText();
        dialog.BContinueClick();
    });
    dropFiles({writeProject("a.prp", "A"), crc, writeProject("b.prp", "B")});
    QApplication::processEvents();
    EXPECT_EQ(namesIn(db), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(shown.contains("CRC Check failed.")) << shown.toStdString();
}

TEST_F(Files, FilesDroppedOnTheTreeReachTheWindow)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(writeProject("tree.prp", "Tree"))});
    QWidget *viewport = main->tree()->viewport();
    // The enter goes to the tree's viewport and must be accepted there; the drop itself is sent to
    // the main window, which opens the file.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &drop);
    QApplication::processEvents();
    EXPECT_EQ(namesIn(db), (std::vector<std::string>{"Tree"}));
}

TEST_F(Files, DropsOfNothingButTextAreRefused)
{
    QMimeData data;
    // Text with no URLs is refused at the enter, so no drop follows.
    data.setText("just text");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

} // namespace
