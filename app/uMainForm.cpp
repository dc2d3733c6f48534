/*
 * The program's main window: a menu bar, a toolbar, a hidden ToolMenu, a splitter holding the
 * result tree of databases and projects beside an MDI area of child windows, and a status bar.
 * Every command is a QAction found by its object name. Menu, popup and toolbar items run their
 * handlers through runCommand, which builds the selection from the tree, counts the running
 * commands and then refreshes the enabled and checked states. Those states are also refreshed when
 * the focus, the tree's current node or rows, the active child or the clipboard change. The tree
 * takes drags of projects; the window takes dropped files and opens them once the drop has
 * returned.
 */
#include "uMainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "Cp1252.h"
#include "Menubar.h"
#include "cascadelayout.h"
#include "MessageSink.h"
#include "Shell.h"
#include "Ucommoncalls.h"
#include "Uaskdatabase.h"
#include "impstringgrid.h"
#include "resulttable.h"
#include "databasewindow.h"
#include "uBasicDatabase.h"
#include "uBasicProject.h"
#include "defaultfolder.h"
#include "entry.h"
#include "filetypes.h"
#include "uMDIForm.h"
#include "projectimages.h"
#include "projectload.h"
#include "placement.h"
#include "recentfilelist.h"
#include "treenode.h"
#include "uexception.h"
#include "ufiles.h"
#include "printersetup.h"
#include "programprinter.h"
#include "submission.h"
#include "aboutbox.h"
#include "modalforms.h"
#include "toolbaricons.h"
#include "picturefile.h"
#include "pictureuse.h"

namespace {

// Returned by instance(); set first thing in the constructor and cleared by the destructor only
// while it still points at that window.
TFMainForm *mainWindow = nullptr;
// Read once, by the constructor, so SetProgramDirectory counts only when called before the window
// is built; empty means the application's own folder.
QString programDirectoryOverride;

// The result tree: drags of project nodes carry only a marker, and only
// those are taken here; dropped files go on to the main window.
class TResultTree : public QTreeWidget {
public:
    // commandFocus starts false, so the tree is drawn with the unfocused selection from the start.
    TResultTree(TFMainForm *owner_, QWidget *parent_) : QTreeWidget(parent_), owner(owner_) { showLook(); }

    // The commands see the tree's selection only while the tree is the
    // control they act from; otherwise it is drawn as an unfocused list
    // draws its selection, so what looks selected is what they use.
    void showCommandFocus(bool has_)
    {
        // focusChanged fires on every focus move; the palette is only set again when the look
        // actually changes.
        if (has_ == commandFocus)
            return;
        commandFocus = has_;
        showLook();
    }

protected:
    void changeEvent(QEvent *event_) override
    {
        // Only the unfocused look is copied from the application palette, so it must be worked out
        // again when that palette changes; the focused look sets no colours and follows by itself.
        if (event_->type() == QEvent::ApplicationPaletteChange && !commandFocus)
            showLook();
        QTreeWidget::changeEvent(event_);
    }
    // The view's own Copy would put the current node's label on the
    // clipboard; the tree copies what the Copy command copies, or nothing.
    void keyPressEvent(QKeyEvent *event_) override
    {
        if (event_->matches(QKeySequence::Copy)) {
            // Accepting the event keeps the base view from also handling the key sequence.
            owner->MCopyClick();
            event_->accept();
            return;
        }
        QTreeWidget::keyPressEvent(event_);
    }
    // The view's own drag would pack the item's data; the main window builds the drag from the
    // current node instead, and the mime data carries only a marker.
    void startDrag(Qt::DropActions) override { owner->MainTreeStartDrag(); }
    void dragEnterEvent(QDragEnterEvent *event_) override
    {
        // Anything else, dropped files included, is ignored here so it can go on to the parent
        // widgets.
        if (TProjectDrag::isOwnMimeData(event_->mimeData()))
            event_->acceptProposedAction();
        else
            event_->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *event_) override
    {
        // A project drag is only taken over a node whose database agrees to take the dragged
        // project, as MainTreeDragOver decides.
        if (TProjectDrag::isOwnMimeData(event_->mimeData()) &&
            owner->MainTreeDragOver(event_->mimeData(), event_->position().toPoint()))
            event_->acceptProposedAction();
        else
            event_->ignore();
    }
    void dropEvent(QDropEvent *event_) override
    {
        // MainTreeDragDrop checks the marker itself and reports the drop's end to the drag.
        if (owner->MainTreeDragDrop(event_->mimeData(), event_->position().toPoint()))
            event_->acceptProposedAction();
        else
            event_->ignore();
    }

private:
    void showLook()
    {
        // An empty palette sets nothing, so the tree shows the application's own active and
        // inactive highlight.
        if (commandFocus) {
            setPalette(QPalette());
            return;
        }
        // The Inactive colours go into both groups below, so the selection looks unfocused even
        // while the window is active.
        const QPalette inherited = QApplication::palette(this);
        QColor background = inherited.color(QPalette::Inactive, QPalette::Highlight);
        QColor text = inherited.color(QPalette::Inactive, QPalette::HighlightedText);
        // Styles such as Fusion draw both alike; then the window's face, darkened.
        if (background == inherited.color(QPalette::Active, QPalette::Highlight)) {
            background = inherited.color(QPalette::Inactive, QPalette::Window).darker(115);
            text = inherited.color(QPalette::Inactive, QPalette::Text);
        }
        QPalette own;
        // Both groups get the same colours, so activating or deactivating the window does not
        // change the look.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            own.setColor(group, QPalette::Highlight, background);
            own.setColor(group, QPalette::HighlightedText, text);
        }
        setPalette(own);
    }

    TFMainForm *owner;
    bool commandFocus = false;
};

// The editor of a rename stands out from the node it edits: framed, and as
// tall as a framed field needs, over the node's row.
class TLabelEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only a line edit gets the frame; any other editor comes back unchanged.
    QWidget *createEditor(QWidget *parent_, const QStyleOptionViewItem &option_, const QModelIndex &index_) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent_, option_, index_);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setFrame(true);
        return editor;
    }
    void updateEditorGeometry(QWidget *editor_, const QStyleOptionViewItem &option_, const QModelIndex &index_) const override
    {
        // The base call lays the editor over the item's rectangle; a row lower than a framed field
        // is widened around its centre. Example: a row at top 100, 18 px high, and a hint of 24
        // px: centre 108, so the editor spans 96 to 119.
        QStyledItemDelegate::updateEditorGeometry(editor_, option_, index_);
        QRect place = editor_->geometry();
        const int height = editor_->sizeHint().height();
        if (place.height() < height) {
            place.setTop(place.center().y() - height / 2);
            place.setHeight(height);
            editor_->setGeometry(place);
        }
    }
};

// The tree's starting width in pixels; with the area's 430 it fills the starting width of 575. A
// stored width replaces it in FormCreate.
constexpr int defaultTreeWidth = 145;

// An empty list means the drag carries no usable local file; every caller takes it as "not a file
// drag".
QStringList localFiles(const QMimeData *data_)
{
    QStringList files;
    if (!data_ || !data_->hasUrls())
        return files;
    for (const QUrl &url : data_->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << QDir::toNativeSeparators(url.toLocalFile());
    return files;
}

// Only the three Qt text widgets count as text fields, together with their viewports.
bool isTextField(const QObject *object_)
{
    if (qobject_cast<const QLineEdit *>(object_) || qobject_cast<const QTextEdit *>(object_) ||
        qobject_cast<const QPlainTextEdit *>(object_))
        return true;
    // The text edits take drags on their viewport.
    const auto *widget = qobject_cast<const QWidget *>(object_);
    // Drag events reach a text edit's viewport, whose parent widget is the scroll area itself.
    const auto *area = widget ? qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget &&
           (qobject_cast<const QTextEdit *>(area) || qobject_cast<const QPlainTextEdit *>(area));
}

// A file manager offers dragged files as text too: a text field would type
// their paths and tell the source Move, which then deletes the user's files.
// The fields leave a drag of files alone, and Qt hands it on to the parents:
// the main window or the project window open the files as a Copy, a dialog
// refuses them.
class TFileDragPasser : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the whole application, so every object's events pass through here; only the
    // three drag events are looked at.
    bool eventFilter(QObject *watched_, QEvent *event_) override
    {
        switch (event_->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        // Drag enter and drag move events are drop events too, so the cast holds for all three
        // types let through.
        if (!isTextField(watched_) || localFiles(static_cast<QDropEvent *>(event_)->mimeData()).isEmpty())
            return false;
        // Ignored and filtered, so the field never sees the drag and the event is left for its
        // parents.
        event_->ignore();
        return true;
    }
};

// Pairs of description and pattern separated by "|", kept in OpenDialogFilter by FormCreate; the
// last pair matches every file.
const char *const openFilter = "Scorvista2001 files (*.prp,*.prb)|*.prp;*.prb|Polyra2001 files (*.prp, *.prb)|*.prp;*.prb|"
                               "Project files (*.prp)|*.prp|Database files (*.prb)|*.prb|All files (*.*)|*.*";

} // namespace

