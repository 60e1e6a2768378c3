#include "app/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QAbstractItemView>
#include <QCompleter>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStandardPaths>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "app/engine/mask_settings.h"
#include "app/engine/mask_share.h"
#include "app/engine/settings.h"
#include "app/files/picture_files.h"
#include "app/files/project_file.h"
#include "app/files/settings_file.h"
#include "app/pictures/builtin_pictures.h"
#include "app/window/error_box.h"
#include "app/window/export_dialog.h"
#include "app/window/flat_spin_edit.h"
#include "app/window/image_control.h"
#include "app/window/mask_painter.h"
#include "app/window/number_edit.h"
#include "app/window/menu_shortcut_filter.h"
#include "app/window/qt_pictures.h"
#include "app/window/termination.h"
#include "app/window/tiles_window.h"
#include "app/window/window_timer.h"
#include "ui/about_box.h"
#include "ui/help.h"

namespace ondulix {
namespace {

// The file dialogs' filters. Each description names its patterns once, in
// the parentheses Qt reads them from.
const QStringList kOpenPictureFilters = {
    QStringLiteral("All pictures (*.png *.jpg *.jpeg *.bmp)"), QStringLiteral("PNG Image File (*.png)"),
    QStringLiteral("JPEG Image File (*.jpg *.jpeg)"), QStringLiteral("Bitmaps (*.bmp)")};
const QStringList kSavePictureFilters = {QStringLiteral("JPEG Image File (*.jpg *.jpeg)"),
                                         QStringLiteral("PNG Image File (*.png)"), QStringLiteral("Bitmaps (*.bmp)")};
const QStringList kProjectFilters = {QStringLiteral("Ondulix Project (*.ondulix)"), QStringLiteral("All Files (*)")};
const QStringList kSettingsFilters = {QStringLiteral("Ondulix Settings (*.onx)"), QStringLiteral("Text Files (*.txt)"),
                                      QStringLiteral("All Files (*)")};

// The one local file a drag carries, or nothing.
QString DraggedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// The window's font is an 8-point sans serif with 11-pixel characters; where
// the classic face is missing, the closest metric-compatible one stands in.
QFont ClassicFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// Tabs as wide as their captions and a small margin, as the classic page
// control draws them, so that the seven pages' tabs fit the laid-out width
// without scroll arrows; the toolkit's own tabs are wider.
class FittedTabStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option); type == CT_TabBarTab && tab) {
            const QFontMetrics metrics = widget != nullptr ? widget->fontMetrics() : option->fontMetrics;
            result.setWidth(std::min(result.width(), metrics.horizontalAdvance(tab->text) + margin));
        }
        return result;
    }
    // The label's room is the tab less this space.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return margin;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int margin = 12;
};

// The margin narrows first, to 6 pixels; where the tabs would still not fit
// (a wide stand-in font), their font shrinks a pixel at a time until they do.
void FitTabs(QTabWidget* pages) {
    QTabBar* bar = pages->tabBar();
    auto* style = new FittedTabStyle;
    style->setParent(bar);
    const int room = pages->width() - 4;
    QFont font = bar->font();
    const auto needed = [bar](const QFont& f, int margin) {
        const QFontMetrics metrics(f);
        int width = 0;
        for (int i = 0; i < bar->count(); ++i) width += metrics.horizontalAdvance(bar->tabText(i)) + margin;
        return width;
    };
    for (bool fits = false; !fits;) {
        for (style->margin = 12; style->margin >= 6 && !fits; style->margin -= 2)
            fits = needed(font, style->margin) <= room;
        if (fits) style->margin += 2;
        if (fits || font.pixelSize() <= 8) break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    bar->setFont(font);
    bar->setStyle(style);
    bar->setUsesScrollButtons(false);
}

QFrame* LoweredPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    return panel;
}

QLabel* Caption(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

QString DialogStartFolder(const QString& lastUsed, const QString& pictureFolder) {
    for (const QString& folder : {lastUsed, pictureFolder})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return QFileInfo(folder).absoluteFilePath();
    return QDir::homePath();
}

void CloseCompletionLists(QFileDialog& dialog) {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr) completer->popup()->hide();
    }
}

QString TfMain::ExecFileDialog(QFileDialog& dialog) {
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    CloseCompletionLists(dialog);
    return accepted ? dialog.selectedFiles().front() : QString();
}

TfMain::TfMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Ondulix"));
    setFont(ClassicFont());

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("client"));
    BuildControls(client_);
    scroll_->setWidget(client_);
    setCentralWidget(scroll_);
    FitTabs(PageControl1);  // in the window's own font
    // The room the Viewer may take when it fits the window.
    scroll_->installEventFilter(this);
    // Files dropped anywhere, on the text fields too.
    setAcceptDrops(true);
    for (NumberEdit* edit : fx) edit->installEventFilter(this);
    for (FlatSpinEdit* spin : se) spin->findChild<QLineEdit*>()->installEventFilter(this);
    BuildMenus();
    BuildDialogs();
    SetTabOrders();
#ifndef QT_NO_SESSIONMANAGER
    // Logging out asks about unsaved work as closing the window does; a
    // Cancel keeps the session (and the desktop) from ending.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!session_.Unsaved() || !manager.allowsInteraction()) return;
        const bool goOn = MayDiscardChanges();
        manager.release();
        if (!goOn) manager.cancel();
    });
