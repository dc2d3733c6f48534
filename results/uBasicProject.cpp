/*
 * Keeps every live project in one process-wide list and gives result projects their shared
 * behaviour: setup and teardown, naming, hiding, and their place in a database, the result tree
 * and a window. init registers a project and release undoes all of it, detaching views first and
 * unregistering last. Names are made unique against the other projects of the same database, or
 * against every live project without one, by a number in parentheses. Blank projects share one of
 * two static system-information objects. The file factory turns a path into a loaded project, with
 * ownership passing to the caller.
 */
#include "uBasicProject.h"

#include <algorithm>
#include <cstdint>

#include "textutil.h"
#include "uBasicDatabase.h"
#include "uPolyraProject.h"
#include "uSystemInfo.h"
#include "uTestList.h"

namespace {

std::vector<CBasicProject *> &liveList()
{
    // A function-local static, built on the first call, so the list exists before the first
    // project registers.
    static std::vector<CBasicProject *> projects;
    return projects;
}

void leaveLiveList(CBasicProject *project_)
{
    auto &list = liveList();
    // Erase-remove drops every copy of the pointer; a pointer that is not in the list leaves it
    // unchanged.
    list.erase(std::remove(list.begin(), list.end(), project_), list.end());
}

// Splits "Result(12)" into "Result" and 12. Longer digit runs than nine are
// plain text, so the number can never overflow.
void splitNumberedName(const std::string &name_, std::string &base_, std::uint64_t &number_)
{
    base_ = name_;
    number_ = 0;
    if (name_.empty() || name_.back() != ')')
        return;
    const std::size_t open = name_.rfind('(');
    if (open == std::string::npos)
        return;
    // The length leaves out both parentheses: "Result(12)" has the '(' at 6, so the digits are
    // substr(7, 10 - 6 - 2), which is "12".
    const std::string digits = name_.substr(open + 1, name_.size() - open - 2);
    // "Result()" and names with more than nine digits keep the whole name as the base and 0 as the
    // number.
    if (digits.empty() || digits.size() > 9)
        return;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    base_ = name_.substr(0, open);
    number_ = value;
}

} // namespace

TTestList &programCatalogue()
{
    static TTestList catalogue;
    return catalogue;
}

const std::vector<CBasicProject *> &CBasicProject::liveProjects()
{
    return liveList();
}

void CBasicProject::reserveLiveProjects(std::size_t count_)
{
    // Capacity is added on top of the current size, so a batch of registrations in init does not
    // reallocate the list again and again.
    liveList().reserve(liveList().size() + count_);
}

CBasicProject::CBasicProject() : testValues(programCatalogue())
{
    // release does nothing here, because initialised is still false.
    init();
}

CBasicProject::~CBasicProject()
{
    release();
}

void CBasicProject::init()
{
    release();
    liveList().push_back(this);
    images = appWindows().createProjectImages();
    folder.clear();
    initialised = true;
}

void CBasicProject::release()
{
    if (!initialised)
        return;
    // The flag is cleared before anything is notified, so a release reached again from a notified
    // view returns at once.
    initialised = false;
    // Every view lets go of the project before anything of it is freed.
    ::notifyChanged({CChangeKind::Removed, database, this, true});
    images.reset();
    // While the application closes, the node is left to the tree; the pointer is dropped either
    // way.
    if (treeNode && !appResultTree().applicationClosing())
        appResultTree().removeTreeNode(treeNode);
    treeNode = nullptr;
    if (window) {
        // The field is cleared before the close call, so nothing reached through the project
        // during the close still finds the window.
        TFProject *w = window;
        window = nullptr;
        appWindows().closeProjectWindow(w);
    }
    if (database)
        database->removeProject(this);
    database = nullptr;
    testValues.clear();
    leaveLiveList(this);
    systemInfo.reset();
    blankInfo = BlankInfo::None;
    name.clear();
    description.clear();
    fileName.clear();
    folder.clear();
    position = chartRow = 0;
    version = 0;
    current = hidden = counted = modified = false;
}

void CBasicProject::copyFrom(const CBasicProject &other_)
{
    hidden = other_.hidden;
    counted = other_.counted;
    kind = other_.kind;
    version = other_.version;
    // Taken through getName, so copying an unnamed project gives the copy the real name "Unnamed".
    name = other_.getName();
    fileName.clear();
    images = appWindows().createProjectImages();
    folder = other_.folder;
    description = other_.description;
    modified = true;
    window = nullptr;
}