// Null before the window is built and after it is destroyed.
TFMainForm *TFMainForm::instance()
{
    return mainWindow;
}

// Has effect only before TFMainForm is constructed; the constructor copies the folder into
// programDir.
void TFMainForm::SetProgramDirectory(const QString &directory_)
{
    programDirectoryOverride = directory_;
}

TFMainForm::TFMainForm(QWidget *owner_) : TFBasicForm(owner_)
{
    // Set before anything else, so code run during the rest of construction that calls instance()
    // finds this window.
    mainWindow = this;
    SetProgramMainWindow(this);
    setObjectName("TFMainForm");
    setWindowFlags(Qt::Window);
    // The folder always ends in a separator, so file names are appended directly, as Content1Click
    // does with the help folder.
    programDir = QDir::toNativeSeparators(programDirectoryOverride.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                              : programDirectoryOverride);
    if (!programDir.endsWith(QDir::separator()))
        programDir += QDir::separator();
    resize(575, 524);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    // Set as the layout's menu bar, so it stays above the toolbar and the splitter.
    layout->setMenuBar(MainMenu);
    Toolbar = new QToolBar(this);
    Toolbar->setObjectName("Toolbar");
    Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar->setIconSize(QSize(20, 20));
    layout->addWidget(Toolbar);
    // Hidden; it is handed MainMenu through SetMenu only after buildMenus has filled that bar.
    ToolMenu = new TMenuBar(this);
    ToolMenu->setObjectName("ToolMenu");
    ToolMenu->hide();
    layout->addWidget(ToolMenu);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    // Built as a TResultTree, which the static_cast in the focusChanged handler relies on.
    MainTree = new TResultTree(this, Splitter1);
    MainTree->setObjectName("MainTree");
    MainTree->setItemDelegate(new TLabelEditDelegate(MainTree));
    MainTree->setHeaderHidden(true);
    // No edit triggers: a node is only renamed through PRenameClick, which makes that one node
    // editable and starts the editor.
    MainTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MainTree->setContextMenuPolicy(Qt::CustomContextMenu);
    MainTree->setDragEnabled(true);
    MainTree->setAcceptDrops(true);
    // Drag events arrive on the viewport, so it must take drops as well as the tree.
    MainTree->viewport()->setAcceptDrops(true);
    // The filter sits on the tree itself, where eventFilter reads its key presses.
    MainTree->installEventFilter(this);
    mdi = new QMdiArea(Splitter1);
    mdi->setObjectName("MDIArea");
    mdi->setBackground(palette().brush(QPalette::Dark));
    // A child larger than the area (a maximised database window is as wide
    // as its Results tab's buttons) is reached by scrolling, and never
    // widens the main window.
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A window that comes to the front keeps its own size; a maximised one
    // behind it stays maximised.
    mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    Splitter1->addWidget(MainTree);
    Splitter1->addWidget(mdi);
    // Only the area stretches, so resizing the window leaves the tree's width as it is.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({defaultTreeWidth, 430});
    layout->addWidget(Splitter1, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    auto *help = new QLabel("For Help, press F1", StatusBar);
    help->setMinimumWidth(100);
    StatusBar->addWidget(help, 1);
    // Three empty permanent panels to the right of the stretching help label.
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(StatusBar);
        panel->setMinimumWidth(50);
        StatusBar->addPermanentWidget(panel);
    }
    layout->addWidget(StatusBar);

    // The order matters: buildMenus, buildToolbar and buildPopup look the actions up by name, and
    // SetMenu needs the filled menu bar.
    buildActions();
    buildMenus();
    buildToolbar();
    buildPopup();
    ToolMenu->SetMenu(MainMenu);

    connect(MainTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) { MainTreeClick(item); });
    connect(MainTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) { MainTreeDblClick(item); });
    // The node under the pointer becomes current and lastFocus is set directly, because
    // TreePopupPopup builds the selection only when the tree is the active control, and the focus
    // change may not have been reported yet.
    connect(MainTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QTreeWidgetItem *item = MainTree->itemAt(at))
            MainTree->setCurrentItem(item);
        MainTree->setFocus(Qt::PopupFocusReason);
        lastFocus = MainTree;
        TreePopupPopup();
        TreePopup->popup(MainTree->viewport()->mapToGlobal(at));
    });
    // Fires whether the edit was committed or cancelled; endRename reads the node's text either
    // way, and a cancelled edit leaves the old text in it.
    connect(MainTree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this](QWidget *, QAbstractItemDelegate::EndEditHint) {
        endRename(MainTree->currentItem());
    });

    // Shortcuts and toolbar buttons act at once: the states are kept as a
    // command given now would find them, not only when a menu opens.
    stateSources << connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Menus and the menu bar are left out, so opening a menu does not change the control the
        // commands act on.
        if (now && !qobject_cast<QMenu *>(now) && !qobject_cast<QMenuBar *>(now))
            lastFocus = now;
        // The tree's own label editor shows its selection as a focused field does.
        QWidget *control = activeControl();
        // isAncestorOf counts the rename editor, a child of the tree, as the tree.
        static_cast<TResultTree *>(MainTree)->showCommandFocus(control == MainTree || MainTree->isAncestorOf(control));
        RefreshCommandStates();
    });
    stateSources << connect(MainTree, &QTreeWidget::currentItemChanged, this, [this] { RefreshCommandStates(); });
    // A database load inserts many rows; the refresh is deferred so a burst of rows costs one
    // refresh.
    stateSources << connect(MainTree->model(), &QAbstractItemModel::rowsInserted, this, [this] { scheduleStateRefresh(); });
    stateSources << connect(MainTree->model(), &QAbstractItemModel::rowsRemoved, this, [this] { scheduleStateRefresh(); });
    stateSources << connect(mdi, &QMdiArea::subWindowActivated, this, [this] { RefreshCommandStates(); });
    // The clipboard's answer is cached in clipboardMarker, and the state updates read that value
    // instead of asking the clipboard each time.
    stateSources << connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        clipboardMarker = ClipboardHoldsProjects();
        RefreshCommandStates();
    });
    // Set once here, since the clipboard may already hold projects before any change is signalled.
    clipboardMarker = ClipboardHoldsProjects();

    ThumbPictures();
    SetPictureHolders(&PictureHolders);
    // The result is kept, and FormCreate reports when some reference sets did not load.
    referencesLoaded = LoadReferenceSets(programDir);
    FormCreate();
}

// FormDestroy guards itself with the destroyed flag, so it does its work only once.
TFMainForm::~TFMainForm()
{
    // The children go after this destructor, moving the focus and the
    // tree's current node: nothing may reach this half-destroyed window.
    for (const QMetaObject::Connection &c : stateSources)
        disconnect(c);
    disconnect(activationHandler);
    disconnect(MainTree->itemDelegate(), nullptr, this, nullptr);
    disconnect(MainTree, nullptr, this, nullptr);
    FormDestroy();
    // Cleared only when this window is the one registered, so a later window registered meanwhile
    // stays.
    if (mainWindow == this)
        mainWindow = nullptr;
}

// Makes a named QAction owned by the window without adding it to any widget; buildActions adds
// them all at its end. An empty shortcut is not set.
QAction *TFMainForm::addAction(const char *name_, const QString &caption_, const QKeySequence &shortcut_)
{
    auto *a = new QAction(caption_, this);
    a->setObjectName(name_);
    if (!shortcut_.isEmpty())
        a->setShortcut(shortcut_);
    return a;
}

// findChild searches recursively, so this also finds actions owned by the menus, such as the
// separators named in buildMenus; a name that matches nothing gives null.
QAction *TFMainForm::action(const char *name_) const
{
    return findChild<QAction *>(name_);
}

QMenu *TFMainForm::menu(const char *name_) const
{
    return findChild<QMenu *>(name_);
}

// The road is passed on to runCommand, where only the toolbar road forces the selection to be
// built from the tree.
void TFMainForm::connectCommand(const char *name_, void (TFMainForm::*command_)(), CommandRoad road_)
{
    connect(action(name_), &QAction::triggered, this, [this, command_, road_] { runCommand(road_, command_); });
}