#endif
    ConnectSession();

    Timer1 = new WindowTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(25);
    connect(Timer1, &WindowTimer::timeout, this, [this] { Timer1Timer(); });
    // The frames are made on the worker's thread; each is painted here, on
    // this one, when the window's event loop comes to it.
    worker_ = std::make_unique<PreviewWorker>(
        [this] { QMetaObject::invokeMethod(this, [this] { FrameReady(); }, Qt::QueuedConnection); });
    session_.SetEditSink([this](PreviewSession::Edits edits) { worker_->Send(std::move(edits)); });

    runFileDialog = &TfMain::ExecFileDialog;
    showAbout = [this] { fAbout_->exec(); };

    // The outer size is 760 x 609 on a classic desktop: a client area of
    // 744 x 558 below the menu.
    resize(744, 558 + menuBar()->sizeHint().height());
    FormCreate();
    maskPainter = new MaskPainter(*this);
    // While painting, Ctrl+Z undoes the last stroke instead of the last load.
    connect(maskPainter->PaintMask1, &QAction::toggled, this, [this](bool painting) {
        UndoLoadSettings1->setShortcut(painting ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_Z));
    });

    tiles_ = std::make_unique<TfTiles>();
    // The program ends with its main window, whatever the tiles window does.
    tiles_->setAttribute(Qt::WA_QuitOnClose, false);
    connect(tiles_.get(), &TfTiles::FormHide, this, [this] { showTiles = false; });
    fAbout_ = new ui::TfAbout(this);
    fAbout_->setObjectName(QStringLiteral("fAbout"));
    // Every window of the program carries its icon.
    tiles_->setWindowIcon(windowIcon());
    fAbout_->setWindowIcon(windowIcon());
}

TfMain::~TfMain() {
    // The timer stops, and the worker's thread ends, before the pictures go.
    Timer1->SetEnabled(false);
    session_.SetEditSink({});
    worker_.reset();
    // The painter watches the Viewer: it goes while the window is whole.
    delete maskPainter;
    maskPainter = nullptr;
}

void TfMain::FormCreate() {
    session_.SetPictures(BuiltinViewPicture(), BuiltinBufferPicture());
    // The program's icon, drawn at each size the desktop asks for.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1x%1/io.github.ondulix.Ondulix.png").arg(size), QSize(size, size));
    }
    setWindowIcon(icon);
    showTiles = false;
    for (QFileDialog* dialog : {OPD, SPD, OFD, SFD, OPJ, SPJ}) dialog->setDirectory(DialogStartFolder({}, {}));
    FitClientArea();
}

void TfMain::BuildControls(QWidget* client) {
    // The "Effects" group: an order spin edit and a check box per effect.
    GroupBox1 = new QGroupBox(QStringLiteral("Effects"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // As tall as its rows need: 225 pixels for the seven effects.
    int groupHeight = 0;
    for (const EffectRowLayout& e : kEffectRows) groupHeight = std::max(groupHeight, e.spinTop + 41);
    GroupBox1->setGeometry(16, 0, 193, groupHeight);
    Caption(GroupBox1, QStringLiteral("Order"), 15, 16);
    for (int e = 1; e <= kEffectCount; ++e) {
        const EffectRowLayout& row = Layout(static_cast<Effect>(e));
        auto* spin = new FlatSpinEdit(1, kEffectCount, e, GroupBox1);
        spin->setObjectName(QStringLiteral("se%1").arg(e));
        spin->setGeometry(8, row.spinTop, 41, 19);
        se[static_cast<std::size_t>(e - 1)] = spin;
    }

    pFX = LoweredPanel(client, "pFX");
    pFX->setGeometry(216, 0, 521, 225);
    PageControl1 = new QTabWidget(pFX);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 505, 209);
    for (std::size_t p = 0; p < kPages.size(); ++p) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(kPages[p].name));
        PageControl1->addTab(page, QLatin1String(kPages[p].caption));
        pages[p] = page;
    }

    // The fields, in component order, each with its label to its right.
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const auto id = static_cast<FieldId>(i);
        const FieldLayout& place = Layout(id);
        const Page page = PageOf(id);
        QWidget* parent = page == Page::MainWindow ? client : pages[static_cast<std::size_t>(page)];
        auto* edit = new NumberEdit(parent);
        edit->setObjectName(QLatin1String(Info(id).name));
        edit->setGeometry(place.x, place.y, 41, 21);
        edit->setText(QString::fromStdString(IntegerText(Info(id).start)));
        fx[i] = edit;
        Caption(parent, QLatin1String(place.label), place.labelX, place.y + (page == Page::MainWindow ? 5 : 4));
    }

    // The check boxes, in component order, each where its row places it.
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        const auto id = static_cast<BoxId>(i);
        const BoxLayout& place = Layout(id);
        QWidget* parent = place.home == BoxHome::EffectsGroup ? GroupBox1
                          : place.home == BoxHome::Page       ? pages[static_cast<std::size_t>(place.page)]
                                                              : client;
        auto* box = new QCheckBox(QLatin1String(place.caption), parent);
        box->setObjectName(QLatin1String(Info(id).name));
        box->setChecked(Info(id).checkedAtStart);
        box->setGeometry(place.x, place.y, place.width, place.height);
        cb[i] = box;
    }

    for (std::size_t i = 0; i < kValueLabels.size(); ++i) {
        const auto id = static_cast<ParamId>(i);
        const ValueLabelLayout& place = Layout(id);
        auto* label =
            Caption(pages[static_cast<std::size_t>(PageOf(id))], QLatin1String(place.caption), place.x, place.y);
        label->setObjectName(QLatin1String(place.name));
        valueLabels[i] = label;
    }
    auto* note = new QLabel(QStringLiteral("From and To values cannot exceed the Height or Width for Up/Down and "
                                           "Left/Right, respectively."),
                            pages[static_cast<std::size_t>(Page::SineBoth)]);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Two lines in the classic font; a wider stand-in font may need a third,
    // with room for the descenders of its last line.
    note->setGeometry(176, 112, 235, std::max(26, note->heightForWidth(235) + note->fontMetrics().descent()));

    // The picture frames.
    Caption(client, QStringLiteral("Buffer"), 120, 256);
    pBfr = LoweredPanel(client, "pBfr");
    pBfr->setGeometry(12, 271, 258, 258);
    iBfr = new ImageControl(ImageControl::Mode::Stretch, pBfr);
    iBfr->setObjectName(QStringLiteral("iBfr"));
    iBfr->setGeometry(1, 1, 256, 256);
    viewerCaption_ = Caption(client, QStringLiteral("Viewer"), 568, 256);
    pImg = LoweredPanel(client, "pImg");
    pImg->setGeometry(460, 271, 258, 258);
    iView = new ImageControl(ImageControl::Mode::AutoSize, pImg);
    iView->setObjectName(QStringLiteral("iView"));
    iView->setGeometry(1, 1, 256, 256);
    connect(iView, &ImageControl::clicked, this, [this] { Guard([this] { iViewClick(); }); });
    connect(iBfr, &ImageControl::clicked, this, [this] { Guard([this] { iViewClick(); }); });

    const auto button = [&](QPushButton*& b, const char* name, const QString& caption, int x, int y, int w, int h,
                            void (TfMain::*handler)()) {
        b = new QPushButton(caption, client);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, w, h);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
    };
    button(bAnimate, "bAnimate", QStringLiteral("Preview"), 376, 264, 75, 25, &TfMain::bAnimateClick);
    button(bStopAnimate, "bStopAnimate", QStringLiteral("Stop"), 376, 296, 75, 25, &TfMain::bStopAnimateClick);
    button(bTileDraw, "bTileDraw", QStringLiteral("Show Tiles"), 376, 328, 75, 25, &TfMain::bTileDrawClick);
    button(bReset, "bReset", QStringLiteral("Reset Image"), 376, 360, 75, 25, &TfMain::bResetClick);
    button(bSwap, "bSwap", QStringLiteral("< Swap Picture >"), 320, 512, 91, 17, &TfMain::bSwapClick);

    // The menu's shortcuts act even inside a text field (a spin edit takes the
    // focus for its text field and asks it about shortcuts).
    auto* filter = new MenuShortcutFilter(this);
    for (FlatSpinEdit* spin : se) spin->installEventFilter(filter);
    for (NumberEdit* edit : fx) edit->installEventFilter(filter);
    for (FlatSpinEdit* spin : se) spin->findChild<QLineEdit*>()->installEventFilter(filter);
}

