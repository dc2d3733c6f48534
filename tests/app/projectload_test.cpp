/*
 * Drives project opening, name lookup and drag-and-drop through the program's own entry points,
 * then checks where each project ended up. Each test builds databases and projects on the heap
 * with the OpenFixture helpers. It then calls OpenProjectIntoDatabase, findOpenProject, a
 * TProjectDrag or the main window's tree, and reads the outcome back from database counts and
 * names, the live-project list and the messages the fixture's sink collected. Table-driven tests
 * loop over Case rows; where state would carry over, they empty the sink or delete every database
 * between rows.
 */
#include "openfixture.h"

#include <QDropEvent>
#include <QMimeData>

#include "item_bytes.h"
#include "jpegfile.h"
#include "projectimages.h"
#include "projectload.h"

namespace {

// A database of a kind the benchmark's projects do not belong to.
class OtherKindDatabase : public CPolyraDatabase {
public:
    // Kind 2 is what makes this database foreign here: ChoosesTheDatabase expects the opened
    // project's home to report kind 1, and TreeDropsMoveBetweenDatabases expects a drop onto this
    // database's node to be refused.
    OtherKindDatabase() { kind = 2; }
};

// Adds only the drag helper; the main window, the sink, the files folder and the project helpers
// come from OpenFixture.
class ProjectLoad : public OpenFixture {
protected:
    // A drag of the project over and onto a node of the tree, sent as Qt
    // drag events to the tree's viewport.
    bool dragOnto(CBasicProject *project, QTreeWidgetItem *node)
    {
        // The unique_ptr owns the mime data that every event below carries; EndTreeDrag is called
        // after the drop to close what BeginTreeDrag opened, so the next drag in a loop starts
        // afresh.
        std::unique_ptr<QMimeData> data(main->BeginTreeDrag(project));
        QWidget *viewport = main->tree()->viewport();
        // A null node stands for empty space, as a point one pixel inside the viewport's
        // bottom-left corner.
        const QPoint at = node ? main->tree()->visualItemRect(node).center() : QPoint(1, viewport->height() - 1);
        // Qt delivers moves only after an enter.
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // Acceptance is read from the move event, where the viewport decides whether the point can
        // take the project; the drop's own result is not returned, and callers check where the
        // project lies instead.
        const bool accepted = move.isAccepted();
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        main->EndTreeDrag();
        return accepted;
    }
};

// Names are compared without case and a taken name gets the next free number: RIG is given RIG(2)
// because Rig and Rig(1) already exist.
TEST_F(ProjectLoad, SameFileTwiceGetsANumberedName)
{
    const QString path = writeProject("rig.prp", "Rig");
    auto *db = new CPolyraDatabase;
    EXPECT_EQ(OpenProjectIntoDatabase(path, db), 1);
    EXPECT_EQ(OpenProjectIntoDatabase(path, db), 1);
    EXPECT_EQ(namesIn(db), (std::vector<std::string>{"Rig", "Rig(1)"}));
    // The tree shows the new name too.
    EXPECT_EQ(db->getTreeNode()->child(1)->text(0), "Rig(1)");
    // Case does not make a name differ.
    EXPECT_EQ(OpenProjectIntoDatabase(writeProject("rig2.prp", "RIG"), db), 1);
    EXPECT_EQ(db->getProject(2)->getName(), "RIG(2)");
}

// Each row sets up which database or window exists and then opens with no database given. The
// project goes into the active window's database when it is of kind 1, and into a newly made
// database when the window has none or one of another kind.
TEST_F(ProjectLoad, ChoosesTheDatabase)
{
    enum class Setup { Nothing, ActiveDatabaseWindow, WindowWithoutDatabase, OtherKindWindow, DatabaseWithoutWindow };
    struct Case {
        Setup setup;
        int result;
        bool intoExisting;   // the project joins the database set up
        int databasesAfter;  // open databases afterwards
        QString message;
    };
    // OtherKindWindow ends with two databases: the foreign one and the new one made for the
    // project.
    const Case cases[] = {
        {Setup::Nothing, 1, false, 1, ""},
        {Setup::ActiveDatabaseWindow, 1, true, 1, ""},
        {Setup::WindowWithoutDatabase, 1, false, 1, ""},
        {Setup::OtherKindWindow, 1, false, 2, ""},
        // No window to ask: the open database takes it rather than turning it away.
        {Setup::DatabaseWithoutWindow, 1, true, 1, ""},
    };
    const QString path = writeProject("choice.prp", "Choice");
    for (const Case &c : cases) {
        // Failures are tagged with the row's Setup value as a number.
        SCOPED_TRACE(static_cast<int>(c.setup));
        CBasicDatabase *existing = nullptr;
        FakeDatabaseWindow *window = nullptr;
        switch (c.setup) {
        case Setup::Nothing:
            break;
        case Setup::ActiveDatabaseWindow:
            existing = new CPolyraDatabase;
            window = showWindowOf(existing);
            break;
        case Setup::WindowWithoutDatabase:
            window = showWindowOf(nullptr);
            break;
        case Setup::OtherKindWindow:
            existing = new OtherKindDatabase;
            window = showWindowOf(existing);
            break;
        case Setup::DatabaseWithoutWindow:
            existing = new CPolyraDatabase;
            break;
        }
        // The sink is emptied so messages() holds only what this row's open reported.
        sink.requests.clear();
        EXPECT_EQ(OpenProjectIntoDatabase(path, nullptr), c.result);
        EXPECT_EQ(CBasicDatabase::openDatabases().size(), static_cast<std::size_t>(c.databasesAfter));
        if (existing) {
            EXPECT_EQ(existing->getProjectCount(), c.intoExisting ? 1 : 0);
        }
        if (c.result == 1) {
            // On success exactly one project is alive, and the database that took it is of kind 1,
            // whichever one was chosen.
            ASSERT_EQ(CBasicProject::liveProjects().size(), 1u);
            CBasicDatabase *home = CBasicProject::liveProjects().front()->getDatabase();
            ASSERT_TRUE(home);
            EXPECT_EQ(home->getKind(), 1);
        } else {
            EXPECT_TRUE(CBasicProject::liveProjects().empty());
        }
        EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!c.message.isEmpty()) {
            EXPECT_EQ(sink.requests.front().icon, MessageIcon::Warning);
        }
        // Deleting the window's parent widget takes the window with it, and deleteAll leaves no
        // database for the next row.
        if (window)
            delete window->parentWidget();
        CBasicDatabase::deleteAll();
    }
}