void TFMainForm::buildActions()
{
    using R = CommandRoad;
    addAction("MNewDatabase", "&New", QKeySequence("Ctrl+N"));
    addAction("MOpen", "&Open..", QKeySequence("Ctrl+O"));
    addAction("MSave", "&Save", QKeySequence("Ctrl+S"));
    addAction("MSaveAs", "Save &As..");
    addAction("MSaveAll", "Sa&ve All");
    addAction("MClose", "&Close");
    addAction("MCloseAll", "C&lose All");
    // Hidden, so it neither shows nor gets a handler below.
    addAction("RefreshFileInfo1", "Refresh File Info")->setVisible(false);
    addAction("MPrintsettings", "Page Setup");
    addAction("MPrintPreview", "Print Pre&view");
    addAction("MPrint", "&Print");
    addAction("Mexit", "E&xit", QKeySequence("Alt+X"));
    addAction("MCut", "Cu&t", QKeySequence("Ctrl+X"));
    addAction("MCopy", "&Copy", QKeySequence("Ctrl+C"));
    addAction("MPaste", "&Paste", QKeySequence("Ctrl+V"));
    // Kept to read its Delete shortcut once all actions exist.
    QAction *del = addAction("MDelete", "&Delete", QKeySequence(Qt::Key_Delete));
    addAction("MSelectAll", "Se&lect All")->setVisible(false);
    // All three start checked, as the toolbar, status bar and tree all start visible; MViewClick
    // syncs them again each time the menu opens.
    for (auto [name, caption] : {std::pair{"MToolbar", "&Toolbar"}, {"MStatusbar", "&Status bar"}, {"MResultTree", "&Result tree"}}) {
        QAction *a = addAction(name, caption);
        a->setCheckable(true);
        a->setChecked(true);
    }
    // QActionGroup is exclusive by default, so checking one view unchecks the other.
    auto *views = new QActionGroup(this);
    for (auto [name, caption] : {std::pair{"MLargeIcons", "Lar&ge Icons"}, {"MDetails", "&Details"}}) {
        QAction *a = addAction(name, caption);
        a->setCheckable(true);
        views->addAction(a);
    }
    addAction("MShow", "Open");
    addAction("MSubmit", "Submit");
    // Checkable: MHiddenClick reads the state the click has just given it.
    addAction("MHidden", "Hidden")->setCheckable(true);
    addAction("GlobalCompare1", "&Online Scorvista");
    addAction("CorvalincomSettings1", "CorvalinSoft Settings")->setVisible(false);
    addAction("NPolyraResults1", "Go to &CorvalinSoft");
    addAction("Cascade1", "&Cascade");
    addAction("Tile1", "&Tile");
    addAction("Next1", "&Next");
    addAction("Previous1", "&Previous");
    addAction("ArrangeIcons1", "&Arrange Icons");
    // The window commands are connected directly, not through runCommand, so they neither build
    // the selection nor refresh the states.
    connect(action("Cascade1"), &QAction::triggered, this, &TFMainForm::Cascade1Click);
    connect(action("Tile1"), &QAction::triggered, this, &TFMainForm::Tile1Click);
    connect(action("Next1"), &QAction::triggered, mdi, &QMdiArea::activateNextSubWindow);
    connect(action("Previous1"), &QAction::triggered, mdi, &QMdiArea::activatePreviousSubWindow);
    connect(action("ArrangeIcons1"), &QAction::triggered, this, &TFMainForm::ArrangeIcons1Click);
    addAction("Content1", "&Help topics", QKeySequence(Qt::Key_F1));
    addAction("About1", "&About Scorvista2001");

    // The Project menu's submit item and the online item both run MSubmitClick.
    for (auto [name, command] : {std::pair{"MNewDatabase", &TFMainForm::MNewDatabaseClick},
                                 {"MOpen", &TFMainForm::MOpenClick},
                                 {"MSave", &TFMainForm::MSaveClick},
                                 {"MSaveAs", &TFMainForm::MSaveAsClick},
                                 {"MSaveAll", &TFMainForm::MSaveAllClick},
                                 {"MClose", &TFMainForm::MCloseClick},
                                 {"MCloseAll", &TFMainForm::MCloseAllClick},
                                 {"MPrintsettings", &TFMainForm::MPrintsettingsClick},
                                 {"MPrintPreview", &TFMainForm::MPrintPreviewClick},
                                 {"MPrint", &TFMainForm::MPrintClick},
                                 {"Mexit", &TFMainForm::MexitClick},
                                 {"MCut", &TFMainForm::MCutClick},
                                 {"MCopy", &TFMainForm::MCopyClick},
                                 {"MPaste", &TFMainForm::MPasteClick},
                                 {"MDelete", &TFMainForm::MDeleteClick},
                                 {"MToolbar", &TFMainForm::MToolbarClick},
                                 {"MStatusbar", &TFMainForm::MStatusbarClick},
                                 {"MResultTree", &TFMainForm::MResultTreeClick},
                                 {"MShow", &TFMainForm::MShowClick},
                                 {"MLargeIcons", &TFMainForm::MLargeIconsClick},
                                 {"MDetails", &TFMainForm::MDetailsClick},
                                 {"MHidden", &TFMainForm::MHiddenClick},
                                 {"MSubmit", &TFMainForm::MSubmitClick},
                                 {"GlobalCompare1", &TFMainForm::MSubmitClick},
                                 {"CorvalincomSettings1", &TFMainForm::CorvalincomSettings1Click},
                                 {"NPolyraResults1", &TFMainForm::NPolyraResults1Click},
                                 {"Content1", &TFMainForm::Content1Click},
                                 {"About1", &TFMainForm::About1Click}})
        connectCommand(name, command);

    // The popup's own items.
    addAction("PShow", "Open");
    addAction("PRename", "Rename", QKeySequence(Qt::Key_F2));
    addAction("PCut", "Cut");
    addAction("PCopy", "Copy");
    addAction("PPaste", "Paste");
    addAction("PDelete", "Delete");
    addAction("PHidden", "Hidden")->setCheckable(true);
    addAction("PPrint", "Print");
    addAction("PrintPreview1", "Print Preview");
    addAction("PDetails", "Details");
    addAction("PSystemInfo", "System Info");
    addAction("PProperties", "Properties");
    addAction("PSubmit", "Online Scorvista");
    // The popup items go through the Popup road and share the handlers of the menu items.
    for (auto [name, command] : {std::pair{"PShow", &TFMainForm::MShowClick},
                                 {"PRename", &TFMainForm::PRenameClick},
                                 {"PCut", &TFMainForm::MCutClick},
                                 {"PCopy", &TFMainForm::MCopyClick},
                                 {"PPaste", &TFMainForm::MPasteClick},
                                 {"PDelete", &TFMainForm::MDeleteClick},
                                 {"PHidden", &TFMainForm::MHiddenClick},
                                 {"PPrint", &TFMainForm::MPrintClick},
                                 {"PrintPreview1", &TFMainForm::MPrintPreviewClick},
                                 {"PDetails", &TFMainForm::PDetailsClick},
                                 {"PSystemInfo", &TFMainForm::PSystemInfoClick},
                                 {"PProperties", &TFMainForm::PPropertiesClick},
                                 {"PSubmit", &TFMainForm::MSubmitClick}})
        connectCommand(name, command, R::Popup);
    // Shortcuts of the menu work while the window is active.
    for (QAction *a : findChildren<QAction *>())
        QWidget::addAction(a);
    // Kept so updateCommandStates and endRename can give Delete back after taking it away.
    deleteShortcut = del->shortcut();
}