void TfMain::BuildMenus() {
    const auto item = [this](QMenu* menu, QAction*& action, const char* name, const QString& caption,
                             const QKeySequence& shortcut, void (TfMain::*handler)()) {
        action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    item(file, Open1, "Open1", QStringLiteral("&Open File in Viewer"), QKeySequence(Qt::CTRL | Qt::Key_O),
         &TfMain::Open1Click);
    item(file, OpeninBuffer1, "OpeninBuffer1", QStringLiteral("Open File in &Buffer"), {}, &TfMain::OpeninBuffer1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N2"));
    // Ctrl+S saves the project, as Save does in every editor.
    item(file, SaveViewerImage1, "SaveViewerImage1", QStringLiteral("Save &Viewer Image"), {},
         &TfMain::SaveViewerImage1Click);
    item(file, ExportAnimation1, "ExportAnimation1", QStringLiteral("Export &Animation..."),
         QKeySequence(Qt::CTRL | Qt::Key_E), &TfMain::ExportAnimation1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N4"));
    item(file, LoadSettings1, "LoadSettings1", QStringLiteral("&Load Settings"), {}, &TfMain::LoadSettings1Click);
    item(file, SaveSettings1, "SaveSettings1", QStringLiteral("Save &Settings"), {}, &TfMain::SaveSettings1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N5"));
    item(file, OpenProject1, "OpenProject1", QStringLiteral("Open Pro&ject..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
         &TfMain::OpenProject1Click);
    item(file, SaveProject1, "SaveProject1", QStringLiteral("Save &Project"), QKeySequence(Qt::CTRL | Qt::Key_S),
         &TfMain::SaveProject1Click);
    item(file, SaveProjectAs1, "SaveProjectAs1", QStringLiteral("Sav&e Project As..."),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TfMain::SaveProjectAs1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N3"));
    item(file, Exit1, "Exit1", QStringLiteral("E&xit"), {}, &TfMain::Exit1Click);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    // Ctrl+Z undoes the typing of the field that has the focus; anywhere else
    // it brings back the controls as they were before the last Load Settings.
    item(edit, UndoLoadSettings1, "UndoLoadSettings1", QStringLiteral("&Undo Load Settings"),
         QKeySequence(Qt::CTRL | Qt::Key_Z), &TfMain::UndoLoadSettings1Click);
    UndoLoadSettings1->setEnabled(false);
    edit->addSeparator();
    item(edit, Copy1, "Copy1", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &TfMain::Copy1Click);
    item(edit, Paste1, "Paste1", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &TfMain::Paste1Click);
    edit->addSeparator()->setObjectName(QStringLiteral("N1"));
    item(edit, PastetoBuffer1, "PastetoBuffer1", QStringLiteral("Paste to &Buffer"), QKeySequence(Qt::CTRL | Qt::Key_B),
         &TfMain::PastetoBuffer1Click);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    item(view, Preview1, "Preview1", QStringLiteral("&Preview"), QKeySequence(Qt::Key_F5), &TfMain::bAnimateClick);
    item(view, Stop1, "Stop1", QStringLiteral("&Stop"), QKeySequence(Qt::SHIFT | Qt::Key_F5),
         &TfMain::bStopAnimateClick);
    // Esc stops too; it does nothing while no preview runs, as Stop does.
    Stop1->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F5), QKeySequence(Qt::Key_Escape)});
    view->addSeparator();
    item(view, FitViewertoWindow1, "FitViewertoWindow1", QStringLiteral("&Fit Viewer to Window"), {},
         &TfMain::FitViewertoWindow1Click);
    FitViewertoWindow1->setCheckable(true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    item(help, Contents1, "Contents1", QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1), &TfMain::Contents1Click);
    item(help, About1, "About1", QStringLiteral("&About"), {}, &TfMain::About1Click);
}

void TfMain::BuildDialogs() {
    const auto dialog = [this](const char* name, QFileDialog::AcceptMode mode, const QStringList& filters,
                               const QString& defaultSuffix) {
        auto* d = new QFileDialog(this);
        d->setObjectName(QLatin1String(name));
        d->setAcceptMode(mode);
        d->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        d->setNameFilters(filters);
        d->setDefaultSuffix(defaultSuffix);
        // The save dialogs ask before replacing a file: the toolkit's own question.
        return d;
    };
    OPD = dialog("OPD", QFileDialog::AcceptOpen, kOpenPictureFilters, {});
    // The picture is saved in the format its name's extension says; a typed
    // name without one becomes a JPEG name.
    SPD = dialog("SPD", QFileDialog::AcceptSave, kSavePictureFilters, QStringLiteral("jpg"));
    OFD = dialog("OFD", QFileDialog::AcceptOpen, kSettingsFilters, QStringLiteral("onx"));
    OFD->setFileMode(QFileDialog::AnyFile);  // the file need not exist: loading says so
    SFD = dialog("SFD", QFileDialog::AcceptSave, kSettingsFilters, QStringLiteral("onx"));
    OPJ = dialog("OPJ", QFileDialog::AcceptOpen, kProjectFilters, QStringLiteral("ondulix"));
    SPJ = dialog("SPJ", QFileDialog::AcceptSave, kProjectFilters, QStringLiteral("ondulix"));
}

void TfMain::SetTabOrders() {
    // Within the Effects group: the check boxes top to bottom, then the spin edits.
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* next) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (int e = 1; e <= kEffectCount; ++e) chain(Box(Info(static_cast<Effect>(e)).box));
    for (FlatSpinEdit* spin : se) chain(spin);

    // On the pages: column by column, top to bottom ("Water Buffer" row by row),
    // a page's check boxes ("Reflective") after its fields.
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<QWidget*> order;
        for (std::size_t i = 0; i < kFields.size(); ++i)
            if (PageOf(static_cast<FieldId>(i)) == static_cast<Page>(p)) order.push_back(fx[i]);
        const bool rowByRow = static_cast<Page>(p) == Page::WaterBuffer;
        std::stable_sort(order.begin(), order.end(), [rowByRow](QWidget* a, QWidget* b) {
            const QPoint pa = a->pos(), pb = b->pos();
            return rowByRow ? std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x())
                            : std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y());
        });
        for (const BoxLayout& b : kBoxLayout)
            if (b.home == BoxHome::Page && b.page == static_cast<Page>(p)) order.push_back(Box(b.id));
        previous = nullptr;
        for (QWidget* w : order) chain(w);
    }

    // "Smooth Motion" right after the "Effects" group it lies under.
    previous = nullptr;
    for (QWidget* w :
         std::initializer_list<QWidget*>{pImg, bAnimate, bStopAnimate, pFX, GroupBox1, Box(BoxId::cbSmooth), bTileDraw,
                                         Field(FieldId::fxInterval), bReset, pBfr, bSwap, Box(BoxId::cbBfrShow)})
        chain(w);
}