std::string CBasicProject::folderOf(const std::string &path_)
{
    // "C:\data\a.prp" gives "C:\data\", "C:a.prp" gives "C:", and "a.prp" gives an empty folder.
    const std::size_t at = path_.find_last_of("\\:/");
    return at == std::string::npos ? std::string() : path_.substr(0, at + 1);
}

std::string CBasicProject::getName() const
{
    return name.empty() ? "Unnamed" : name.str();
}

// Exact comparisons: a change of letter case alone is a change too.
void CBasicProject::setName(const std::string &name_)
{
    if (name_ != name) {
        name = name_;
        modified = true;
    }
}

void CBasicProject::setDescription(const std::string &description_)
{
    if (description_ != description) {
        description = description_;
        modified = true;
    }
}

// No uniqueness check is made here; the sender is passed on so that the view which started the
// rename is not rewritten.
void CBasicProject::rename(const std::string &name_, const void *sender_)
{
    setName(name_);
    updateViews(sender_);
    ::notifyChanged({CChangeKind::Renamed, database, this});
}

void CBasicProject::updateViews(const void *sender_)
{
    if (treeNode && sender_ != treeNode)
        appResultTree().setTreeNodeText(treeNode, getName());
    if (window)
        appWindows().setProjectWindowCaption(window, getName());
    if (database)
        database->updateViews(sender_);
}

void CBasicProject::refreshName()
{
    const std::string before = name.str();
    makeNameUnique();
    // The tree is touched only when makeNameUnique actually changed the name.
    if (name != before)
        updateTreeText();
}

void CBasicProject::updateTreeText()
{
    if (!treeNode)
        return;
    appResultTree().setTreeNodeText(treeNode, getName());
    updateTreeState();
}

void CBasicProject::updateTreeState()
{
    if (treeNode)
        appResultTree().setTreeNodeState(treeNode, hidden ? 3 : 1);
}

void CBasicProject::makeNameUnique()
{
    std::string base;
    std::uint64_t number;
    splitNumberedName(getName(), base, number);
    // A clashing "Result(12)" becomes "Result(13)", not "Result(12)(1)", because the split number
    // is carried on.
    auto numbered = [&] { name = base + "(" + std::to_string(number) + ")"; };
    // A database being filled in bulk keeps an index of its names: the same
    // result as the scan below without a pass over the database per project.
    if (const CBulkNameIndex *index = database ? database->bulkNameIndex(this) : nullptr) {
        if (index->contains(getName())) {
            number = index->firstFreeNumber(base, number);
            numbered();
        }
        return;
    }
    std::vector<CBasicProject *> others;
    // The set compared against is this database's projects, or else every live project that has no
    // database.
    if (database) {
        for (int i = 0; i < database->getProjectCount(); ++i)
            others.push_back(database->getProject(i));
    } else {
        for (CBasicProject *p : liveList())
            if (!p->database)
                others.push_back(p);
    }
    bool clash = true;
    // The scan restarts after each renumbering, because the new name may clash with a project
    // already passed. For example, "Result" beside "result" and "RESULT(1)" ends as "Result(2)".
    while (clash) {
        clash = false;
        const std::string mine = getName();
        for (CBasicProject *other : others) {
            if (other == this || !sameTextIgnoringCase(other->getName(), mine))
                continue;
            ++number;
            numbered();
            clash = true;
            break;
        }
    }
}

void CBasicProject::setHidden(bool hidden_)
{
    if (hidden_ == hidden)
        return;
    // The database file keeps the flag: hiding is a change to be saved.
    hidden = hidden_;
    modified = true;
    if (treeNode)
        updateTreeState();
    if (database)
        database->updateCounts();
    ::notifyChanged({CChangeKind::Hidden, database, this});
}

void CBasicProject::setWindow(TFProject *window_)
{
    // A database that shows this project forgets it when the window goes.
    if (!window_ && database && database->getShownProject() == this)
        database->setShownProject(nullptr);
    window = window_;
}

void CBasicProject::showWindow()
{
    if (database) {
        database->showProject(this);
        return;
    }
    // openWindow may leave window null, hence the second test.
    if (!window)
        openWindow();
    if (window)
        appWindows().showProjectWindow(window);
}