// In submission mode an open returns 0 and clears both mode flags, and no project is kept, whether
// the file opens, carries the hardware-upgrade flag or is missing.
TEST_F(ProjectLoad, SubmissionModeEndsWithTheFirstFile)
{
    auto *db = new CPolyraDatabase;
    showWindowOf(db);
    struct Case {
        QString path;
        bool hwUpgrade;
    };
    for (const Case &c : {Case{writeProject("submit.prp", "Submit"), false}, Case{writeProject("hw.prp", "Hw"), true},
                          Case{files.filePath("missing.prp"), false}}) {
        // Both flags are set again for every row because the previous open cleared them.
        gSubmitMode = true;
        gHwUpgradeMode = c.hwUpgrade;
        EXPECT_EQ(OpenProjectIntoDatabase(c.path, nullptr), 0);
        EXPECT_FALSE(gSubmitMode);
        EXPECT_FALSE(gHwUpgradeMode);
        // The project never joins a database and is gone afterwards.
        EXPECT_EQ(db->getProjectCount(), 0);
        EXPECT_TRUE(CBasicProject::liveProjects().empty());
    }
    // Afterwards files open normally again.
    EXPECT_EQ(OpenProjectIntoDatabase(writeProject("plain.prp", "Plain"), nullptr), 1);
    EXPECT_EQ(db->getProjectCount(), 1);
}

// A missing file and a text that is not a project both give 0 and a single message, and no
// database is created for them.
TEST_F(ProjectLoad, UnreadableProjectGivesZero)
{
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {files.filePath("missing.prp"), "File " + files.filePath("missing.prp") + " couldn't be opened."},
        {writeFile("garbage.prp", text("not a project at all, just text")), "File is not a Polyra2001 project file"},
    };
    for (const Case &c : cases) {
        // Emptied so each row's message is compared alone.
        sink.requests.clear();
        EXPECT_EQ(OpenProjectIntoDatabase(c.path, nullptr), 0);
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_TRUE(CBasicDatabase::openDatabases().empty());
    }
}