// The client area grows with its content (a large Viewer picture), and the
// window scrolls it.
void TfMain::FitClientArea() {
    QRect bounds;
    for (QWidget* child : client_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(client_) || !client_->isVisible()) bounds |= child->geometry();
    client_->resize(std::max(bounds.right() + 1, 737), std::max(bounds.bottom() + 1, 552));
    MakeRoomForScrollBars();
}

// A large Viewer picture makes the client area bigger than the window and
// brings scroll bars, which would cover the controls along the laid-out
// area's bottom and right edges ("Always Show Buffer", the pages' edge). The
// window grows by their breadth where the screen has room; it never shrinks.
void TfMain::MakeRoomForScrollBars() {
    if (isMaximized() || isFullScreen()) return;
    const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    // Before the window first shows, its parts are not laid out yet: the area
    // is then the window less its menu bar, as the window was sized.
    const QSize area = isVisible() ? scroll_->size() : QSize(width(), height() - menuBar()->sizeHint().height());
    bool across = client_->width() > area.width();
    const bool down = client_->height() > area.height() - (across ? bar : 0);
    across = across || client_->width() > area.width() - (down ? bar : 0);
    const QSize needed(737 + (down ? bar : 0), 552 + (across ? bar : 0));
    const QSize grow = needed.expandedTo(area) - area;
    if (grow.width() <= 0 && grow.height() <= 0) return;
    QSize wanted = size() + grow;
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        const QSize frame = frameGeometry().size() - size();
        wanted = wanted.boundedTo(room.size() - frame);
    }
    if (wanted.width() > width() || wanted.height() > height()) resize(wanted.expandedTo(size()));
}

void TfMain::Guard(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ShowErrorBox(this, QString::fromUtf8(e.what()));
        if (const auto* pointing = dynamic_cast<const PointsAtField*>(&e)) FocusField(pointing->field);
    } catch (...) {
        ShowErrorBox(this, QStringLiteral("Unexpected error"));
    }
}

// --- Preview loop --------------------------------------------------------------