void TFMainForm::buildMenus()
{
    // An item starting with "-" becomes a separator named by the rest, e.g. "-N2" gives "N2", so
    // the separators can be found by name later.
    auto addMenu = [this](const char *name, const QString &caption, std::initializer_list<const char *> items) {
        QMenu *m = MainMenu->addMenu(caption);
        m->setObjectName(name);
        for (const char *item : items) {
            if (item[0] == '-') {
                QAction *separator = m->addSeparator();
                separator->setObjectName(item + 1);
            } else {
                m->addAction(action(item));
            }
        }
        return m;
    };
    // N2 is the anchor of the recent file list: AttachMenu puts the recent files directly under
    // it, so they stand between N2 and N4.
    QMenu *file = addMenu("File1", "&File",
                          {"MNewDatabase", "MOpen", "MSave", "MSaveAs", "MSaveAll", "MClose", "MCloseAll", "-N1",
                           "RefreshFileInfo1", "MPrintsettings", "MPrintPreview", "MPrint", "-N2", "-N4", "Mexit"});
    connect(file, &QMenu::aboutToShow, this, &TFMainForm::File1Click);
    // These three menus share MViewClick, which syncs the view checks and the command states
    // before they open.
    for (auto [name, caption, items] :
         {std::tuple{"Edit1", "&Edit", std::vector<const char *>{"MCut", "MCopy", "MPaste", "MDelete", "MSelectAll"}},
          {"View1", "&View", std::vector<const char *>{"MToolbar", "MStatusbar", "MResultTree", "-N5", "MLargeIcons", "MDetails"}},
          {"Project1", "&Project", std::vector<const char *>{"MShow", "MSubmit", "MHidden"}}}) {
        QMenu *m = MainMenu->addMenu(caption);
        m->setObjectName(name);
        for (const char *item : items) {
            if (item[0] == '-')
                m->addSeparator()->setObjectName(item + 1);
            else
                m->addAction(action(item));
        }
        connect(m, &QMenu::aboutToShow, this, &TFMainForm::MViewClick);
    }
    // The Project menu is hidden; its actions still exist and updateCommandStates still keeps
    // their states.
    menu("Project1")->menuAction()->setVisible(false);
    // Without an aboutToShow handler, the states of these items are not refreshed when this menu
    // opens.
    addMenu("CorvalinSoft1", "&CorvalinSoft", {"GlobalCompare1", "CorvalincomSettings1", "NPolyraResults1"});
    QMenu *window = addMenu("MWindow", "&Window", {"Cascade1", "Tile1", "Next1", "Previous1", "ArrangeIcons1"});
    // The list of child windows is rebuilt by MWindowClick each time the menu opens.
    connect(window, &QMenu::aboutToShow, this, &TFMainForm::MWindowClick);
    addMenu("Help1", "&Help", {"Content1", "About1"});
}

void TFMainForm::buildToolbar()
{
    // The toolbar has its own actions, which updateCommandStates never names, so the buttons are
    // never disabled and each command must check the selection itself.
    auto button = [this](const char *name, const QString &caption, void (TFMainForm::*command)()) {
        auto *a = new QAction(toolbarIcon(QString::fromLatin1(name)), caption, this);
        a->setObjectName(name);
        a->setToolTip(caption);
        // The toolbar runs the selection rule itself, forced, before the command.
        connect(a, &QAction::triggered, this, [this, command] { runCommand(CommandRoad::Toolbar, command); });
        Toolbar->addAction(a);
    };
    button("ToolButton1", "New Database", &TFMainForm::MNewDatabaseClick);
    button("ToolButton2", "Open", &TFMainForm::MOpenClick);
    button("ToolButton5", "Save", &TFMainForm::MSaveClick);
    Toolbar->addSeparator();
    button("ToolButton7", "Cut", &TFMainForm::MCutClick);
    button("ToolButton8", "Copy", &TFMainForm::MCopyClick);
    button("ToolButton9", "Paste", &TFMainForm::MPasteClick);
    button("ToolButton4", "Delete", &TFMainForm::MDeleteClick);
    Toolbar->addSeparator();
    button("ToolButton11", "Print Preview", &TFMainForm::MPrintPreviewClick);
    button("ToolButton12", "Print", &TFMainForm::MPrintClick);
    Toolbar->addSeparator();
    button("Bonline", "Online Scorvista", &TFMainForm::MSubmitClick);
    // Replaces the tooltip the button got from its caption.
    findChild<QAction *>("Bonline")->setToolTip("Compare selected project globally");
}

// The popup's separators carry no names; none of them is looked up later.
void TFMainForm::buildPopup()
{
    TreePopup = new QMenu(this);
    TreePopup->setObjectName("TreePopup");
    for (const char *name : {"PShow", "PRename", "-", "PCut", "PCopy", "PPaste", "PDelete", "-", "PHidden", "-",
                             "PPrint", "PrintPreview1", "-", "PDetails", "PSystemInfo", "PProperties", "-", "PSubmit"}) {
        if (name[0] == '-')
            TreePopup->addSeparator();
        else
            TreePopup->addAction(action(name));
    }
}

// Runs once at the end of the constructor, after the actions, menus and tree exist.
void TFMainForm::FormCreate()
{
    LoadSystemInfoLibrary();
    RegisterFileTypes();
    LoadFormPlacement(this, "MainWindow");
    // Only filled in when nothing has set openByPath yet, so an earlier setting stays.
    if (!openByPath)
        openByPath = [this](const QString &path) { OpenFileByPath(*this, path); };
    // The recent list reads openByPath when an item is clicked, so a handler set after this point
    // is used too.
    recent = std::make_unique<TRecentFileList>([this](const QString &path) {
        if (openByPath)
            openByPath(path);
    });
    programCatalogue();
    // Both flags passed by the pending file list are ignored here.
    pending = std::make_unique<TPendingFiles>(this, [this](const QString &path_, bool, bool) {
        return OpenFileByPath(*this, path_);
    });
    OpenDialogFilter = openFilter;

    // The tree starts from the root node and its databases node, under which AddDatabaseNode puts
    // the databases of kind 1.
    MainTree->clear();
    root = new TTreeNode("Scorvista2001 SE");
    MainTree->addTopLevelItem(root);
    databases = new TTreeNode("Polyra2001 Databases");
    root->addChild(databases);
    setWindowTitle("Scorvista2001 SE");
    MainTree->expandAll();

    // The N2 separator is found because buildMenus named it.
    recent->AttachMenu(findChild<QAction *>("N2"));
    bool ok = false;
    // The stored tree width is used only when it reads as a number; the area gets the rest, at
    // least 1 pixel. Example: width 575 and a stored 200 give {200, 375}.
    const int width = extraPlacement().toInt(&ok);
    if (ok)
        Splitter1->setSizes({width, std::max(1, this->width() - width)});
    if (!referencesLoaded)
        AppMessage(QStringLiteral("Some of the Quality Tests Reference Images Didn't Load"));
    setAcceptDrops(true);
    // The filter is owned by this window, so it goes when the window does.
    QCoreApplication::instance()->installEventFilter(new TFileDragPasser(this));
}

// The destroyed flag makes a second call return at once and stops RefreshCommandStates from
// running later.
void TFMainForm::FormDestroy()
{
    if (destroyed)
        return;
    destroyed = true;
    // Databases and projects go first, then the pending and recent lists; the recent list saves
    // itself as it is destroyed.
    CBasicDatabase::deleteAll();
    deleteAllProjects();
    pending.reset();
    recent.reset();
    // The selection and transfer pointers are dropped after the objects they point to are deleted,
    // so none is used afterwards.
    selected.clear();
    held.reset();
    dragging.reset();
    dropped.clear();
    // A hidden tree's splitter size tells nothing, so the width is only stored while the tree is
    // shown; isVisibleTo also covers a window already hidden while it closes.
    if (MainTree->isVisible() || MainTree->isVisibleTo(this))
        setExtraPlacement(QString::number(Splitter1->sizes().value(0)));
    SaveFormPlacement(this, "MainWindow");
    FreeReferenceSets();
    FreeProgramPrinter();
}

// Spontaneous show events come from the window system, such as a restore; only a show made by the
// program runs FormShow.
void TFMainForm::showEvent(QShowEvent *event_)
{
    TFBasicForm::showEvent(event_);
    if (!event_->spontaneous())
        FormShow();
}

void TFMainForm::FormShow()
{
    // FormShow can run on every show made by the program; the handler is connected only the first
    // time.
    if (!activationHandler)
        activationHandler = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                ApplicationActivated();
        });
    // The pending list is told whether child windows are already open.
    if (pending)
        pending->openStartupFile(!mdi->subWindowList().isEmpty());
}

// Refusing the event keeps the main window and all its children open.
void TFMainForm::closeEvent(QCloseEvent *event_)
{
    // Every child is asked before any goes, so a later Cancel keeps all of
    // them; a question may run the event loop and lose a child meanwhile.
    QList<QPointer<QMdiSubWindow>> children;
    for (QMdiSubWindow *child : mdi->subWindowList())
        children << child;
    // A window answers once per close; after a Cancel every one asks anew.
    auto askAgainLater = [&children] {
        for (const QPointer<QMdiSubWindow> &child : children)
            if (auto *database = child ? qobject_cast<TFDatabase *>(child->widget()) : nullptr)
                database->closeAsked = false;
    };
    // Cleared before asking, so each database window asks once in this close.
    askAgainLater();
    for (const QPointer<QMdiSubWindow> &child : children) {
        if (!child)
            continue;
        auto *database = qobject_cast<TFDatabase *>(child->widget());
        // A false answer is a Cancel: the flags are cleared again so a later close asks everyone
        // once more.
        if (database && !database->askToClose()) {
            askAgainLater();
            event_->ignore();
            return;
        }
    }
    // Asked already: they go without a second question.
    for (const QPointer<QMdiSubWindow> &child : children)
        delete child.data();
    event_->accept();
}