// Names match without case, and the search runs from the newest project back, so ALPHA finds b1
// before a1. An excluded project is skipped, and a given database limits the search to it, so
// alpha with a1 excluded in a finds nothing. A project with an empty name answers to Unnamed.
TEST_F(ProjectLoad, FindsOpenProjectsFromTheLast)
{
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    CPolyraProject *a1 = makeProject("Alpha");
    a->addProject(a1);
    CPolyraProject *b1 = makeProject("alpha");
    b->addProject(b1);
    CPolyraProject *unnamed = makeProject("");
    a->addProject(unnamed);
    struct Case {
        std::string name;
        const CBasicProject *exclude;
        const CBasicDatabase *database;
        const CBasicProject *found;
    };
    const Case cases[] = {
        {"ALPHA", nullptr, nullptr, b1}, {"alpha", b1, nullptr, a1},   {"Alpha", nullptr, a, a1},
        {"alpha", a1, a, nullptr},       {"Unnamed", nullptr, a, unnamed}, {"Beta", nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findOpenProject(c.name, c.exclude, c.database), c.found) << c.name;
}

// Only projects matching the first one's makeProject number join: same (202) is kept and older
// (201) is dropped, while a second first and a null are ignored. groupVersion reports the first
// project's number, and copyFlag starts at 0.
TEST_F(ProjectLoad, DragKeepsOneVersionAndEachProjectOnce)
{
    auto *db = new CPolyraDatabase;
    CPolyraProject *first = makeProject("First", 202);
    CPolyraProject *same = makeProject("Same", 202);
    CPolyraProject *older = makeProject("Older", 201);
    db->addProject(first);
    db->addProject(same);
    db->addProject(older);
    TProjectDrag drag(first);
    drag.addProject(same);
    drag.addProject(older);
    drag.addProject(first);
    drag.addProject(nullptr);
    EXPECT_EQ(drag.projects(), (std::vector<CBasicProject *>{first, same}));
    EXPECT_EQ(drag.groupVersion, 202u);
    EXPECT_TRUE(drag.fromDatabase);
    EXPECT_EQ(drag.copyFlag, 0);
    EXPECT_EQ(drag.firstProject(), first);
}

// A drag does not keep projects alive. A project drops out of it when it is deleted, removed from
// its database, or added to another database. Finishing with nothing held changes neither
// database.
TEST_F(ProjectLoad, HeldProjectsDropOutWhenTheyGo)
{
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    CPolyraProject *p = makeProject("P");
    CPolyraProject *q = makeProject("Q");
    CPolyraProject *r = makeProject("R");
    a->addProject(p);
    a->addProject(q);
    a->addProject(r);
    TProjectDrag drag(p);
    drag.addProject(q);
    drag.addProject(r);
    delete p;
    EXPECT_EQ(drag.projects(), (std::vector<CBasicProject *>{q, r}));
    // Removal alone takes q out of the drag, before q is deleted.
    a->removeProject(q);
    EXPECT_EQ(drag.projects(), (std::vector<CBasicProject *>{r}));
    delete q;
    // Joining another database takes it out of the old one.
    b->addProject(r);
    EXPECT_TRUE(drag.projects().empty());
    // A drop with nothing left does nothing.
    drag.targetDatabase = a;
    drag.Finished(a, true);
    EXPECT_EQ(a->getProjectCount(), 0);
    EXPECT_EQ(b->getProjectCount(), 1);
}

// Each row drags p from wherever the previous row left it, so the order matters. The root, the
// databases node, empty space and the foreign database refuse the drag and leave p in a. The drop
// onto a is accepted without change. The drop onto Resident's node moves p to b, the next row
// moves it back to a, and the last row moves it to b again.
TEST_F(ProjectLoad, TreeDropsMoveBetweenDatabases)
{
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    auto *other = new OtherKindDatabase;
    CPolyraProject *p = makeProject("Moved");
    a->addProject(p);
    b->addProject(makeProject("Resident"));
    struct Case {
        QTreeWidgetItem *node;
        bool accepted;
        CBasicDatabase *home; // where the project is afterwards
    };
    const Case cases[] = {
        {main->rootNode(), false, a},
        {main->databasesNode(), false, a},
        {nullptr, false, a},
        {other->getTreeNode(), false, a},
        {a->getTreeNode(), true, a},                  // its own database: nothing changes
        {b->getTreeNode()->child(0), true, b},        // a project node stands for its database
        {a->getTreeNode(), true, a},
        {b->getTreeNode(), true, b},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node ? c.node->text(0).toStdString() : "empty space");
        EXPECT_EQ(dragOnto(p, c.node), c.accepted);
        EXPECT_EQ(p->getDatabase(), c.home);
        // The project's tree node must move under its new database's node, not only its database
        // pointer.
        EXPECT_EQ(p->getTreeNode()->parent(), c.home->getTreeNode());
        EXPECT_EQ(a->containsProject(p) != 0, c.home == a);
        EXPECT_EQ(b->containsProject(p) != 0, c.home == b);
    }
    // Moved comes after Resident, so a project moved into b is appended to its list.
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"Resident", "Moved"}));
    EXPECT_EQ(other->getProjectCount(), 0);
}

// The main window itself refuses a project drag entering it, so drops arrive only through the
// tree's viewport. isOwnMimeData needs more than the mime type: data written by hand under that
// type is not recognised.
TEST_F(ProjectLoad, ProjectDragsAreRefusedByTheWindowItself)
{
    auto *a = new CPolyraDatabase;
    CPolyraProject *p = makeProject("P");
    a->addProject(p);
    std::unique_ptr<QMimeData> data(main->BeginTreeDrag(p));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    main->EndTreeDrag();
    // A marker of another process is not ours.
    QMimeData foreign;
    foreign.setData(TProjectDrag::mimeType(), "1");
    EXPECT_FALSE(TProjectDrag::isOwnMimeData(&foreign));
}

