/*
 * Tests TRecentFileList against a scratch settings store: adding files, loading and saving the
 * list under the Recent File List section, and keeping a File menu's items in step with it. Each
 * test makes a TemporarySettings first. storeEntries writes raw entries before a list is built,
 * because a list reads the store when it is constructed and has written its contents back by the
 * time it is gone. The last test starts the built program twice on a private desktop. It checks
 * that a relative command-line path is stored whole and opens from the menu when the program runs
 * in another folder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "RegistryStore.h"
#include "TemporarySettings.h"
#include "privatedesktop.h"
#include "recentfilelist.h"
#include "settingskeys.h"

namespace {

// The section name used both by the store and by the keys read from the program's INI file.
const char *const section = "Recent File List";

// Writes File1, File2 and so on in order, each value as given, so empty strings leave gaps.
// MaxSize is written only for a non-null text, so QString() leaves the list's default in force.
void storeEntries(const QStringList &values_, const QString &maxSize_ = QString())
{
    RegistryStore store(programKey());
    if (!maxSize_.isNull())
        store.writeString(section, "MaxSize", maxSize_);
    for (int i = 0; i < values_.size(); ++i)
        store.writeString(section, QStringLiteral("File%1").arg(i + 1), values_[i]);
}

// The captions under the anchor up to the next item that is not the list's.
QStringList itemsUnder(QMenu &menu_, QAction *anchor_)
{
    QStringList captions;
    const QList<QAction *> items = menu_.actions();
    // indexOf gives -1 for an anchor not in the menu, and the scan then starts from the first
    // item.
    for (qsizetype i = items.indexOf(anchor_) + 1; i < items.size(); ++i) {
        // The first item tagged below firstMenuTag ends the list; the path is read from data, not
        // the caption, because the caption doubles ampersands.
        if (items[i]->property(TRecentFileList::tagProperty).toInt() < TRecentFileList::firstMenuTag)
            break;
        captions.append(items[i]->data().toString());
    }
    return captions;
}

// Members are built in order, so the separator used as the anchor sits between Open and Exit.
struct FileMenu {
    QMenu menu;
    QAction *open = menu.addAction("Open");
    QAction *anchor = menu.addSeparator();
    QAction *exit = menu.addAction("Exit");
};

} // namespace

TEST(RecentFileList, AddingFiles)
{
    struct Case {
        const char *name;
        QStringList added;
        QStringList expected;
    };
    // Relative paths are made whole against the working folder at the time of adding, so the
    // expected paths are built from it.
    const QString here = QDir::currentPath();
    const Case cases[] = {
        {"newest first", {"/r/a.prp", "/r/b.prb", "/r/c.prp"}, {"/r/c.prp", "/r/b.prb", "/r/a.prp"}},
        {"a repeat in other case moves to the top", {"/R/a.prp", "/r/b.prb", "/r/A.PRP"}, {"/r/A.PRP", "/r/b.prb"}},
        {"a repeat of the newest stays alone", {"/r/a.prp", "/r/a.prp"}, {"/r/a.prp"}},
        {"temporary files never enter", {"/r/x.tmp", "/r/a.prp", "y.TMP", "/t/z.Tmp"}, {"/r/a.prp"}},
        {"only the file name's extension counts", {"/data.tmp/run.prp", "/r/run.tmp.prb"},
         {"/r/run.tmp.prb", "/data.tmp/run.prp"}},
        {"the oldest goes beyond the maximum", {"/r/1.prp", "/r/2.prp", "/r/3.prp", "/r/4.prp", "/r/5.prp"},
         {"/r/5.prp", "/r/4.prp", "/r/3.prp", "/r/2.prp"}},
        {"a repeat does not push out the oldest", {"/r/1.prp", "/r/2.prp", "/r/3.prp", "/r/4.prp", "/r/2.PRP"},
         {"/r/2.PRP", "/r/4.prp", "/r/3.prp", "/r/1.prp"}},
        {"empty paths are ignored", {"", "/r/a.prp", ""}, {"/r/a.prp"}},
        // The file a relative path named from the program's working folder,
        // also when a later start reads the list from another folder.
        {"a relative path is listed whole", {"files/a.prp", "./b.prb", "../c.prp"},
         {QDir::cleanPath(here + "/../c.prp"), here + "/b.prb", here + "/files/a.prp"}},
        {"a relative path and its whole one are one file", {"files/a.prp", here + "/files/b.prp", here + "/files/A.PRP"},
         {here + "/files/A.PRP", here + "/files/b.prp"}},
    };
    // Each row starts from empty settings, so the maximum is four. In the row where 1 to 5 are
    // added, 1 drops off the end; in the next row, 2 is added again and only moves to the top, so
    // 1 stays.
    for (const Case &c : cases) {
        TemporarySettings root;
        TRecentFileList list;
        for (const QString &path : c.added)
            list.AddFile(path);
        EXPECT_EQ(list.files(), c.expected) << c.name;
    }
}

// MaxSize is read when a list is constructed. Values from 0 to 16 are kept, and 17, negatives,
// huge numbers and text fall back to 4. Empty values are skipped rather than ending the read, and
// case-blind repeats and .tmp files are dropped as they are when adding.
TEST(RecentFileList, LoadingFromTheStore)
{
    struct Case {
        const char *name;
        QString maxSize;
        QStringList stored;
        int expectedMax;
        QStringList expected;
    };
    const Case cases[] = {
        {"no section", QString(), {}, 4, {}},
        {"empty values are gaps", QString(), {"", "b.prp"}, 4, {"b.prp"}},
        {"gaps anywhere", "6", {"a.prp", "", "", "d.prp", "", "f.prp"}, 6, {"a.prp", "d.prp", "f.prp"}},
        {"default maximum reads four", QString(), {"1", "2", "3", "4", "5"}, 4, {"1", "2", "3", "4"}},
        {"a smaller maximum", "2", {"1", "2", "3"}, 2, {"1", "2"}},
        {"zero lists nothing", "0", {"1", "2"}, 0, {}},
        {"the largest maximum", "16", {"1", "2", "3"}, 16, {"1", "2", "3"}},
        {"too large", "17", {"1", "2", "3", "4", "5"}, 4, {"1", "2", "3", "4"}},
        {"negative", "-1", {"1"}, 4, {"1"}},
        {"huge", "1000000000", {"1"}, 4, {"1"}},
        {"no number", "many", {"1"}, 4, {"1"}},
        {"hand-edited repeats and temporary files", QString(), {"a.prp", "A.PRP", "b.tmp", "c.prb"}, 4,
         {"a.prp", "c.prb"}},
    };
    for (const Case &c : cases) {
        TemporarySettings root;
        storeEntries(c.stored, c.maxSize);
        TRecentFileList list;
        EXPECT_EQ(TRecentFileList::MaxSize, c.expectedMax) << c.name;
        EXPECT_EQ(list.files(), c.expected) << c.name;
    }
}

// With a maximum of 6, adding 7 to the six stored files pushes out 6, then 3 moves to the top. The
// saved entries are exactly the six held, and there is no File7.
TEST(RecentFileList, SavesWhatItHoldsAndNothingElse)
{
    TemporarySettings root;
    storeEntries({"/r/1.prp", "/r/2.prp", "/r/3.prp", "/r/4.prp", "/r/5.prp", "/r/6.prp"}, "6");
    {
        TRecentFileList list;
        list.AddFile("/r/7.prp");
        list.AddFile("/r/3.prp");
    }
    const RegistryStore store(programKey());
    EXPECT_EQ(store.readInteger(section, "MaxSize", -1), 6);
    const QStringList expected = {"/r/3.prp", "/r/7.prp", "/r/1.prp", "/r/2.prp", "/r/4.prp", "/r/5.prp"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(store.readString(section, QStringLiteral("File%1").arg(i + 1)), expected[i]);
    EXPECT_FALSE(store.valueExists(section, "File7"));

    TRecentFileList reloaded;
    EXPECT_EQ(reloaded.files(), expected);
}

// 17 is out of range, so the list falls back to 4 and keeps files 1 to 4. On saving it rewrites
// MaxSize as 4 and leaves no File5.
TEST(RecentFileList, AShorterListLeavesNoStaleEntries)
{
    TemporarySettings root;
    storeEntries({"1.prp", "2.prp", "3.prp", "4.prp", "5.prp"}, "17");
    { TRecentFileList list; }
    const RegistryStore store(programKey());
    EXPECT_EQ(store.readInteger(section, "MaxSize", -1), 4);
    EXPECT_EQ(store.readString(section, "File4"), "4.prp");
    EXPECT_FALSE(store.valueExists(section, "File5"));
}

// The store holds the file right after AddFile, while the list is still alive.
TEST(RecentFileList, AnAddedFileIsSavedAtOnce)
{
    TemporarySettings root;
    TRecentFileList list;
    list.AddFile("/results/a.prp");
    EXPECT_EQ(RegistryStore(programKey()).readString(section, "File1"), "/results/a.prp");
}

// The menu mirrors files() after every step and stays between Open and Exit. With a maximum of
// four, d pushes nothing out and e pushes out a. B.PRP moves b to the top under its new spelling,
// and a .tmp file leaves the items unchanged.
TEST(RecentFileList, TheMenuListsNewestFirst)
{
    TemporarySettings root;
    storeEntries({"/r/c.prp", "/r/b.prp", "/r/a.prp"});
    FileMenu file;
    TRecentFileList list;
    list.AttachMenu(file.anchor);

    // Each step: the file added, then the items under the anchor.
    struct Step {
        const char *added;
        QStringList expected;
    };
    const Step steps[] = {
        {nullptr, {"/r/c.prp", "/r/b.prp", "/r/a.prp"}},
        {"/r/d.prp", {"/r/d.prp", "/r/c.prp", "/r/b.prp", "/r/a.prp"}},
        {"/r/e.prp", {"/r/e.prp", "/r/d.prp", "/r/c.prp", "/r/b.prp"}},
        {"/r/B.PRP", {"/r/B.PRP", "/r/e.prp", "/r/d.prp", "/r/c.prp"}},
        {"/r/x.tmp", {"/r/B.PRP", "/r/e.prp", "/r/d.prp", "/r/c.prp"}},
    };
    for (const Step &step : steps) {
        if (step.added)
            list.AddFile(step.added);
        EXPECT_EQ(itemsUnder(file.menu, file.anchor), step.expected) << (step.added ? step.added : "attached");
        EXPECT_EQ(itemsUnder(file.menu, file.anchor), list.files());
        EXPECT_EQ(file.menu.actions().first(), file.open);
        EXPECT_EQ(file.menu.actions().last(), file.exit);
    }
    // menuItem gives an action for each listed index.
    for (int i = 0; i < list.count(); ++i)
        ASSERT_NE(list.menuItem(i), nullptr);
}

// Attaching removes the earlier item tagged as the list's but keeps the plain one. Attaching twice
// leaves a single set of items: Open, the anchor, b, a, plain and Exit make six actions.
TEST(RecentFileList, AttachingAgainReplacesTheEarlierItems)
{
    TemporarySettings root;
    storeEntries({"b.prp", "a.prp"});
    FileMenu file;
    // An item of an earlier attachment, and a plain item after it.
    QAction *stale = new QAction("stale.prp", &file.menu);
    stale->setProperty(TRecentFileList::tagProperty, TRecentFileList::firstMenuTag + 3);
    file.menu.insertAction(file.exit, stale);
    QAction *plain = new QAction("plain", &file.menu);
    plain->setProperty(TRecentFileList::tagProperty, 5);
    file.menu.insertAction(file.exit, plain);

    TRecentFileList list;
    list.AttachMenu(file.anchor);
    list.AttachMenu(file.anchor);
    EXPECT_EQ(itemsUnder(file.menu, file.anchor), QStringList({"b.prp", "a.prp"}));
    EXPECT_FALSE(file.menu.actions().contains(stale));
    EXPECT_TRUE(file.menu.actions().contains(plain));
    EXPECT_EQ(file.menu.actions().size(), 6);
}

// With nothing after the anchor, the items are appended at the end of the menu, and a later add
// still lands under the anchor.
TEST(RecentFileList, AnAnchorAtTheEndOfTheMenu)
{
    TemporarySettings root;
    storeEntries({"/r/b.prp", "/r/a.prp"});
    QMenu menu;
    QAction *anchor = menu.addSeparator();
    TRecentFileList list;
    list.AttachMenu(anchor);
    list.AddFile("/r/c.prp");
    EXPECT_EQ(itemsUnder(menu, anchor), QStringList({"/r/c.prp", "/r/b.prp", "/r/a.prp"}));
}

TEST(RecentFileList, ItemsShowPathsAsTheyAreAndCarryTags)
{
    TemporarySettings root;
    storeEntries({"/r/Tom & Jerry.prp", "/r/b.prp"});
    FileMenu file;
    TRecentFileList list;
    list.AttachMenu(file.anchor);
    // Qt reads a single ampersand in action text as a shortcut marker, so the caption doubles it
    // to show the path as it is.
    EXPECT_EQ(list.menuItem(0)->text(), "/r/Tom && Jerry.prp");
    for (int i = 0; i < list.count(); ++i)
        EXPECT_GE(list.menuItem(i)->property(TRecentFileList::tagProperty).toInt(), TRecentFileList::firstMenuTag);
}

// The handler adds the clicked path again, which moves it to the top and replaces the items.
// Clicking item 1 opens b and makes the list b then Tom, so the second click on item 1 opens Tom
// and restores the first order.
TEST(RecentFileList, ClickingAnItemOpensItsPath)
{
    TemporarySettings root;
    storeEntries({"/r/Tom & Jerry.prp", "/r/b.prp"});
    std::vector<QString> opened;
    FileMenu file;
    auto list = std::make_unique<TRecentFileList>();
    // Captured by reference and filled in after construction, because the handler must reach the
    // list that owns it.
    TRecentFileList *self = nullptr;
    list = std::make_unique<TRecentFileList>([&](const QString &path_) {
        opened.push_back(path_);
        // Opening adds the file again, which replaces the clicked item.
        self->AddFile(path_);
    });
    self = list.get();
    list->AttachMenu(file.anchor);
    list->menuItem(1)->trigger();
    list->menuItem(1)->trigger();
    // The replaced items are deleted later, so deferred deletes are flushed before the menu is
    // read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "/r/b.prp");
    EXPECT_EQ(opened[1], "/r/Tom & Jerry.prp");
    EXPECT_EQ(itemsUnder(file.menu, file.anchor), QStringList({"/r/Tom & Jerry.prp", "/r/b.prp"}));
}

// Without a handler a click neither opens anything nor adds to the list.
TEST(RecentFileList, ClickingWithoutHandlerDoesNothing)
{
    TemporarySettings root;
    storeEntries({"a.prp"});
    FileMenu file;
    TRecentFileList list;
    list.AttachMenu(file.anchor);
    list.menuItem(0)->trigger();
    EXPECT_EQ(list.files(), QStringList({"a.prp"}));
}

// When the menu goes first, the list goes on working and holds three files. When the list goes
// first, its items leave the menu, and after the deferred deletes only Open, the anchor and Exit
// remain.
TEST(RecentFileList, TheListGoesBeforeOrAfterItsMenu)
{
    TemporarySettings root;
    storeEntries({"a.prp", "b.prp"});
    {
        auto menu = std::make_unique<FileMenu>();
        TRecentFileList list;
        list.AttachMenu(menu->anchor);
        menu.reset();
        list.AddFile("c.prp");
        EXPECT_EQ(list.count(), 3);
    }
    FileMenu file;
    {
        TRecentFileList list;
        list.AttachMenu(file.anchor);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(file.menu.actions().size(), 3);
}

namespace {

// The built program started from folder_ on arguments_, as a user starts it
// from a terminal, on a desktop of its own; the user driver preloaded into
// it takes the steps_ and answers every box. What it printed, one a line.
struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QStringList lines;
    QString all; // for a failure's message
};

ProgramRun runProgram(const PrivateDesktop &desktop_, const QString &folder_, const QStringList &arguments_,
                      const QString &steps_)
{
    ProgramRun run;
    QProcessEnvironment environment = desktop_.environment();
    // The preloaded driver takes its steps from this variable.
    environment.insert("SCORVISTA_DRIVER_KEYS", steps_);
    environment.insert("LD_PRELOAD", SCORVISTA_USER_DRIVER);
#if defined(__SANITIZE_ADDRESS__)
    // The driver is loaded before the sanitizer's run-time library.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
#endif
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder_);
    program.start(QStringLiteral(SCORVISTA_PROGRAM_FOLDER "/Scorvista2001"), arguments_);
    // Waits up to four minutes. A program still running is killed, and the second wait reaps it
    // before its output is read.
    run.finished = program.waitForFinished(240000);
    if (!run.finished)
        program.kill();
    program.waitForFinished();
    // A crash or a kill gives -1, so only a normal exit's code is compared.
    run.exitCode = run.finished && program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    // Empty lines are dropped so the filters count only printed lines.
    run.lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.all = run.lines.join('\n') + '\n' + QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

} // namespace

// A database named relatively on the command line, typed in a terminal, and
// saved there goes into the recent list whole; started from another folder,
// the program opens it from the File menu's list.
TEST(RecentFiles, AFileNamedRelativelyOnTheCommandLineIsListedWhole)
{
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.setUp({}, ""));
    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    const QString typedIn = QFileInfo(folders.path()).canonicalFilePath() + "/results";
    const QString elsewhere = QFileInfo(folders.path()).canonicalFilePath() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(typedIn + "/files") && QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::copy(SCORVISTA_SAMPLES "/sample-machines.prb", typedIn + "/files/x.prb"));
    const QString whole = typedIn + "/files/x.prb";

    // Ctrl+S once the database's window is there.
    const ProgramRun saving = runProgram(desktop, typedIn, {"files/x.prb"}, "window Ctrl+S");
    ASSERT_TRUE(saving.finished) << saving.all.toStdString();
    ASSERT_EQ(saving.exitCode, 0) << saving.all.toStdString();
    // The window line from the first run is kept so the second run can be checked to open the same
    // database.
    const QStringList windows = saving.lines.filter(QRegularExpression("^window "));
    ASSERT_EQ(windows.size(), 1) << saving.all.toStdString();
    EXPECT_TRUE(saving.lines.filter("couldn't").isEmpty()) << saving.all.toStdString();
    // The program's settings live in the private desktop's home as an INI file, so the stored list
    // can be read directly.
    QSettings settings(desktop.home.filePath("config/CorvalinSoft/Scorvista2001 SE.ini"), QSettings::IniFormat);
    EXPECT_EQ(settings.value("Recent File List/File1").toString(), whole);

    // Alt+F, then Up past Exit to the newest file of the list, and Enter.
    const ProgramRun reopening = runProgram(desktop, elsewhere, {}, "Alt+F Up Up Return window");
    ASSERT_TRUE(reopening.finished) << reopening.all.toStdString();
    EXPECT_EQ(reopening.exitCode, 0) << reopening.all.toStdString();
    EXPECT_EQ(reopening.lines.filter(QRegularExpression("^window ")), windows) << reopening.all.toStdString();
    EXPECT_TRUE(reopening.lines.filter("couldn't").isEmpty()) << reopening.all.toStdString();
    // sync rereads the file that the second run wrote.
    settings.sync();
    EXPECT_EQ(settings.value("Recent File List/File1").toString(), whole);
}