// Databases of kind 1 go under the databases node, every other kind becomes a top-level node.
TTreeNode *TFMainForm::AddDatabaseNode(CBasicDatabase *database_)
{
    auto *node = new TTreeNode(fromCp1252(database_->getName()));
    node->setDatabase(database_);
    node->setStateImage(TTreeNode::DatabaseImage);
    if (database_->getKind() == 1) {
        databases->addChild(node);
        databases->setExpanded(true);
    } else {
        MainTree->addTopLevelItem(node);
    }
    return node;
}

// Null when the database has no tree node, since the project node has nowhere to go.
TTreeNode *TFMainForm::AddProjectNode(CBasicProject *project_, CBasicDatabase *database_)
{
    if (!database_ || !database_->getTreeNode())
        return nullptr;
    auto *parent = static_cast<TTreeNode *>(database_->getTreeNode());
    auto *node = new TTreeNode(fromCp1252(project_->getName()));
    node->setProject(project_);
    node->setStateImage(project_->isHidden() ? TTreeNode::HiddenImage : TTreeNode::ProjectImage);
    parent->addChild(node);
    parent->setExpanded(true);
    // A database file adds its projects in one go: the last one's node is
    // selected once they are all in, not each on its way (every selection
    // lays the tree out again).
    if (database_->bulkNameIndex(project_)) {
        // Only the first project of a burst posts the timer; later ones only replace the project
        // to select. Example: three projects added in one go post one timer, which selects the
        // third.
        const bool posted = pendingCurrentProject != nullptr;
        pendingCurrentProject = project_;
        if (!posted)
            QTimer::singleShot(0, this, [this] {
                CBasicProject *project = std::exchange(pendingCurrentProject, nullptr);
                const auto &live = CBasicProject::liveProjects();
                // The project may be deleted before the timer fires, so it is looked up among the
                // live projects first.
                if (project && std::find(live.begin(), live.end(), project) != live.end())
                    if (auto *current = static_cast<TTreeNode *>(project->getTreeNode()))
                        MainTree->setCurrentItem(current);
            });
    } else {
        MainTree->setCurrentItem(node);
    }
    return node;
}

// Nodes are matched to projects by pointer and reused; a project with no node gets a new one, and
// the nodes no project claims are deleted.
void TFMainForm::RebuildDatabaseNode(CBasicDatabase *database_)
{
    auto *parent = static_cast<TTreeNode *>(database_->getTreeNode());
    if (!parent)
        return;
    // Taking the nodes out moves the tree's current node to the database:
    // the node that was current stays so.
    QTreeWidgetItem *current = MainTree->currentItem();
    // Take the project nodes out and put them back in the database's order.
    std::vector<TTreeNode *> nodes;
    // takeChild(0) until empty keeps the nodes in their old order in the vector.
    while (parent->childCount() > 0)
        nodes.push_back(static_cast<TTreeNode *>(parent->takeChild(0)));
    for (int i = 0; i < database_->getProjectCount(); ++i) {
        CBasicProject *p = database_->getProject(i);
        auto it = std::find_if(nodes.begin(), nodes.end(), [p](TTreeNode *n) { return n->project() == p; });
        TTreeNode *node = it != nodes.end() ? *it : nullptr;
        if (node)
            nodes.erase(it);
        else {
            node = new TTreeNode(fromCp1252(p->getName()));
            node->setProject(p);
            p->setTreeNode(node);
        }
        // The text and image are set again even on reused nodes, so a rename or hide made
        // meanwhile shows.
        node->setText(0, fromCp1252(p->getName()));
        node->setStateImage(p->isHidden() ? TTreeNode::HiddenImage : TTreeNode::ProjectImage);
        parent->addChild(node);
    }
    // A current node among the deleted ones must not be made current again.
    const bool currentGoes = std::find(nodes.begin(), nodes.end(), current) != nodes.end();
    for (TTreeNode *stale : nodes)
        delete stale;
    if (current && !currentGoes && MainTree->currentItem() != current)
        MainTree->setCurrentItem(current);
}

TTreeNode *TFMainForm::selectedNode() const
{
    return static_cast<TTreeNode *>(MainTree->currentItem());
}

// Builds at most one entry, from the tree's current node; kind is left as it was when nothing is
// selected, so callers check selected.empty() before kind.
void TFMainForm::BuildSelectionFromTree()
{
    selected.clear();
    // While a label is being edited, the node being edited is no selection for the commands.
    if (editingLabel)
        return;
    TTreeNode *node = selectedNode();
    if (!node || !node->hasData())
        return;
    if (node->database()) {
        kind = DatabaseSelection;
        selected.push_back(node->database());
    } else {
        kind = ProjectSelection;
        selected.push_back(node->project());
    }
}

// Unforced, the selection comes from the tree only while the tree is the control the commands act
// on; otherwise it stays empty.
void TFMainForm::BuildSelection(bool forced_)
{
    selected.clear();
    if (!forced_ && activeControl() != MainTree)
        return;
    BuildSelectionFromTree();
}

bool TFMainForm::clipboardHoldsProjects() const
{
    return ClipboardHoldsProjects();
}

// N4 shows only when something stands between N2 and N4. Example: N2 at 8 and N4 at 9 differ by 1,
// so N4 hides; two recent files put N4 at 11, and it shows.
void TFMainForm::File1Click()
{
    BuildSelection();
    QMenu *file = menu("File1");
    const QList<QAction *> items = file->actions();
    const qsizetype n2 = items.indexOf(findChild<QAction *>("N2"));
    const qsizetype n4 = items.indexOf(findChild<QAction *>("N4"));
    findChild<QAction *>("N4")->setVisible(n4 - n2 > 1);
    updateCommandStates();
}

// The checks follow the real visibility, which other code changes too; printDispatch, for example,
// shows the tree.
void TFMainForm::MViewClick()
{
    action("MToolbar")->setChecked(Toolbar->isVisibleTo(this));
    action("MStatusbar")->setChecked(StatusBar->isVisibleTo(this));
    action("MResultTree")->setChecked(MainTree->isVisibleTo(this));
    BuildSelection();
    updateCommandStates();
}

void TFMainForm::TreePopupPopup()
{
    BuildSelection();
    updatePopupStates();
}

// pending exists only between FormCreate and FormDestroy, so signals during construction or
// tear-down refresh nothing.
void TFMainForm::RefreshCommandStates()
{
    // A command that runs a dialog is not pulled from under itself; it
    // refreshes when it is done.
    if (destroyed || !pending || runningCommands > 0)
        return;
    BuildSelection();
    updateCommandStates();
}

// refreshScheduled lets many calls before the event loop runs end in one refresh.
void TFMainForm::scheduleStateRefresh()
{
    if (refreshScheduled)
        return;
    refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        refreshScheduled = false;
        RefreshCommandStates();
    });
}

// Each command is first disabled, then enabled by the rules below; later rules add to the earlier
// ones and never take one back.
void TFMainForm::updateCommandStates()
{
    const bool treeActive = activeControl() == MainTree;
    // File menu.
    const bool children = !mdi->subWindowList().isEmpty();
    for (const char *name : {"MSave", "MSaveAs", "MSaveAll", "MClose", "MCloseAll"})
        action(name)->setEnabled(children);
    const bool projects = !selected.empty() && kind == ProjectSelection;
    action("MPrint")->setEnabled(projects);
    action("MPrintPreview")->setEnabled(projects);

    // Edit, View and Project menus. Del and F2 belong to the tree alone.
    action("MDelete")->setShortcut(treeActive && !editingLabel ? deleteShortcut : QKeySequence());
    action("PRename")->setShortcut(treeActive && !editingLabel ? QKeySequence(Qt::Key_F2) : QKeySequence());
    for (const char *name : {"MShow", "MCut", "MCopy", "MPaste", "MDelete", "MSubmit", "MLargeIcons", "MDetails"})
        action(name)->setEnabled(false);
    // The view items follow the active database window's own.
    if (auto *window = qobject_cast<TFDatabase *>(activeChild())) {
        const bool icons = window->isIconView();
        action("MLargeIcons")->setEnabled(true);
        action("MDetails")->setEnabled(true);
        action("MLargeIcons")->setChecked(icons);
        action("MDetails")->setChecked(!icons);
    }
    // Paste depends on the clipboard alone, with or without a selection.
    if (clipboardMarker)
        action("MPaste")->setEnabled(true);
    if (activeGrid())
        action("MCopy")->setEnabled(true);
    if (editingLabel && lastTreeKey == 0)
        for (const char *name : {"MCut", "MCopy", "MPaste", "MDelete"})
            action(name)->setEnabled(true);
    // selected is only filled while the tree is the active control, so these rules apply only
    // then.
    if (!selected.empty()) {
        action("MCopy")->setEnabled(true);
        action("MDelete")->setEnabled(kind == ProjectSelection || kind == DatabaseSelection);
        for (const char *name : {"MCut", "MSubmit", "MShow"})
            action(name)->setEnabled(kind == ProjectSelection);
    }
    bool anyHidden = false;
    if (kind == ProjectSelection)
        for (void *p : selected)
            anyHidden = anyHidden || static_cast<CBasicProject *>(p)->isHidden();
    action("MHidden")->setEnabled(!selected.empty() && kind == ProjectSelection);
    action("MHidden")->setChecked(anyHidden);

    updatePopupStates();
}