// The timer and the control lock follow the session's running state
// (RunningChanged), whoever changes it.
void TfMain::bAnimateClick() {
    session_.Start([this](std::int32_t interval) { Timer1->SetInterval(static_cast<std::uint32_t>(interval)); });
    // The worker draws on a copy of the session as the preview starts; a
    // restart gives it a new one, and a frame of the old run is dropped.
    worker_->Run(std::make_unique<PreviewSession>(session_, session_.Threads()));
    Timer1->SetEnabled(true);
}

void TfMain::RunningChanged(bool running) {
    Timer1->SetEnabled(running);
    if (!running) {
        // A frame still being made is not shown: the Viewer keeps the last one.
        worker_->Halt();
        spare_ = FastDIB();
    }
    ToggleControls();
}

// A tick asks the worker for the next frame; one that finds it still making
// the last, or the last not yet painted, is skipped rather than queued.
void TfMain::Timer1Timer() { worker_->Tick(spare_); }

// A frame from the worker: it becomes the session's working frame, with its
// sweeps and value labels, and is painted in the Viewer or over the tiles
// window. A frame that failed stops the preview before its error is shown,
// so the failure is reported once, not on every following tick.
void TfMain::FrameReady() {
    std::optional<PreviewWorker::Frame> frame = worker_->Take();
    if (!frame || !session_.Running()) return;
    try {
        if (frame->error) std::rethrow_exception(frame->error);
        const bool shown = session_.FrameArrived(frame->picture, frame->made);
        spare_ = std::move(frame->picture);
        if (!shown) return;  // made from a Viewer picture since replaced
        if (showTiles) {
            tiles_->DrawTiles(session_.WorkingFrame());
        } else {
            ShowFrame();
        }
    } catch (const std::exception& e) {
        bStopAnimateClick();
        // The failed frame was never shown, so it must not become the base of
        // the next preview: the working frame returns to what the Viewer shows.
        session_.WorkingFrameShown(ToPixels24(iView->Picture()));
        QString message = QString::fromUtf8(e.what());
        // An effect's message does not say which value made it fail; the
        // field it points at does.
        if (const auto* effect = dynamic_cast<const FieldEffectError*>(&e))
            message += QStringLiteral(" (%1).").arg(QLatin1String(Layout(effect->field).label));
        ShowErrorBox(this, message);
        if (const auto* pointing = dynamic_cast<const PointsAtField*>(&e)) FocusField(pointing->field);
    }
}

void TfMain::WaitForFrame() {
    worker_->WaitUntilIdle();
    FrameReady();
}