void CBasicProject::attachToDatabase(CBasicDatabase *database_)
{
    if (database_ != database) {
        if (treeNode)
            appResultTree().moveTreeNode(treeNode, database_ ? database_->getTreeNode() : nullptr);
        if (window) {
            TFProject *w = window;
            window = nullptr;
            appWindows().closeProjectWindow(w);
        }
        // The database is set before makeNameUnique, so the name is checked against the new
        // database's projects.
        database = database_;
    }
    if (!treeNode)
        treeNode = appResultTree().addProjectNode(*this);
    makeNameUnique();
    updateTreeText();
}

void CBasicProject::takeOver(CBasicProject *other_)
{
    if (!other_ || other_ == this)
        return;
    // Swapping the images means the other project's images are freed when it is deleted below.
    std::swap(images, other_->images);
    fileName = other_->fileName;
    other_->fileName.clear();
    folder = other_->folder;
    current = other_->current;
    hidden = other_->hidden;
    counted = other_->counted;
    kind = other_->kind;
    version = other_->version;
    name = other_->name;
    description = other_->description;
    modified = false;
    testValues = std::move(other_->testValues);
    systemInfo = std::move(other_->systemInfo);
    blankInfo = other_->blankInfo;
    // other_ passes to this object and must be heap-allocated. Its own release detaches its node,
    // window and database.
    delete other_;
    notifyChanged();
}

void CBasicProject::notifyChanged()
{
    updateTreeText();
    ::notifyChanged({CChangeKind::Values, database, this});
    if (database)
        database->changed();
}

void CBasicProject::takeFolderOfFile()
{
    if (!fileName.empty())
        folder = folderOf(fileName);
}

void CBasicProject::afterLoad()
{
    takeFolderOfFile();
    loadImages();
    updateTreeText();
}

void CBasicProject::showDetailsOnline()
{
    std::vector<std::string> lines;
    exportText(lines);
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    appLibraries().showDetailsData(text);
}

void CBasicProject::loadImages()
{
    if (images)
        images->load(*this);
}

std::string CBasicProject::getVersionText() const
{
    // 0 gives empty text; 201 gives "Version: 201".
    return version == 0 ? std::string() : "Version: " + std::to_string(version);
}

CSystemInfo *CBasicProject::getSystemInfo() const
{
    if (systemInfo)
        return systemInfo.get();
    if (blankInfo == BlankInfo::None)
        return nullptr;
    // Nothing of these changes once made: the tree of reset values they
    // build on first use reads the same for every project.
    static CSystemInfo currentLayout(nullptr, 0, false);
    // Built on first use and never changed, so every blank project of a layout shares one object.
    static CSystemInfo legacyLayout(nullptr, 0, true);
    return blankInfo == BlankInfo::Legacy ? &legacyLayout : &currentLayout;
}

std::string CBasicProject::getCpuSpeedText() const
{
    const CSystemInfo *info = getSystemInfo();
    return info ? info->getCpuSpeedText() : std::string();
}

int CBasicProject::getCpuSpeed() const
{
    const CSystemInfo *info = getSystemInfo();
    return info ? info->getCpuSpeedMHz() : 0;
}

std::string CBasicProject::getCpuName() const
{
    const CSystemInfo *info = getSystemInfo();
    return info ? info->getProcessorName() : std::string();
}

CBasicProject *openProjectFile(const std::string &path_, COutcome &outcome_)
{
    std::string ext = extractFileExt(path_);
    if (sameTextIgnoringCase(ext, ".TMP"))
        ext = ("." + extractFileName(path_)).substr(0, 4);
    // The comparison ignores case; any other extension is refused with a message naming it.
    if (!sameTextIgnoringCase(ext, ".PRP")) {
        outcome_ = COutcome::refused("File cannot be loaded. Unknown type " + ext);
        return nullptr;
    }
    // A load that raises leaves no half-built project behind.
    std::unique_ptr<CPolyraProject> project = std::make_unique<CPolyraProject>();
    outcome_ = project->load(path_);
    if (!outcome_.done())
        return nullptr;
    project->setFileName(path_);
    // The filename is set only after a successful load; release hands ownership to the caller.
    return project.release();
}

CBasicProject *loadProjectFile(const std::string &path_)
{
    COutcome outcome;
    CBasicProject *project = openProjectFile(path_, outcome);
    // Any message is shown, whether or not a project was made.
    if (!outcome.message.empty())
        AppMessage(outcome.message);
    return project;
}