// Every popup item is disabled except PrintPreview1, then the current node's kind enables its own
// items.
void TFMainForm::updatePopupStates()
{
    for (QAction *a : TreePopup->actions())
        if (!a->isSeparator())
            a->setEnabled(a == action("PrintPreview1"));
    action("PHidden")->setChecked(false);
    TTreeNode *node = selectedNode();
    // The popup reads the tree's current node as well as the selection; both must be set.
    if (selected.empty() || !node || !node->hasData())
        return;
    if (node->database()) {
        for (const char *name : {"PDelete", "PShow", "PRename"})
            action(name)->setEnabled(true);
        action("PPaste")->setEnabled(clipboardMarker);
        return;
    }
    bool anyHidden = false;
    for (void *p : selected)
        anyHidden = anyHidden || static_cast<CBasicProject *>(p)->isHidden();
    action("PHidden")->setEnabled(true);
    action("PHidden")->setChecked(anyHidden);
    for (const char *name : {"PRename", "PCut", "PCopy", "PPaste", "PDelete", "PPrint", "PShow", "PDetails",
                             "PSystemInfo", "PProperties"})
        action(name)->setEnabled(true);
    // The selection holds one entry at most, so PSubmit follows the other project items.
    action("PSubmit")->setEnabled(selected.size() == 1);
}

// The command may run dialogs or close the window, so self guards every use of the window after
// it.
void TFMainForm::runCommand(CommandRoad road_, void (TFMainForm::*command_)())
{
    QPointer<TFMainForm> self(this);
    BuildSelection(road_ == CommandRoad::Toolbar);
    if (command_) {
        // While runningCommands is above zero, RefreshCommandStates does nothing; Leave lowers the
        // count again on any exit from the command, an exception included.
        ++runningCommands;
        struct Leave {
            QPointer<TFMainForm> &form;
            ~Leave()
            {
                if (form)
                    --form->runningCommands;
            }
        } leave{self};
        (this->*command_)();
    }
    if (self)
        RefreshCommandStates();
}

// Null when the last focused widget is gone or lies outside this window, such as in a dialog.
QWidget *TFMainForm::activeControl() const
{
    QWidget *w = lastFocus;
    return w && (w == this || isAncestorOf(w)) ? w : nullptr;
}

// The window items of the last opening are removed and deleted before the list is made again.
void TFMainForm::MWindowClick()
{
    QMenu *window = menu("MWindow");
    for (QAction *a : windowItems) {
        window->removeAction(a);
        delete a;
    }
    windowItems.clear();
    const QList<QMdiSubWindow *> children = mdi->subWindowList();
    if (children.isEmpty())
        return;
    windowItems << window->addSeparator();
    int number = 1;
    for (QMdiSubWindow *child : children) {
        QString caption = child->windowTitle();
        // A window title's "&" is doubled so it shows as it is. Example: title "A&B" as the first
        // window gives "&1 A&&B"; from the tenth window on, the number has no accelerator.
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *item = window->addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption)
                                                      : QStringLiteral("%1 %2").arg(number).arg(caption));
        item->setCheckable(true);
        item->setChecked(child == mdi->currentSubWindow());
        // The window may close before the item is clicked; the guard then makes the click do
        // nothing.
        QPointer<QMdiSubWindow> target(child);
        connect(item, &QAction::triggered, this, [this, target] {
            if (target)
                mdi->setActiveSubWindow(target);
        });
        windowItems << item;
        ++number;
    }
}

void TFMainForm::ApplicationActivated()
{
    // The printer is released whenever the program becomes active again; a minimised window is
    // also brought back to the front.
    ReleaseProgramPrinter();
    if (isMinimized()) {
        raise();
        activateWindow();
    }
}

void TFMainForm::MNewDatabaseClick()
{
    NewDatabase();
}

void TFMainForm::MCloseClick()
{
    // The current child, also while the program is in the background.
    if (QMdiSubWindow *child = mdi->currentSubWindow())
        child->close();
}

// Closed from the last to the first of the list.
void TFMainForm::MCloseAllClick()
{
    const QList<QMdiSubWindow *> children = mdi->subWindowList();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->close();
}

QMdiSubWindow *TFMainForm::restoreKeepingCurrent()
{
    // Restoring a maximised window behind the current one makes it active,
    // and the area raises it again as it loses that; so the current window
    // is made active again before any window is placed.
    QMdiSubWindow *current = mdi->currentSubWindow();
    for (QMdiSubWindow *child : mdi->subWindowList())
        if (child->isVisible() && child->isMaximized())
            child->showNormal();
    if (current && mdi->activeSubWindow() != current)
        mdi->setActiveSubWindow(current);
    return current;
}

// The windows are placed in the order they were opened, with the current one last, and raised in
// that order, so the last placed lies on top.
void TFMainForm::Cascade1Click()
{
    // Down the diagonal in the order the windows were opened, the current
    // one last: each lies over the one before it, below that one's title
    // bar, in rounds that each start at the top-left corner, and the current
    // window stays in front.
    QMdiSubWindow *current = restoreKeepingCurrent();
    std::vector<QMdiSubWindow *> order;
    for (QMdiSubWindow *child : mdi->subWindowList(QMdiArea::CreationOrder))
        if (child != current && child->isVisible() && !child->isMinimized())
            order.push_back(child);
    if (current && current->isVisible() && !current->isMinimized())
        order.push_back(current);
    if (order.empty())
        return;
    int step = 0;
    std::vector<TCascadeWindow> windows;
    for (QMdiSubWindow *child : order) {
        // The title bar and the frame above the window's content.
        step = std::max(step, child->widget() ? child->widget()->y() : 0);
        // Each window's smallest size is the larger of its minimum size hint and its minimum size.
        windows.push_back({child->size(), child->minimumSizeHint().expandedTo(child->minimumSize())});
    }
    if (step <= 0)
        step = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const std::vector<QRect> places = CascadeRects(windows, mdi->viewport()->size(), step);
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->setGeometry(places[i]);
        order[i]->raise();
    }
    if (current && mdi->activeSubWindow() != current)
        mdi->setActiveSubWindow(current);
}

void TFMainForm::Tile1Click()
{
    QMdiSubWindow *current = restoreKeepingCurrent();
    mdi->tileSubWindows();
    if (current && mdi->activeSubWindow() != current)
        mdi->setActiveSubWindow(current);
}

void TFMainForm::ArrangeIcons1Click()
{
    // The icons of the minimised windows in rows along the bottom of the
    // area, from the left, in the order the windows were opened; the other
    // windows stay where they are.
    std::vector<QMdiSubWindow *> icons;
    // Starting at 1 by 1 keeps the divisions below from ever dividing by zero.
    QSize cell(1, 1);
    for (QMdiSubWindow *child : mdi->subWindowList(QMdiArea::CreationOrder))
        if (child->isVisible() && child->isMinimized()) {
            icons.push_back(child);
            cell = cell.expandedTo(child->size());
        }
    const QSize area = mdi->viewport()->size();
    // At least one icon per row. Example: an area of 600 by 400 and a cell of 160 by 30 give 3 per
    // row; the fourth icon goes to column 0, row 1, at (0, 340).
    const int perRow = std::max(1, area.width() / cell.width());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const int column = static_cast<int>(i) % perRow;
        const int row = static_cast<int>(i) / perRow;
        icons[i]->move(column * cell.width(), area.height() - (row + 1) * cell.height());
    }
}