void TfMain::FocusField(FieldId field) {
    const Page page = PageOf(field);
    if (page != Page::MainWindow) PageControl1->setCurrentIndex(static_cast<int>(page));
    NumberEdit* edit = Field(field);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void TfMain::bStopAnimateClick() { session_.Stop(); }

void TfMain::iViewClick() { bStopAnimateClick(); }

void TfMain::bTileDrawClick() {
    tiles_->show();
    tiles_->raise();
    showTiles = true;
    if (!session_.Running()) bAnimateClick();
}

void TfMain::bResetClick() {
    session_.ResetImage();
    if (showTiles) {
        tiles_->close();
        showTiles = false;
    }
}

void TfMain::ToggleControls() {
    for (NumberEdit* edit : fx) edit->setEnabled(!edit->isEnabled());
    for (int e = 1; e <= kEffectCount; ++e) {
        QCheckBox* box = Box(Info(static_cast<Effect>(e)).box);
        box->setEnabled(!box->isEnabled());
    }
    LoadSettings1->setEnabled(!LoadSettings1->isEnabled());
    UndoLoadSettings1->setEnabled(!session_.Running() && session_.CanUndoLoadSettings());
}

void TfMain::ShowFrame() {
    QImage& shown = iView->Picture();
    session_.WorkingFrame().DrawTo(SurfaceOf(shown), 0, 0);
    iView->repaint();
}

// The Viewer takes its own copy of bmpView and sizes itself, and its frame, to it.
void TfMain::ShowViewerPicture() {
    iView->SetPicture(ToImage(session_.ViewerPicture()));
    LayoutViewer();
}

void TfMain::LayoutViewer() {
    const bool fit = FitViewertoWindow1 != nullptr && FitViewertoWindow1->isChecked();
    iView->SetFitted(fit);
    if (fit) {
        // The room from the frame's corner to the window's edges, less the
        // margin the laid-out window keeps; never less than the laid-out frame.
        const QPoint corner = pImg->pos();
        const QSize room(std::max(256, scroll_->width() - corner.x() - 2 - 12),
                         std::max(256, scroll_->height() - corner.y() - 2 - 12));
        const QSize picture = iView->Picture().size();
        iView->resize(picture.isEmpty() ? room : picture.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    pImg->resize(iView->width() + 2, iView->height() + 2);
    // A frame fitted to the window (a maximised one: far wider than laid out)
    // keeps its caption centred over it; otherwise the caption stays where the
    // window is laid out.
    viewerCaption_->move(fit ? pImg->x() + (pImg->width() - viewerCaption_->width()) / 2 : 568, 256);
    FitClientArea();
}

void TfMain::FitViewertoWindow1Click() { LayoutViewer(); }

// --- Pictures ------------------------------------------------------------------

// The Viewer and the Buffer show the session's pictures whenever they change
// (a picture arriving, Reset, Swap), whoever changed them.
void TfMain::PictureChanged(PictureId picture) {
    if (picture == PictureId::Viewer) {
        ShowViewerPicture();
        ShowFrame();
    } else {
        iBfr->SetPicture(ToImage(session_.BufferPicture()));
    }
}

void TfMain::ViewerPictureArrived(const QImage& graphic) { session_.ViewerPictureArrived(ToPixels24(graphic)); }

void TfMain::BufferPictureArrived(const QImage& graphic) { session_.BufferPictureArrived(ToPixels24(graphic)); }

void TfMain::LoadViewerPicture(const QString& fileName) {
    FastDIB picture = LoadPictureFile(fileName.toStdString());
    pictureFolder_ = QFileInfo(fileName).absolutePath();
    session_.ViewerPictureArrived(std::move(picture));
}

void TfMain::LoadBufferPicture(const QString& fileName) {
    session_.BufferPictureArrived(LoadPictureFile(fileName.toStdString()));
}

void TfMain::SaveViewerPicture(const QString& fileName) {
    SavePictureFile(fileName.toStdString(), ToPixels24(iView->Picture()));
}

// A dialog's first use starts where the user last was (DialogStartFolder);
// after that, each dialog starts in the folder it was last used in.
QString TfMain::AskFileName(QFileDialog& dialog) {
    if (std::find(usedDialogs_.begin(), usedDialogs_.end(), &dialog) == usedDialogs_.end())
        dialog.setDirectory(DialogStartFolder(lastDialogFolder_, pictureFolder_));
    const QString name = runFileDialog(dialog);
    if (!name.isEmpty()) {
        lastDialogFolder_ = QFileInfo(name).absolutePath();
        dialog.setDirectory(lastDialogFolder_);
        usedDialogs_.push_back(&dialog);
    }
    return name;
}

void TfMain::Open1Click() {
    const QString name = AskFileName(*OPD);
    if (!name.isEmpty()) LoadViewerPicture(name);
}

void TfMain::OpeninBuffer1Click() {
    const QString name = AskFileName(*OPD);
    if (!name.isEmpty()) LoadBufferPicture(name);
}

void TfMain::SaveViewerImage1Click() {
    const QString name = AskFileName(*SPD);
    if (!name.isEmpty()) SaveViewerPicture(name);
}

void TfMain::ExportAnimation1Click() { ExportAnimation(*this); }

void TfMain::Copy1Click() { QGuiApplication::clipboard()->setImage(iView->Picture()); }

namespace {
QImage ClipboardPicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasImage()) return {};
    return qvariant_cast<QImage>(data->imageData());
}
}  // namespace

void TfMain::Paste1Click() {
    const QImage picture = ClipboardPicture();
    if (!picture.isNull()) ViewerPictureArrived(picture);
}

void TfMain::PastetoBuffer1Click() {
    const QImage picture = ClipboardPicture();
    if (!picture.isNull()) BufferPictureArrived(picture);
}

void TfMain::bSwapClick() {
    if (session_.Running()) {
        ShowNoticeBox(this, QStringLiteral("First stop the animation"));
        return;
    }
    if (showTiles) tiles_->close();
    showTiles = false;
    session_.SwapPictures();
}

// --- Settings ------------------------------------------------------------------

void TfMain::MaskArrived(GreyPicture mask) { session_.SetMask(std::move(mask)); }

void TfMain::WriteSettings(const QString& fileName) { session_.SaveSettings(fileName.toStdString()); }

// A file that does not have the shape of a settings file (a text chosen by
// mistake) would blank every control: it is loaded only when the user says so.
// Either way Undo Load Settings brings the controls and the mask back. A named
// line with a value its control cannot hold, and a mask file that cannot be
// read, are told once the other settings are in; that control, or the mask,

namespace {
// The named settings lines a load could not take, in one error box.
void ShowSettingsProblems(QWidget* parent, const QString& fileName, const std::vector<NamedSettingProblem>& problems) {
    if (problems.empty()) return;
    QStringList messages;
    for (const NamedSettingProblem& problem : problems)
        messages << QString::fromStdString(problem.Message(fileName.toStdString()));
    ShowErrorBox(parent, messages.join(QLatin1Char('\n')));
}
}  // namespace

// stays as it was then.
void TfMain::ReadSettings(const QString& fileName) {
    const SettingsLines lines = ReadSettingsLines(fileName.toStdString());
    if (const std::optional<SettingsShapeProblem> problem = CheckSettingsShape(lines)) {
        const QString question =
            QString::fromStdString(problem->Message(fileName.toStdString())) + QStringLiteral("\n\nLoad it anyway?");
        if (!AskQuestionBox(this, question)) return;
    }
    const SettingsLoad load = session_.LoadSettings(fileName.toStdString(), lines);
    UndoLoadSettings1->setEnabled(true);
    ShowSettingsProblems(this, fileName, load.problems);
    if (load.maskProblem) ShowErrorBox(this, QString::fromStdString(*load.maskProblem));
}

void TfMain::UndoLoadSettings1Click() {
    if (!session_.CanUndoLoadSettings()) return;
    // Load Settings cannot be chosen while a preview runs; neither can its undo.
    if (session_.Running()) {
        ShowNoticeBox(this, QStringLiteral("First stop the animation"));
        return;
    }
    session_.UndoLoadSettings();
    UndoLoadSettings1->setEnabled(false);
}

void TfMain::OpenFile(const QString& fileName) {
    Guard([&] {
        const QString suffix = QFileInfo(fileName).suffix();
        if (suffix.compare(QStringLiteral("ondulix"), Qt::CaseInsensitive) == 0)
            ReadProject(fileName);
        else if (suffix.compare(QStringLiteral("onx"), Qt::CaseInsensitive) == 0)
            ReadSettings(fileName);
        else
            LoadViewerPicture(fileName);
    });
}

void TfMain::LoadSettings1Click() {
    const QString name = AskFileName(*OFD);
    if (!name.isEmpty()) ReadSettings(name);
}

void TfMain::SaveSettings1Click() {
    const QString name = AskFileName(*SFD);
    if (!name.isEmpty()) WriteSettings(name);
}

// --- Projects ------------------------------------------------------------------

bool TfMain::WriteProject(const QString& fileName) {
    bool written = false;
    Guard([&] {
        session_.SaveProject(fileName.toStdString());
        projectFile_ = fileName;
        written = true;
    });
    return written;
}

void TfMain::ReadProject(const QString& fileName) {
    // Opening replaces the controls and both pictures, which a running
    // preview holds: as with Load Settings, stop it first.
    if (session_.Running()) {
        ShowNoticeBox(this, QStringLiteral("First stop the animation"));
        return;
    }
    // Read whole before anything changes: a damaged file changes nothing.
    Project project = LoadProjectFile(fileName.toStdString());
    if (showTiles) tiles_->close();
    showTiles = false;
    const SettingsLoad load = session_.OpenProject(std::move(project));
    projectFile_ = fileName;
    pictureFolder_ = QFileInfo(fileName).absolutePath();
    UndoLoadSettings1->setEnabled(false);
    ShowSettingsProblems(this, fileName, load.problems);
}

void TfMain::OpenProject1Click() {
    if (!MayDiscardChanges()) return;
    const QString name = AskFileName(*OPJ);
    if (!name.isEmpty()) Guard([&] { ReadProject(name); });
}

void TfMain::SaveProject1Click() {
    if (projectFile_.isEmpty()) {
        SaveProjectAs1Click();
    } else {
        WriteProject(projectFile_);
    }
}

void TfMain::SaveProjectAs1Click() {
    if (!projectFile_.isEmpty()) SPJ->selectFile(projectFile_);
    const QString name = AskFileName(*SPJ);
    if (!name.isEmpty()) WriteProject(name);
}

bool TfMain::MayDiscardChanges() {
    if (!session_.Unsaved()) return true;
    const QString question =
        projectFile_.isEmpty()
            ? QStringLiteral("The mask, the settings or a picture changed. Save them as a project first?")
            : QStringLiteral("The mask, the settings or a picture changed since \"%1\" was saved. Save the project first?")
                  .arg(QFileInfo(projectFile_).fileName());
    switch (AskSaveBox(this, question)) {
        case SaveAnswer::Save:
            // A cancelled save dialog or a failed save loses nothing either.
            SaveProject1Click();
            return !session_.Unsaved();
        case SaveAnswer::Discard:
            return true;
        case SaveAnswer::Cancel:
            break;
    }
    return false;
}

// --- Dropped files -----------------------------------------------------------------

TfMain::DropTarget TfMain::DropTargetFor(const QString& fileName, const QPoint& globalPos) const {
    if (QFileInfo(fileName).suffix().compare(QLatin1String("onx"), Qt::CaseInsensitive) == 0)
        return DropTarget::Settings;
    if (QFileInfo(fileName).suffix().compare(QLatin1String("ondulix"), Qt::CaseInsensitive) == 0)
        return DropTarget::Project;
    const auto over = [&](const QWidget* frame) {
        return frame->isVisible() && frame->rect().contains(frame->mapFromGlobal(globalPos));
    };
    if (over(pImg)) return DropTarget::Viewer;
    if (iBfr->isVisibleTo(pBfr) && over(pBfr)) return DropTarget::Buffer;
    return DropTarget::None;
}

void TfMain::DropFile(const QString& fileName, const QPoint& globalPos, Qt::KeyboardModifiers modifiers) {
    switch (DropTargetFor(fileName, globalPos)) {
        case DropTarget::Settings:
            // Load Settings cannot be chosen while a preview runs.
            if (session_.Running()) {
                ShowNoticeBox(this, QStringLiteral("First stop the animation"));
            } else {
                Guard([&] { ReadSettings(fileName); });
            }
            break;
        case DropTarget::Project:
            if (MayDiscardChanges()) Guard([&] { ReadProject(fileName); });
            break;
        case DropTarget::Viewer:
            // While the mask is painted, or with Shift held, a picture dropped
            // on the Viewer is the mask.
            if (maskPainter->Painting() || modifiers.testFlag(Qt::ShiftModifier)) {
                Guard([&] { maskPainter->OpenMask(fileName); });
            } else {
                Guard([&] { LoadViewerPicture(fileName); });
            }
            break;
        case DropTarget::Buffer:
            Guard([&] { LoadBufferPicture(fileName); });
            break;
        case DropTarget::None:
            break;
    }
}

bool TfMain::HandleDrag(QEvent* event, const QPoint& globalPos) {
    auto* drag = static_cast<QDropEvent*>(event);
    const QString file = DraggedFile(drag->mimeData());
    if (file.isEmpty()) return false;
    if (event->type() == QEvent::DragEnter) {
        drag->acceptProposedAction();  // the moves that follow tell where it may land
    } else if (DropTargetFor(file, globalPos) == DropTarget::None) {
        drag->ignore();
    } else if (event->type() == QEvent::DragMove) {
        drag->acceptProposedAction();
    } else {
        drag->acceptProposedAction();
        DropFile(file, globalPos, drag->modifiers());
    }
    return true;
}

void TfMain::dragEnterEvent(QDragEnterEvent* event) { HandleDrag(event, mapToGlobal(event->position().toPoint())); }

void TfMain::dragMoveEvent(QDragMoveEvent* event) { HandleDrag(event, mapToGlobal(event->position().toPoint())); }

void TfMain::dropEvent(QDropEvent* event) { HandleDrag(event, mapToGlobal(event->position().toPoint())); }

bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // A file dragged over a text field is the window's; text stays the field's.
            auto* widget = static_cast<QWidget*>(watched);
            return HandleDrag(event, widget->mapToGlobal(static_cast<QDropEvent*>(event)->position().toPoint()));
        }
        case QEvent::Resize:
            if (watched == scroll_ && FitViewertoWindow1->isChecked()) LayoutViewer();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Closing the main window ends the program, also while the tiles window shows.
