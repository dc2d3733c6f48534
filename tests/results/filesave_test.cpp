/*
 * Checks how a save replaces a file on disk through replaceFile, writeFileAtomically and the
 * project's and database's saveToFile. The cases cover read-only targets, folders the user may not
 * write, symbolic links and link loops, the umask against an existing file's mode, and hidden
 * copies under the ".scv-save-" prefix. FileSaving builds on ResultFilesTest's scratch folder dir,
 * its write helper and its services record of messages and recent files. It adds readers of a
 * file's bytes and permission bits and a lister of hidden copies. Umask changes the process umask
 * only for one scope, so cases can follow one another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Exception.h"
#include "FileUtil.h"
#include "imagebuilder.h"
#include "resultfiles_fixture.h"
#include "unprivileged.h"
#include "uPolyraDatabase.h"
#include "uPolyraProject.h"

namespace fs = std::filesystem;

namespace {

class FileSaving : public ResultFilesTest {
protected:
    // A failed read records a non-fatal failure naming the path and returns the empty vector.
    Bytes contents(const fs::path &path)
    {
        std::vector<unsigned char> b;
        EXPECT_TRUE(readWholeFile(path.string(), b)) << path;
        return b;
    }

    std::unique_ptr<CBasicProject> project()
    {
        // Builds an image with basic items, writes it into dir as source.prp and loads it back as
        // the project to save.
        std::unique_ptr<CBasicProject> p(loadProjectFile(write("source.prp", image::build(image::basicItems("Saved")))));
        EXPECT_TRUE(p);
        return p;
    }

    mode_t modeOf(const fs::path &path)
    {
        struct stat st;
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // The mask keeps the permission bits and the setuid, setgid and sticky bits and drops the
        // file type, so a result compares directly with a literal such as 0444.
        return st.st_mode & 07777;
    }

    // Lists only dir itself, not its subfolders; rfind at position 0 is a prefix test.
    std::set<std::string> hiddenCopies()
    {
        std::set<std::string> out;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(".scv-save-", 0) == 0)
                out.insert(entry.path().filename().string());
        return out;
    }
};

// Sets the umask for one scope.
class Umask {
public:
    // umask returns the mask it replaces, which is kept so the destructor can put it back.
    explicit Umask(mode_t mask_) : previous(::umask(mask_)) {}
    ~Umask() { ::umask(previous); }

private:
    mode_t previous;
};

const Bytes newBytes = text("new contents");

// The permissions call replaces every bit, leaving mode 0444. The refused save must leave the
// bytes and the mode as they were, no hidden copy and no recent-file entry.
TEST_F(FileSaving, AReadOnlyTargetIsRefusedAndKept)
{
    const fs::path locked = write("locked.prb", text("locked"));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(replaceFile(locked.string(), newBytes.data(), newBytes.size()), FileWriteResult::CannotOpen);

    std::unique_ptr<CBasicProject> p = project();
    EXPECT_FALSE(p->saveToFile(locked.string(), false, false));
    // Exactly one message after the first refused save; the appending save's messages are not
    // checked.
    EXPECT_EQ(services.messages, (std::vector<std::string>{"Error writing to file " + locked.string() + "."}));
    EXPECT_FALSE(p->saveToFile(locked.string(), true, false)) << "appending is refused as well";

    EXPECT_EQ(contents(locked), text("locked"));
    EXPECT_EQ(modeOf(locked), 0444u);
    EXPECT_TRUE(hiddenCopies().empty());
    EXPECT_TRUE(services.recentFiles.empty());
}

// The folder gets mode 0500, and the check runs where those rights bind the user who runs it.
TEST_F(FileSaving, AFolderTheUserMayNotWriteTakesNoNewFile)
{
    const fs::path folder = dir / "closed";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    std::unique_ptr<CBasicProject> p = project();
    const auto save = [&] {
        // Relative, because runWhereAccessRightsBind runs the check with dir as the working
        // folder.
        const std::string target = "closed/new.prb";
        CPolyraDatabase db;
        // The database reports the failure by throwing, while the project returns false and leaves
        // one message.
        EXPECT_THROW(db.saveToFile(target), Exception);
        EXPECT_FALSE(p->saveToFile(target, false, false));
        EXPECT_EQ(services.messages, (std::vector<std::string>{"Error writing to file " + target + "."}));
    };
    EXPECT_TRUE(runWhereAccessRightsBind(dir, "closed", save));
    // With the rights given back, the folder must still be empty: neither a target nor a hidden
    // copy was made.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FileSaving, ALinkIsFollowedAndStaysALink)
{
    // link is the path saved to, pointsTo is the text stored in the link, and real is the file
    // that must receive the bytes.
    struct Case {
        const char *name;
        fs::path link;
        fs::path pointsTo; // as stored in the link
        fs::path real;
    };
    fs::create_directory(dir / "sub");
    // Relative link texts resolve from the link's folder: "sub/real-rel.prb" stored in dir/rel.prb
    // names dir/sub/real-rel.prb. "twice" goes through abs.prb to real-abs.prb, and the dangling
    // link's file is created.
    const std::vector<Case> cases = {
        {"absolute", dir / "abs.prb", dir / "real-abs.prb", dir / "real-abs.prb"},
        {"relative, into a folder", dir / "rel.prb", "sub/real-rel.prb", dir / "sub" / "real-rel.prb"},
        {"to a file not there yet", dir / "dangling.prb", "sub/new.prb", dir / "sub" / "new.prb"},
        {"a link to a link", dir / "twice.prb", "abs.prb", dir / "real-abs.prb"},
    };
    write("real-abs.prb", text("old"));
    write("sub/real-rel.prb", text("old"));
    // Mode 0600, differing from a new file's default, so that the check after the loop shows the
    // mode was kept.
    fs::permissions(dir / "sub" / "real-rel.prb", fs::perms::owner_read | fs::perms::owner_write);
    for (const Case &c : cases)
        fs::create_symlink(c.pointsTo, c.link);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(replaceFile(c.link.string(), newBytes.data(), newBytes.size()), FileWriteResult::Written);
        EXPECT_TRUE(fs::is_symlink(c.link));
        // The link's stored text is unchanged, so the save did not replace the link with a regular
        // file.
        EXPECT_EQ(fs::read_symlink(c.link), c.pointsTo);
        EXPECT_EQ(contents(c.real), newBytes);
    }
    EXPECT_EQ(modeOf(dir / "sub" / "real-rel.prb"), 0600u) << "the file pointed to keeps its mode";

    // A database saved to a link writes the file behind it.
    CPolyraDatabase db;
    ASSERT_TRUE(db.saveToFile((dir / "rel.prb").string()));
    EXPECT_TRUE(fs::is_symlink(dir / "rel.prb"));
    const Bytes saved = contents(dir / "sub" / "real-rel.prb");
    // 23 is the length of the header text that a saved database must start with.
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 23), text("Scorvista2001 Database\n"));
    EXPECT_TRUE(hiddenCopies().empty());
    // The real file lives in sub, so that folder must hold no hidden copy either.
    for (const auto &entry : fs::directory_iterator(dir / "sub"))
        EXPECT_NE(entry.path().filename().string().rfind(".scv-save-", 0), 0u) << entry.path();
}

TEST_F(FileSaving, ALinkLoopCannotBeOpened)
{
    fs::create_symlink("b.prb", dir / "a.prb");
    fs::create_symlink("a.prb", dir / "b.prb");
    // Each link names the other, so resolution never reaches a file and the save cannot open a
    // target.
    EXPECT_EQ(replaceFile((dir / "a.prb").string(), newBytes.data(), newBytes.size()), FileWriteResult::CannotOpen);
}

TEST_F(FileSaving, NewFilesFollowTheUmaskAndOldOnesKeepTheirMode)
{
    struct Case {
        mode_t umask;
        int existingMode; // -1: a new file
        mode_t expected;
    };
    // A new file gets 0666 less the umask, so umask 022 gives 0644 and 027 gives 0640. An existing
    // file keeps its mode, so 0664 under umask 077 stays 0664.
    const std::vector<Case> cases = {
        {077, -1, 0600}, {022, -1, 0644}, {0, -1, 0666}, {027, -1, 0640}, {0, 0640, 0640}, {077, 0664, 0664},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        const fs::path target = dir / ("file" + std::to_string(n++) + ".prb");
        if (c.existingMode >= 0) {
            write(target.filename().string(), text("old"));
            ::chmod(target.c_str(), static_cast<mode_t>(c.existingMode));
        }
        {
            // The mask holds only during the write and is restored before the mode is read.
            Umask mask(c.umask);
            ASSERT_TRUE(writeFileAtomically(target.string(), newBytes.data(), newBytes.size()));
        }
        EXPECT_EQ(modeOf(target), c.expected);
        EXPECT_EQ(contents(target), newBytes);
    }
    // A project's own save and a database's go the same way.
    Umask mask(077);
    std::unique_ptr<CBasicProject> p = project();
    ASSERT_TRUE(p->saveToFile((dir / "private.prp").string(), false, false));
    EXPECT_EQ(modeOf(dir / "private.prp"), 0600u);
    CPolyraDatabase db;
    ASSERT_TRUE(db.saveToFile((dir / "private.prb").string()));
    EXPECT_EQ(modeOf(dir / "private.prb"), 0600u);
}

TEST_F(FileSaving, AFailedProjectSaveSaysSo)
{
    std::unique_ptr<CBasicProject> p = project();
    fs::create_directory(dir / "folder.prp");
    // An existing folder in the target's place, and a target whose parent folders do not exist.
    const std::vector<std::string> targets = {(dir / "folder.prp").string(), (dir / "no" / "such" / "x.prp").string()};
    for (const std::string &target : targets) {
        SCOPED_TRACE(target);
        // Cleared for each target so that each one's single message is checked alone.
        services.messages.clear();
        EXPECT_FALSE(p->saveToFile(target, false, true));
        EXPECT_EQ(services.messages, (std::vector<std::string>{"Error writing to file " + target + "."}));
    }
    // Without items nothing can be written either.
    CPolyraProject empty;
    services.messages.clear();
    const std::string target = (dir / "empty.prp").string();
    EXPECT_FALSE(empty.saveToFile(target, false, false));
    EXPECT_EQ(services.messages, (std::vector<std::string>{"Error writing to file " + target + "."}));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(FileSaving, StaleCopiesOfTheSameTargetAreRemoved)
{
    // A copy's name is this prefix and six characters. Only six-character names an hour old and
    // not locked are removed.
    const std::string prefix = ".scv-save-target.prb-";
    ASSERT_EQ(saveCopyPrefix("target.prb"), prefix);
    auto copy = [&](const std::string &name, bool old) {
        const fs::path path = dir / name;
        write(name, Bytes(64, 'c'));
        if (old)
            fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
        return path;
    };
    const fs::path stale = copy(prefix + "Ab3dE9", true);
    const fs::path staleToo = copy(prefix + "zzzzzz", true);
    const fs::path fresh = copy(prefix + "Fresh1", false);    // may be a save that just began
    const fs::path locked = copy(prefix + "Lock42", true);    // a live save holds it
    const fs::path other = copy(".scv-save-other.prb-Ab3dE9", true);
    // Its tail after the prefix, "b-Ab3dE9", is eight characters long, so it belongs to another
    // target.
    const fs::path longer = copy(".scv-save-target.prb-b-Ab3dE9", true); // a copy of "target.prb-b"
    const fs::path notACopy = copy(prefix + "Ab3dE", true);
    // flock locks belong to this open description, so the save cannot take an exclusive lock on
    // this copy while holder stays open.
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    ASSERT_TRUE(writeFileAtomically((dir / "target.prb").string(), newBytes.data(), newBytes.size()));
    ::close(holder);

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleToo));
    for (const fs::path &kept : {fresh, locked, other, longer, notACopy})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    // Five kept copies exactly: stale and staleToo are gone and the save's own copy did not
    // remain.
    EXPECT_EQ(hiddenCopies().size(), 5u) << "the save left no copy of its own";
    EXPECT_EQ(contents(dir / "target.prb"), newBytes);
}

TEST_F(FileSaving, LongTargetNamesGetCopyNamesTheFolderTakes)
{
    const std::string a = std::string(240, 'a') + "1.prb";
    const std::string b = std::string(240, 'a') + "2.prb";
    // ".scv-save-" (10), the 245-character name and "-" make 256 characters, so the prefix must be
    // shortened to leave room for six more within 255. The two names, which differ only near their
    // end, must still get distinct prefixes.
    EXPECT_LE(saveCopyPrefix(a).size() + 6, 255u);
    EXPECT_NE(saveCopyPrefix(a), saveCopyPrefix(b));
    ASSERT_TRUE(writeFileAtomically((dir / a).string(), newBytes.data(), newBytes.size()));
    EXPECT_EQ(contents(dir / a), newBytes);
    EXPECT_TRUE(hiddenCopies().empty());
}

} // namespace