// The chosen printer is kept only when the setup dialog reports success.
void TFMainForm::MPrintsettingsClick()
{
    if (!CheckPrinters())
        return;
    if (RunPrinterSetup(ProgramPrinter(), this))
        KeepChosenPrinter();
}

void TFMainForm::MPrintPreviewClick()
{
    printDispatch(1);
}

void TFMainForm::MPrintClick()
{
    printDispatch(0);
}

// Mode 0 prints through the print dialog, mode 1 previews; the focus is saved and restored because
// the dialogs and printing move it.
void TFMainForm::printDispatch(int mode_)
{
    const QPointer<QWidget> focus = QApplication::focusWidget();
    if (!CheckPrinters())
        return;
    BuildSelection();
    // The tree is shown, so the user can pick a project or database from it.
    if (selected.empty() || (kind != ProjectSelection && kind != DatabaseSelection)) {
        ShowMessage("No Project or Database selected.\nPlease select a Project or Database from the Result Tree on the left.");
        MainTree->setVisible(true);
        return;
    }
    if (mode_ == 0) {
        if (!RunPrintDialog(ProgramPrinter(), this))
            return;
        KeepChosenPrinter();
    }
    // The targets are copied, since printing may change the selection while the loop runs.
    const std::vector<void *> targets = selected;
    const int targetKind = kind;
    for (void *target : targets) {
        if (targetKind == ProjectSelection)
            static_cast<CBasicProject *>(target)->print(mode_ == 1);
        else
            static_cast<CBasicDatabase *>(target)->print(mode_ == 1);
        // A preview shows only the first target.
        if (mode_ == 1)
            break;
    }
    if (focus)
        focus->setFocus();
}

void TFMainForm::MexitClick()
{
    close();
}

// The targets are copied before any question, as the deletions may change the selection. Yes
// deletes one, No skips it, All deletes it and every later one without asking, Cancel stops.
void TFMainForm::MDeleteClick()
{
    if (editingLabel)
        return;
    const std::vector<void *> targets = selected;
    const int targetKind = kind;
    bool all = false;
    for (void *target : targets) {
        const bool isProject = targetKind == ProjectSelection;
        const std::string name = isProject ? static_cast<CBasicProject *>(target)->getName()
                                           : static_cast<CBasicDatabase *>(target)->getName();
        if (!all) {
            const QString question = QString(isProject ? "Delete Project : " : "Delete Database : ") + "\"" +
                                     fromCp1252(name) + "\" ?";
            const MessageAnswer answer = askYesNoCancelAll(question);
            if (answer == MessageAnswer::Cancel)
                break;
            if (answer == MessageAnswer::No)
                continue;
            all = answer == MessageAnswer::All;
        }
        if (isProject)
            delete static_cast<CBasicProject *>(target);
        else
            delete static_cast<CBasicDatabase *>(target);
    }
    MainTree->setFocus();
    // Cleared since the pointers in it may name objects just deleted.
    selected.clear();
}

// isVisibleTo keeps the toggle right even while the main window itself is hidden.
void TFMainForm::MToolbarClick()
{
    Toolbar->setVisible(!Toolbar->isVisibleTo(this));
}

void TFMainForm::MStatusbarClick()
{
    StatusBar->setVisible(!StatusBar->isVisibleTo(this));
}

void TFMainForm::MResultTreeClick()
{
    MainTree->setVisible(!MainTree->isVisibleTo(this));
}

// Built from the tree whatever control has the focus, so a popup item acts on the node it was
// opened on.
void TFMainForm::MShowClick()
{
    BuildSelectionFromTree();
    if (selected.empty())
        return;
    if (kind == DatabaseSelection)
        static_cast<CBasicDatabase *>(selected.front())->showWindow();
    else
        static_cast<CBasicProject *>(selected.front())->showWindow();
}

void TFMainForm::MLargeIconsClick()
{
    if (auto *window = qobject_cast<TFDatabase *>(activeChild()))
        window->MLargeIconsClick();
}

void TFMainForm::MDetailsClick()
{
    if (auto *window = qobject_cast<TFDatabase *>(activeChild()))
        window->MDetailsClick();
}

void TFMainForm::MHiddenClick()
{
    BuildSelectionFromTree();
    if (selected.empty() || kind != ProjectSelection)
        return;
    QAction *item = qobject_cast<QAction *>(sender());
    // Without a checkable sender, the projects are hidden unless one of them is already hidden.
    bool hide = true;
    for (void *p : selected)
        if (static_cast<CBasicProject *>(p)->isHidden())
            hide = false;
    // A checkable item has already toggled when this runs, so its new state decides. Example: a
    // hidden project shows a checked item; the click unchecks it, so the project is shown.
    if (item && item->isCheckable())
        hide = item->isChecked();
    // Every database whose projects changed is told, not only the first.
    std::vector<CBasicDatabase *> touched;
    // Each database is collected once, so each is told of the change once, however many of its
    // projects changed.
    for (void *p : selected) {
        auto *project = static_cast<CBasicProject *>(p);
        project->setHidden(hide);
        if (CBasicDatabase *db = project->getDatabase(); db && std::find(touched.begin(), touched.end(), db) == touched.end())
            touched.push_back(db);
    }
    for (CBasicDatabase *db : touched)
        db->changed();
}

void TFMainForm::NPolyraResults1Click()
{
    OpenUrl("https://www.corvalinsoft.example/");
}

void TFMainForm::Content1Click()
{
    // The help file is looked for in the Help folder under programDir.
    const QString file = programDir + "Help" + QDir::separator() + "Scorvista2001.htm";
    const ShellResult result = shellOpenFile(file);
    if (!result.ok)
        ShowMessage(QString("Error opening Help-file. (%1)").arg(result.errorText));
}

void TFMainForm::About1Click()
{
    ShowAboutBox(this);
}

void TFMainForm::MSubmitClick()
{
    // Forced, so the toolbar button and the menu items use the tree's node whatever control has
    // the focus.
    BuildSelection(true);
    if (selected.empty() || kind != ProjectSelection)
        BuildSelectionFromTree();
    if (selected.empty() || kind != ProjectSelection) {
        // A hidden tree is shown, so the user can pick a project from it.
        if (!MainTree->isVisibleTo(this))
            MainTree->setVisible(true);
        ShowMessage("Please select the project you want to use\nfrom the Result tree on the left.");
        return;
    }
    SubmitProject(*static_cast<CBasicProject *>(selected.front()));
}

void TFMainForm::CorvalincomSettings1Click()
{
    ShowNetSettings();
}

void TFMainForm::PDetailsClick()
{
    BuildSelectionFromTree();
    if (!selected.empty() && kind == ProjectSelection)
        static_cast<CBasicProject *>(selected.front())->showDetailsOnline();
}

void TFMainForm::PSystemInfoClick()
{
    BuildSelectionFromTree();
    if (!selected.empty() && kind == ProjectSelection)
        static_cast<CBasicProject *>(selected.front())->showSystemInfo();
}

void TFMainForm::PPropertiesClick()
{
    BuildSelectionFromTree();
    if (!selected.empty() && kind == ProjectSelection)
        static_cast<CBasicProject *>(selected.front())->showWindow();
}

// The node is editable only for this rename; endRename takes the flag away again.
void TFMainForm::PRenameClick()
{
    TTreeNode *node = selectedNode();
    if (!node || !node->hasData())
        return;
    editingLabel = true;
    // Delete is taken from the menu's shortcut and the popup's item, so the key and the command
    // cannot delete the node being renamed.
    action("MDelete")->setShortcut(QKeySequence());
    action("PDelete")->setEnabled(false);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    MainTree->editItem(node, 0);
    RefreshCommandStates();
}

// Runs for every closed editor; editingLabel makes any later call do nothing until the next rename
// starts.
void TFMainForm::endRename(QTreeWidgetItem *item_)
{
    if (!editingLabel)
        return;
    editingLabel = false;
    auto *node = static_cast<TTreeNode *>(item_);
    if (node) {
        node->setFlags(node->flags() & ~Qt::ItemIsEditable);
        const QString text = node->text(0).trimmed();
        if (CBasicProject *p = node->project()) {
            // An empty project name is not taken; the node gets the project's old name back.
            if (text.isEmpty())
                node->setText(0, fromCp1252(p->getName()));
            else
                p->rename(toCp1252(text), node);
        } else if (CBasicDatabase *db = node->database()) {
            // An empty name cancels; a name another open database has is made unique.
            if (!text.isEmpty()) {
                db->rename(toCp1252(text), nullptr);
                db->makeNameUnique();
                db->updateViews(nullptr);
            }
            // The node shows the database's name as it stands after the rename, including any
            // change made to keep it unique.
            node->setText(0, fromCp1252(db->getName()));
        }
    }
    action("PDelete")->setEnabled(true);
    // Delete stays disabled until RefreshCommandStates below enables it by the usual rules.
    action("MDelete")->setEnabled(false);
    action("MDelete")->setShortcut(deleteShortcut);
    // After a rename Del and Ctrl+C work on the node again.
    RefreshCommandStates();
}