void TfMain::closeEvent(QCloseEvent* event) {
    // A termination signal ends the program without a question: nobody is
    // there to answer it, and an export in progress has been cancelled.
    if (!TerminationRequested() && !MayDiscardChanges()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    if (showTiles) tiles_->close();
    QCoreApplication::quit();
}

// --- Window behaviour ------------------------------------------------------------

// Ticking an effect brings its page forward; the Buffer shows while any box
// that shows it is ticked.
void TfMain::BoxClick(BoxId id) {
    for (const EffectSpec& e : kEffects) {
        if (e.box == id && Box(id)->isChecked()) PageControl1->setCurrentIndex(static_cast<int>(Layout(e.id).page));
    }
    if (!Layout(id).showsBuffer) return;
    bool show = false;
    for (const BoxLayout& b : kBoxLayout) show = show || (b.showsBuffer && Box(b.id)->isChecked());
    ApplyBufferVisibility(show);
}

// The Buffer frame sizes itself to its visible content: nothing when the
// image is hidden.
void TfMain::ApplyBufferVisibility(bool show) {
    iBfr->setVisible(show);
    pBfr->resize(show ? QSize(258, 258) : QSize(0, 0));
}

void TfMain::Contents1Click() { ui::OpenHelpDocument(this); }

void TfMain::About1Click() { showAbout(); }

// The status bar says a mask is active and what it holds: until the picture
// plays, nothing else shows that part of it will not move. It appears with
// the first mask, taking its height from the Viewer's area.
void TfMain::ShowMaskShare() {
    const std::string text = MaskShareText(session_.Mask());
    if (maskShare == nullptr) {
        if (text.empty()) return;
        maskShare = new QLabel(statusBar());
        maskShare->setObjectName(QStringLiteral("MaskShare"));
        maskShare->setToolTip(QStringLiteral("The motion mask: the share of the picture held still, moving only in "
                                             "part, and moving. Mask > Show Mask shows it over the Viewer."));
        statusBar()->addPermanentWidget(maskShare);
    }
    maskShare->setText(QString::fromStdString(text));
    maskShare->setVisible(!text.empty());
}

// Exit closes the window, which asks about unsaved work first.
void TfMain::Exit1Click() { close(); }

// --- The session's controls -------------------------------------------------------

void TfMain::ConnectSession() {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const auto id = static_cast<FieldId>(i);
        connect(fx[i], &QLineEdit::textChanged, this, [this, id](const QString& text) {
            if (!syncing_) session_.Controls().SetFieldText(id, text.toStdString());
        });
    }
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        const auto id = static_cast<BoxId>(i);
        connect(cb[i], &QCheckBox::toggled, this, [this, id](bool checked) {
            if (!syncing_) session_.Controls().SetBoxChecked(id, checked);
        });
    }
    for (int e = 1; e <= kEffectCount; ++e) {
        connect(se[static_cast<std::size_t>(e - 1)], &FlatSpinEdit::textChanged, this, [this, e](const QString& text) {
            if (!syncing_) session_.Controls().SetSpinText(e, text.toStdString());
        });
    }
    PreviewSession::Observer observer;
    observer.fieldChanged = [this](FieldId field) { ShowField(field); };
    // A box's click handler runs once for every change, whoever made it.
    observer.boxChanged = [this](BoxId box) {
        ShowBox(box);
        Guard([this, box] { BoxClick(box); });
    };
    observer.spinChanged = [this](int effect) { ShowSpin(effect); };
    observer.labelChanged = [this](ParamId param) { ShowLabel(param); };
    observer.pictureChanged = [this](PictureId picture) { PictureChanged(picture); };
    observer.runningChanged = [this](bool running) { RunningChanged(running); };
    observer.maskChanged = [this] {
        if (maskPainter != nullptr) maskPainter->MaskChanged();
        ShowMaskShare();
    };
    session_.SetObserver(std::move(observer));
}

