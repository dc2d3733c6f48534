/*
 * A tool window that shows one CBasicProject's name, description and version, and writes edits
 * back when OK is pressed. The window and its project point at each other through setWindow and
 * shownProject; each place that lets go of the project clears the project's link only while it
 * still names this window. Change notifications refresh the view, or drop the project and delete
 * the window when the project is being freed. On destruction, a project that has no database is
 * deleted with the window.
 */
#include "projectwindow.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Cp1252.h"
#include "databasewindow.h"
#include "uBasicDatabase.h"
#include "uBasicProject.h"
#include "uMainForm.h"

namespace {

// Descriptions keep Windows line ends; the memo works with bare ones.
QString memoText(const std::string &description_)
{
    QString text = fromCp1252(description_);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

std::string descriptionText(const QString &memo_)
{
    QString text = memo_;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Normalising first keeps an existing "\r\n" from becoming "\r\r\n": "a\r\nb\nc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc".
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return toCp1252(text);
}

// The window floats over the main window: files dragged onto it, or onto
// its text fields, which leave them alone, are opened as there.
void takeFileDrag(QDropEvent *event_)
{
    // Without a main window the drag is ignored, so nothing can be dropped here.
    if (TFMainForm *main = TFMainForm::instance())
        main->TakeFileDrag(event_);
    else
        event_->ignore();
}

} // namespace

TFProject::TFProject(QWidget *owner_, CBasicProject *project_) : TFDataViewForm(owner_)
{
    setObjectName("FProject");
    // A tool window of its own over the main window, not an MDI child.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle("Project");
    resize(330, 290);
    setAcceptDrops(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    TabProperties = new QWidget(PageControl);
    TabProperties->setObjectName("TabProperties");
    PageControl->addTab(TabProperties, "Properties");
    auto *page = new QVBoxLayout(TabProperties);
    Info = new QGroupBox("Info", TabProperties);
    Info->setObjectName("Info");
    auto *grid = new QGridLayout(Info);
    auto *nameLabel = new QLabel("Description:", Info);
    EDescription = new QLineEdit(Info);
    EDescription->setObjectName("EDescription");
    nameLabel->setBuddy(EDescription);
    auto *commentsLabel = new QLabel("Comments:", Info);
    MComments = new QPlainTextEdit(Info);
    MComments->setObjectName("MComments");
    commentsLabel->setBuddy(MComments);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(EDescription, 0, 1);
    grid->addWidget(commentsLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(MComments, 1, 1);
    page->addWidget(Info, 1);
    Lversion = new QLabel(TabProperties);
    Lversion->setObjectName("Lversion");
    page->addWidget(Lversion);
    layout->addWidget(PageControl, 1);

    auto *panel = new QHBoxLayout;
    panel->addStretch(1);
    Button1 = new QPushButton("&OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    panel->addWidget(Button1);
    panel->addWidget(Button2);
    layout->addLayout(panel);
    connect(Button1, &QPushButton::clicked, this, &TFProject::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFProject::Button2Click);

    // From here the project names this window; forgetProject, SetProject and FormDestroy undo that
    // link only while it still does.
    shownProject = project_;
    if (shownProject)
        shownProject->setWindow(this);
    subscribeChanges(this);
    postRefreshView(this);
}

TFProject::~TFProject()
{
    // Run from the destructor so the subscription and every pointer back to this window are gone
    // before the widgets it owns are destroyed.
    FormDestroy();
}

void TFProject::leaveDatabaseWindows()
{
    // Any database window still naming this as its project window is cleared, so none keeps a
    // pointer to a window that goes away.
    for (CBasicDatabase *database : CBasicDatabase::openDatabases())
        if (TFDatabase *window = database->getWindow(); window && window->projectWindow() == this)
            window->setProjectWindow(nullptr);
}

void TFProject::FormDestroy()
{
    unsubscribeChanges(this);
    leaveDatabaseWindows();
    // Taken and cleared first, so nothing reached from here reads shownProject again. A project
    // that belongs to a database is left to that database.
    CBasicProject *project = shownProject;
    shownProject = nullptr;
    if (!project)
        return;
    if (project->getWindow() == this)
        project->setWindow(nullptr);
    if (!project->getDatabase())
        delete project;
}

void TFProject::forgetProject()
{
    if (shownProject && shownProject->getWindow() == this)
        shownProject->setWindow(nullptr);
    shownProject = nullptr;
    leaveDatabaseWindows();
}

void TFProject::dataChanged(const CChange &change_)
{
    if (!shownProject || change_.project != shownProject)
        return;
    if (change_.kind == CChangeKind::Removed && change_.released) {
        // The project is about to be freed: nothing of it is read again.
        shownProject = nullptr;
        leaveDatabaseWindows();
        hide();
        // Hidden now and deleted later, because this runs inside the change notification, which is
        // still using this observer.
        deleteLater();
        return;
    }
    // Other kinds of change to this project leave the view as it is.
    if (change_.kind == CChangeKind::Values)
        postRefreshView(this);
}

void TFProject::RefreshView()
{
    if (!shownProject)
        return;
    Lversion->setText(fromCp1252(shownProject->getVersionText()));
    UpdateViews(this);
    showName();
    MComments->setPlainText(memoText(shownProject->getDescription()));
}

void TFProject::SetProject(CBasicProject *project_)
{
    // The old project lets go only when it still names this window and is not the incoming one, so
    // setting the same project keeps its link.
    if (shownProject && shownProject != project_ && shownProject->getWindow() == this)
        shownProject->setWindow(nullptr);
    shownProject = project_;
    if (shownProject)
        shownProject->setWindow(this);
    postRefreshView(this);
}

void TFProject::UpdateViews(const void *sender_)
{
    if (!shownProject)
        return;
    // When the change came from EDescription itself, its text is left alone so the user's typing
    // stays; the title follows either way.
    if (sender_ != EDescription)
        showName();
    setWindowTitle(QStringLiteral("Project:") + fromCp1252(shownProject->getName()));
}

void TFProject::showName()
{
    EDescription->setText(fromCp1252(shownProject->getName()));
    // A focused field is reselected, so typing replaces the whole new name.
    if (EDescription->hasFocus())
        EDescription->selectAll();
}

void TFProject::BeginRename()
{
    show();
    raise();
    activateWindow();
    EDescription->selectAll();
    EDescription->setFocus();
}

void TFProject::Button1Click()
{
    if (CBasicProject *project = shownProject) {
        // Both fields and their modified flags are read before the rename, whose notifications may
        // change what the fields show.
        const bool renamed = EDescription->isModified();
        const bool described = MComments->document()->isModified();
        const std::string name = toCp1252(EDescription->text());
        const std::string description = descriptionText(MComments->toPlainText());
        if (renamed)
            project->rename(name, EDescription);
        // The rename's views may have let the project go.
        if (described && shownProject == project) {
            project->setDescription(description);
            ::notifyChanged({CChangeKind::Values, project->getDatabase(), project});
        }
    }
    // Cleared even without a project, so the next time the window is shown it starts unmodified.
    EDescription->setModified(false);
    MComments->document()->setModified(false);
    setResult(1);
    close();
}

void TFProject::Button2Click()
{
    setResult(2);
    close();
}

void TFProject::reject()
{
    Button2Click();
}

void TFProject::dragEnterEvent(QDragEnterEvent *event_)
{
    takeFileDrag(event_);
}

void TFProject::dragMoveEvent(QDragMoveEvent *event_)
{
    takeFileDrag(event_);
}

void TFProject::dropEvent(QDropEvent *event_)
{
    takeFileDrag(event_);
}

void TFProject::showEvent(QShowEvent *event_)
{
    TFDataViewForm::showEvent(event_);
    // Centred only once, on the first show the program asks for; a show from the window system,
    // such as restoring from minimised, keeps the window where it is.
    if (placed || event_->spontaneous())
        return;
    placed = true;
    // The parent's screen puts the window where the main window is; without a parent, the primary
    // screen is used.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The frame includes the title bar, so the whole window is centred. On an available area
        // of (0,0) 1920x1040, the centre is (959,519).
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