// A click on a database node or one of its projects brings the database's window up, and the tree
// takes the focus back from it.
void TFMainForm::MainTreeClick(QTreeWidgetItem *item_)
{
    auto *node = static_cast<TTreeNode *>(item_);
    if (!node)
        return;
    if (CBasicDatabase *db = node->database())
        db->showWindow();
    else if (CBasicProject *p = node->project(); p && p->getDatabase())
        p->getDatabase()->showWindow();
    MainTree->setFocus();
}

// A double click on a project opens the project's own window, not its database's.
void TFMainForm::MainTreeDblClick(QTreeWidgetItem *item_)
{
    auto *node = static_cast<TTreeNode *>(item_);
    if (!node)
        return;
    if (CBasicDatabase *db = node->database())
        db->showWindow();
    else if (CBasicProject *p = node->project())
        p->showWindow();
}

bool TFMainForm::eventFilter(QObject *watched_, QEvent *event_)
{
    if (watched_ == MainTree) {
        // Del and F2 reach the tree as the shortcuts of Delete and Rename,
        // which exist only while the tree has the focus.
        if (event_->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event_);
            // lastTreeKey holds the last key pressed in the tree, which updateCommandStates reads
            // while a label is being edited.
            lastTreeKey = key->key();
            // Shift+F10 opens the popup as the Menu key does: at the
            // current node.
            if (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
                // A tree view answers this query with the current item's rectangle, so the popup
                // opens at the current node.
                const QPoint at = MainTree->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, MainTree->mapToGlobal(at), key->modifiers());
                // The tree's CustomContextMenu policy turns this event into
                // customContextMenuRequested, which shows the popup; returning true keeps the key
                // from going further.
                QCoreApplication::sendEvent(MainTree, &menu);
                return true;
            }
        }
    }
    return TFBasicForm::eventFilter(watched_, event_);
}

bool TFMainForm::HandleException(const QString &message_, bool accessViolation_)
{
    return ShowExceptionDialog(message_, accessViolation_);
}

QWidget *TFMainForm::activeChild() const
{
    // A child being destroyed stays current until it is gone; what it
    // destroys (its project window) moves the focus and asks here.
    auto *child = qobject_cast<QMdiSubWindow *>(mdi->currentSubWindow());
    return child ? child->widget() : nullptr;
}

CBasicDatabase *TFMainForm::activeChildDatabase() const
{
    auto *form = qobject_cast<TFDataViewForm *>(activeChild());
    return form ? form->GetDatabase() : nullptr;
}

// The cut marks of the projects held so far are cleared before the new transfer replaces them.
void TFMainForm::setHeldTransfer(std::unique_ptr<TProjectDrag> drag_)
{
    if (held)
        for (CBasicProject *p : held->projects())
            SetCutMark(p->getTreeNode(), false);
    held = std::move(drag_);
}

// Removes every entry for the project, so selected never keeps a pointer to it.
void TFMainForm::ForgetProject(CBasicProject *project_)
{
    selected.erase(std::remove(selected.begin(), selected.end(), static_cast<void *>(project_)), selected.end());
}

void TFMainForm::MOpenClick()
{
    OpenFiles(*this);
}

void TFMainForm::MSaveClick()
{
    SaveDatabase(*this, false, nullptr);
}

void TFMainForm::MSaveAsClick()
{
    SaveDatabase(*this, true, nullptr);
}

void TFMainForm::MSaveAllClick()
{
    SaveAllDatabases(*this);
}

void TFMainForm::MCutClick()
{
    ::MCutClick(*this);
}

void TFMainForm::MCopyClick()
{
    // A grid of a database window copies its own contents.
    if (TImpStringGrid *grid = activeGrid()) {
        // Nothing else is copied then; the grid's contents take the clipboard.
        copyGridToClipboard(grid);
        return;
    }
    ::MCopyClick(*this);
}

TImpStringGrid *TFMainForm::activeGrid() const
{
    // Walks up from the active control, so a cell editor inside a grid also counts as the grid.
    for (QWidget *w = activeControl(); w; w = w->parentWidget())
        if (auto *grid = qobject_cast<TImpStringGrid *>(w))
            return grid;
    return nullptr;
}

void TFMainForm::MPasteClick()
{
    ::MPasteClick(*this);
}

QMimeData *TFMainForm::BeginTreeDrag(CBasicProject *project_)
{
    // The projects travel in dragging; the mime data only carries the marker that isOwnMimeData
    // recognises.
    dragging = std::make_unique<TProjectDrag>(project_);
    return TProjectDrag::createMimeData();
}

void TFMainForm::EndTreeDrag()
{
    dragging.reset();
}

// Only a project node is dragged, and never while a label is being edited.
void TFMainForm::MainTreeStartDrag()
{
    TTreeNode *node = selectedNode();
    if (!node || !node->project() || editingLabel)
        return;
    auto *drag = new QDrag(MainTree);
    drag->setMimeData(BeginTreeDrag(node->project()));
    // exec blocks until the drag ends; the drop is handled meanwhile by MainTreeDragDrop while
    // dragging is still set, and EndTreeDrag then drops it.
    drag->exec(Qt::MoveAction);
    EndTreeDrag();
}

bool TFMainForm::MainTreeDragOver(const QMimeData *data_, const QPoint &at_) const
{
    if (!dragging || !dragging->firstProject() || !TProjectDrag::isOwnMimeData(data_))
        return false;
    auto *node = static_cast<TTreeNode *>(MainTree->itemAt(at_));
    if (!node || !node->hasData())
        return false;
    CBasicDatabase *database = databaseOfTreeNode(node);
    if (!database)
        return false;
    // Only the answers 0 and 1 from canAddProject let the drop in.
    const int answer = database->canAddProject(dragging->firstProject());
    return answer == 0 || answer == 1;
}

bool TFMainForm::MainTreeDragDrop(const QMimeData *data_, const QPoint &at_)
{
    if (!dragging || !TProjectDrag::isOwnMimeData(data_))
        return false;
    // The drop is checked again against the node it lands on, and the drag is told the result
    // whether it is taken or not.
    const bool accepted = MainTreeDragOver(data_, at_);
    dragging->Finished(MainTree, at_, accepted);
    return accepted;
}

void TFMainForm::TakeFileDrag(QDropEvent *event_)
{
    // Dropped files are only read, so every drop of them is a Copy, whatever
    // the source proposes (Move, when it offers it): a source told Move would
    // delete the user's file. A source that cannot leave its files is refused.
    if (localFiles(event_->mimeData()).isEmpty() || !(event_->possibleActions() & Qt::CopyAction)) {
        event_->ignore();
        return;
    }
    // The drag enter and drag move events are also accepted as a Copy, so the source is shown a
    // Copy all along.
    event_->setDropAction(Qt::CopyAction);
    event_->accept();
    if (event_->type() == QEvent::Drop) {
        // Opened after the drop returns, so the dragging program is not kept
        // waiting on message boxes.
        dropped << localFiles(event_->mimeData());
        // dropped may gather the files of several drops before OpenDroppedFiles runs.
        QMetaObject::invokeMethod(this, &TFMainForm::OpenDroppedFiles, Qt::QueuedConnection);
    }
}

void TFMainForm::dragEnterEvent(QDragEnterEvent *event_)
{
    // Dropped files only: a project drag over the window itself is refused.
    TakeFileDrag(event_);
}

void TFMainForm::dragMoveEvent(QDragMoveEvent *event_)
{
    TakeFileDrag(event_);
}

void TFMainForm::dropEvent(QDropEvent *event_)
{
    TakeFileDrag(event_);
}

void TFMainForm::OpenDroppedFiles()
{
    // A message box of one file may let further drops in: this loop takes them.
    if (openingDropped)
        return;
    openingDropped = true;
    // The thumbnail load object is held for the whole loop and released when the call ends.
    const TThumbnailLoad load;
    while (!dropped.isEmpty()) {
        const QString file = dropped.takeFirst();
        bool stop = false;
        OpenFileReported(*this, file, stop);
        // A file that asks to stop drops every file still waiting, later drops included.
        if (stop)
            dropped.clear();
    }
    openingDropped = false;
}