namespace {
// Sets a flag for the lifetime of the guard, and back to what it was.
class Syncing {
public:
    explicit Syncing(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Syncing() { flag_ = was_; }
    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;

private:
    bool& flag_;
    bool was_;
};
}  // namespace

void TfMain::ShowField(FieldId field) {
    const QString text = QString::fromStdString(session_.Controls().FieldText(field));
    if (Field(field)->text() == text) return;
    Syncing syncing(syncing_);
    Field(field)->setText(text);
}

void TfMain::ShowBox(BoxId box) {
    const bool checked = session_.Controls().BoxChecked(box);
    if (Box(box)->isChecked() == checked) return;
    Syncing syncing(syncing_);
    Box(box)->setChecked(checked);
}

void TfMain::ShowSpin(int effect) {
    FlatSpinEdit* spin = se[static_cast<std::size_t>(effect - 1)];
    const QString text = QString::fromStdString(session_.Controls().SpinText(effect));
    if (spin->text() == text && spin->value() == session_.Controls().SpinValue(effect)) return;
    Syncing syncing(syncing_);
    spin->setText(text);
    if (spin->value() != session_.Controls().SpinValue(effect)) spin->setValue(session_.Controls().SpinValue(effect));
}

void TfMain::ShowLabel(ParamId param) {
    ValueLabel(param)->setText(QString::fromStdString(ValueLabelText(param, session_.Controls().ValueLabel(param))));
    ValueLabel(param)->adjustSize();
}

}  // namespace ondulix