// A copy drop goes through a temporary file under TMPDIR. The source keeps its projects, and the
// target gets new objects under the same names that carry no file name. Nothing is left in the
// folder afterwards.
TEST_F(ProjectLoad, CopyDropGoesThroughATemporaryFileThatIsRemoved)
{
    QTemporaryDir temp;
    // TMPDIR points at a private folder so the files left in it can be counted.
    ScopedEnvironment tmpdir("TMPDIR", temp.path().toUtf8());
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    CPolyraProject *p = makeProject("Copied");
    CPolyraProject *q = makeProject("Second");
    a->addProject(p);
    a->addProject(q);
    TProjectDrag drag(p);
    drag.addProject(q);
    drag.copyFlag = 1;
    drag.targetDatabase = b;
    drag.Finished(main->tree(), QPoint(-1, -1), true);
    EXPECT_EQ(namesIn(a), (std::vector<std::string>{"Copied", "Second"}));
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"Copied", "Second"}));
    // The target's project is a distinct object, not the dragged one moved across.
    EXPECT_NE(b->getProject(0), p);
    // The copies never took the temporary file as their own.
    EXPECT_EQ(b->getProject(0)->getFileName(), "");
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
    // A refused drop does nothing.
    drag.Finished(b, false);
    EXPECT_EQ(b->getProjectCount(), 2);
}

// A copy is made through a temporary file, but its pictures are the ones
// beside the project it was made from: a picture of the same name in the
// temporary folder is never read.
TEST_F(ProjectLoad, ACopyDropTakesThePicturesOfTheProjectItWasMadeFrom)
{
    QTemporaryDir temp;
    ScopedEnvironment tmpdir("TMPDIR", temp.path().toUtf8());
    // The real picture lies beside the project. The file of the same name planted in the temporary
    // folder is not a JPEG, so reading it would show up as a message or a different picture.
    ASSERT_TRUE(jpegfile::writePlain(QFile::encodeName(files.filePath("shot.jpg")).toStdString(), 64, 48, 0xFF204060u));
    QFile planted(temp.filePath("shot.jpg"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("not a picture");
    planted.close();
    // The project names shot.jpg by bare name in two items, so the name must be resolved against a
    // folder.
    const QString path = writeFile("shots.prp", image::build(cat({image::basicItems("Shots"), stringItem(240, "shot.jpg"),
                                                                  stringItem(244, "shot.jpg")})));
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    ASSERT_EQ(OpenProjectIntoDatabase(path, a), 1);
    TProjectDrag drag(a->getProject(0));
    drag.copyFlag = 1;
    drag.targetDatabase = b;
    drag.Finished(main->tree(), QPoint(-1, -1), true);
    ASSERT_EQ(b->getProjectCount(), 1);
    // No message means every picture was found and read.
    EXPECT_EQ(messages(), QStringList());
    const auto *source = dynamic_cast<const TProjectImages *>(a->getProject(0)->getImages());
    const auto *copy = dynamic_cast<const TProjectImages *>(b->getProject(0)->getImages());
    ASSERT_TRUE(source && copy);
    const TThumbPicture *shot = copy->findByTag(1);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pictureFile, files.filePath("shot.jpg"));
    // The copy shares the very picture object of its source under the same tag, rather than
    // loading one of its own.
    EXPECT_EQ(shot, source->findByTag(1));
}

// With TMPDIR naming a folder that does not exist, the copy drop adds nothing to b and shows no
// message.
TEST_F(ProjectLoad, CopyDropWithoutTemporaryFolderDoesNothing)
{
    ScopedEnvironment tmpdir("TMPDIR", files.filePath("no-such-folder").toUtf8());
    auto *a = new CPolyraDatabase;
    auto *b = new CPolyraDatabase;
    CPolyraProject *p = makeProject("P");
    a->addProject(p);
    TProjectDrag drag(p);
    drag.copyFlag = 1;
    drag.targetDatabase = b;
    drag.Finished(b, true);
    EXPECT_EQ(b->getProjectCount(), 0);
    EXPECT_TRUE(sink.requests.empty());
}

// Projects inside a database and loose projects are both removed, and the database is left empty.
TEST_F(ProjectLoad, DeleteAllProjectsLeavesNone)
{
    auto *db = new CPolyraDatabase;
    db->addProject(makeProject("In"));
    makeProject("Loose");
    deleteAllProjects();
    EXPECT_TRUE(CBasicProject::liveProjects().empty());
    EXPECT_EQ(db->getProjectCount(), 0);
}

} // namespace
