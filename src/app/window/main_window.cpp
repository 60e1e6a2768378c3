#include "app/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>
#include <exception>

#include "app/engine/settings.h"
#include "app/files/picture_files.h"
#include "app/files/settings_file.h"
#include "app/pictures/builtin_pictures.h"
#include "app/window/error_box.h"
#include "app/window/flat_spin_edit.h"
#include "app/window/image_control.h"
#include "app/window/number_edit.h"
#include "app/window/qt_pictures.h"
#include "app/window/tiles_window.h"
#include "app/window/window_timer.h"
#include "ui/about_box.h"
#include "ui/help.h"

namespace ondulix {
namespace {

// The file dialogs' filters as the program writes them: description and
// pattern alternate, separated by "|"; Qt wants "description (patterns)".
QStringList QtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    return filters;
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

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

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

TfMain::TfMain(QWidget* parent) : QMainWindow(parent), engine_(*this) {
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
    BuildMenus();
    BuildDialogs();
    SetTabOrders();

    Timer1 = new WindowTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(25);
    connect(Timer1, &WindowTimer::timeout, this, [this] { Timer1Timer(); });

    runFileDialog = [](QFileDialog& dialog) {
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                       : QString();
    };
    showAbout = [this] { fAbout_->exec(); };

    // The outer size is 760 x 609 on a classic desktop: a client area of
    // 744 x 558 below the menu.
    resize(744, 558 + menuBar()->sizeHint().height());
    FormCreate();

    tiles_ = std::make_unique<TfTiles>();
    connect(tiles_.get(), &TfTiles::FormHide, this, [this] { showTiles = false; });
    fAbout_ = new ui::TfAbout(this);
    fAbout_->setObjectName(QStringLiteral("fAbout"));
}

TfMain::~TfMain() {
    // The timer stops before the pictures go.
    Timer1->SetEnabled(false);
}

void TfMain::FormCreate() {
    engine_.Start(BuiltinViewPicture(), BuiltinBufferPicture());
    iView->SetPicture(ToImage(engine_.bmpView));
    iBfr->SetPicture(ToImage(engine_.bmpBuffer));
    // The program's icon: its own start picture in small.
    setWindowIcon(QIcon(QPixmap::fromImage(iView->Picture().scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
    showTiles = false;
    for (QFileDialog* dialog : {OPD, SPD, OFD, SFD}) dialog->setDirectory(ProgramFolder());
    FitClientArea();
}

void TfMain::BuildControls(QWidget* client) {
    // The "Effects" group: an order spin edit and a check box per effect.
    GroupBox1 = new QGroupBox(QStringLiteral("Effects"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(16, 0, 193, 225);
    Caption(GroupBox1, QStringLiteral("Order"), 15, 16);
    for (int e = 1; e <= kEffectCount; ++e) {
        const EffectSpec& info = Info(static_cast<Effect>(e));
        auto* spin = new FlatSpinEdit(1, kEffectCount, e, GroupBox1);
        spin->setObjectName(QStringLiteral("se%1").arg(e));
        spin->setGeometry(8, info.spinTop, 41, 19);
        connect(spin, &FlatSpinEdit::valueChanged, this, [this, e] { Guard([this, e] { engine_.SpinChanged(e); }); });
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
        const FieldSpec& info = kFields[i];
        QWidget* parent = info.page == Page::MainWindow ? client : pages[static_cast<std::size_t>(info.page)];
        auto* edit = new NumberEdit(parent);
        edit->setObjectName(QLatin1String(info.name));
        edit->setGeometry(info.x, info.y, 41, 21);
        edit->setText(QLatin1String(info.initial));
        fx[i] = edit;
        Caption(parent, QLatin1String(info.label), info.labelX, info.y + (info.page == Page::MainWindow ? 5 : 4));
    }

    // The check boxes, in component order.
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        const auto id = static_cast<BoxId>(i);
        QWidget* parent = GroupBox1;
        if (id == BoxId::cbReflect) parent = pages[static_cast<std::size_t>(Page::Waves)];
        if (id == BoxId::cbBfrShow) parent = client;
        auto* box = new QCheckBox(QLatin1String(kBoxes[i].caption), parent);
        box->setObjectName(QLatin1String(kBoxes[i].name));
        box->setChecked(kBoxes[i].checkedAtStart);
        cb[i] = box;
    }
    Box(BoxId::cbReflect)->setGeometry(176, 144, 73, 17);
    Box(BoxId::cbBfrShow)->setGeometry(16, 535, 137, 17);
    for (int e = 1; e <= kEffectCount; ++e) {
        const EffectSpec& info = Info(static_cast<Effect>(e));
        QCheckBox* box = Box(info.box);
        box->setGeometry(64, info.rowTop, 97, 19);
        if (info.box == BoxId::cbWaterBuffer) {
            connect(box, &QCheckBox::toggled, this, [this] { Guard([this] { cbWaterBufferClick(); }); });
        } else {
            connect(box, &QCheckBox::toggled, this, [this, e] { Guard([this, e] { cbEffectClick(e); }); });
        }
    }
    connect(Box(BoxId::cbBfrShow), &QCheckBox::toggled, this, [this] { Guard([this] { cbBfrShowClick(); }); });

    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        const LabelSpec& info = kLabels[i];
        auto* label = Caption(pages[static_cast<std::size_t>(info.page)], QLatin1String(info.caption), info.x, info.y);
        label->setObjectName(QLatin1String(info.name));
        valueLabels[i] = label;
    }
    auto* note = new QLabel(QStringLiteral("From and To values cannot exceed the Height or Width for Up/Down and "
                                           "Left/Right, respectively."),
                            pages[static_cast<std::size_t>(Page::SineBoth)]);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Two lines in the classic font; a wider stand-in font may need a third.
    note->setGeometry(176, 112, 235, std::max(26, note->heightForWidth(235)));

    // The picture frames.
    Caption(client, QStringLiteral("Buffer"), 120, 256);
    pBfr = LoweredPanel(client, "pBfr");
    pBfr->setGeometry(12, 271, 258, 258);
    iBfr = new ImageControl(ImageControl::Mode::Stretch, pBfr);
    iBfr->setObjectName(QStringLiteral("iBfr"));
    iBfr->setGeometry(1, 1, 256, 256);
    Caption(client, QStringLiteral("Viewer"), 568, 256);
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

    // Ctrl+C, Ctrl+V and Ctrl+B act on pictures even inside a text field.
    auto* filter = new PictureShortcutFilter(this);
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
    item(file, Open1, "Open1", QStringLiteral("&Open File in Viewer"), {}, &TfMain::Open1Click);
    item(file, OpeninBuffer1, "OpeninBuffer1", QStringLiteral("Open File in Buffer"), {}, &TfMain::OpeninBuffer1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N2"));
    item(file, SaveViewerImage1, "SaveViewerImage1", QStringLiteral("Save Viewer Image"), {},
         &TfMain::SaveViewerImage1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N4"));
    item(file, LoadSettings1, "LoadSettings1", QStringLiteral("Load Settings"), {}, &TfMain::LoadSettings1Click);
    item(file, SaveSettings1, "SaveSettings1", QStringLiteral("Save Settings"), {}, &TfMain::SaveSettings1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N3"));
    item(file, Exit1, "Exit1", QStringLiteral("E&xit"), {}, &TfMain::Exit1Click);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    item(edit, Copy1, "Copy1", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &TfMain::Copy1Click);
    item(edit, Paste1, "Paste1", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &TfMain::Paste1Click);
    edit->addSeparator()->setObjectName(QStringLiteral("N1"));
    item(edit, PastetoBuffer1, "PastetoBuffer1", QStringLiteral("Paste to &Buffer"), QKeySequence(Qt::CTRL | Qt::Key_B),
         &TfMain::PastetoBuffer1Click);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("Help1"));
    item(help, Contents1, "Contents1", QStringLiteral("Contents"), {}, &TfMain::Contents1Click);
    item(help, About1, "About1", QStringLiteral("About"), {}, &TfMain::About1Click);
}

void TfMain::BuildDialogs() {
    const auto dialog = [this](const char* name, QFileDialog::AcceptMode mode, const QString& filter,
                               const QString& defaultSuffix) {
        auto* d = new QFileDialog(this);
        d->setObjectName(QLatin1String(name));
        d->setAcceptMode(mode);
        d->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        d->setNameFilters(QtFilters(filter));
        d->setDefaultSuffix(defaultSuffix);
        // Saving replaces an existing file without asking, as the user chose it.
        d->setOption(QFileDialog::DontConfirmOverwrite, true);
        return d;
    };
    OPD = dialog("OPD", QFileDialog::AcceptOpen,
                 QStringLiteral("JPEG Image File (*.jpg, *.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp"), {});
    // The picture is saved in the format its name's extension says; a typed
    // name without one becomes a JPEG name.
    SPD = dialog("SPD", QFileDialog::AcceptSave,
                 QStringLiteral("JPEG Image File (*.jpg,*.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp"), QStringLiteral("jpg"));
    const QString settingsFilter = QStringLiteral("*.onx Ondulix Settings|*.onx|*.txt Text Files|*.txt|* All Files|*.*");
    OFD = dialog("OFD", QFileDialog::AcceptOpen, settingsFilter, QStringLiteral("onx"));
    OFD->setFileMode(QFileDialog::AnyFile);  // the file need not exist: loading says so
    SFD = dialog("SFD", QFileDialog::AcceptSave, settingsFilter, QStringLiteral("onx"));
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
    // "Reflective" after the Waves fields.
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<QWidget*> order;
        for (std::size_t i = 0; i < kFields.size(); ++i)
            if (kFields[i].page == static_cast<Page>(p)) order.push_back(fx[i]);
        const bool rowByRow = static_cast<Page>(p) == Page::WaterBuffer;
        std::stable_sort(order.begin(), order.end(), [rowByRow](QWidget* a, QWidget* b) {
            const QPoint pa = a->pos(), pb = b->pos();
            return rowByRow ? std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x())
                            : std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y());
        });
        if (static_cast<Page>(p) == Page::Waves) order.push_back(Box(BoxId::cbReflect));
        previous = nullptr;
        for (QWidget* w : order) chain(w);
    }

    previous = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{pImg, bAnimate, bStopAnimate, pFX, GroupBox1, bTileDraw,
                                                      Field(FieldId::fxInterval), bReset, pBfr, bSwap,
                                                      Box(BoxId::cbBfrShow)})
        chain(w);
}

// The client area grows with its content (a large Viewer picture), and the
// window scrolls it.
void TfMain::FitClientArea() {
    QRect bounds;
    for (QWidget* child : client_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(client_) || !client_->isVisible()) bounds |= child->geometry();
    client_->resize(std::max(bounds.right() + 1, 737), std::max(bounds.bottom() + 1, 552));
}

void TfMain::Guard(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ShowErrorBox(this, QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorBox(this, QStringLiteral("Unexpected error"));
    }
}

// --- Preview loop --------------------------------------------------------------

void TfMain::bAnimateClick() {
    engine_.Preview([this](std::int32_t interval) { Timer1->SetInterval(static_cast<std::uint32_t>(interval)); });
    const bool wasRunning = Timer1->Enabled();
    Timer1->SetEnabled(true);
    if (!wasRunning) ToggleControls();
}

// A frame that fails stops the preview before its error is shown, so the
// failure is reported once, not on every following tick.
void TfMain::Timer1Timer() {
    try {
        engine_.Frame();
        if (showTiles) {
            tiles_->DrawTiles(engine_.dibView);
        } else {
            ShowFrame();
        }
    } catch (const std::exception& e) {
        bStopAnimateClick();
        ShowErrorBox(this, QString::fromUtf8(e.what()));
    }
}

void TfMain::bStopAnimateClick() {
    if (!Timer1->Enabled()) return;
    Timer1->SetEnabled(false);
    ToggleControls();
}

void TfMain::iViewClick() { bStopAnimateClick(); }

void TfMain::bTileDrawClick() {
    tiles_->show();
    tiles_->raise();
    showTiles = true;
    if (!Timer1->Enabled()) bAnimateClick();
}

void TfMain::bResetClick() {
    if (Timer1->Enabled()) {
        Timer1->SetEnabled(false);
        ToggleControls();
    }
    engine_.ResetImage();
    ShowViewerPicture();
    if (showTiles) {
        tiles_->close();
        showTiles = false;
    }
    ShowFrame();
}

void TfMain::ToggleControls() {
    for (NumberEdit* edit : client_->findChildren<NumberEdit*>()) edit->setEnabled(!edit->isEnabled());
    for (int e = 1; e <= kEffectCount; ++e) {
        QCheckBox* box = Box(Info(static_cast<Effect>(e)).box);
        box->setEnabled(!box->isEnabled());
    }
    LoadSettings1->setEnabled(!LoadSettings1->isEnabled());
}

void TfMain::ShowFrame() {
    QImage& shown = iView->Picture();
    engine_.dibView.DrawTo(SurfaceOf(shown), 0, 0);
    iView->repaint();
}

// The Viewer takes its own copy of bmpView and sizes itself, and its frame, to it.
void TfMain::ShowViewerPicture() {
    iView->SetPicture(ToImage(engine_.bmpView));
    pImg->resize(iView->width() + 2, iView->height() + 2);
    FitClientArea();
}

// --- Pictures ------------------------------------------------------------------

void TfMain::ViewerPictureArrived(const QImage& graphic) {
    engine_.ViewerPictureArrived(ToPixels24(graphic));
    ShowViewerPicture();
    ShowFrame();
}

void TfMain::BufferPictureArrived(const QImage& graphic) {
    engine_.BufferPictureArrived(ToPixels24(graphic));
    iBfr->SetPicture(ToImage(engine_.bmpBuffer));
}

void TfMain::LoadViewerPicture(const QString& fileName) {
    engine_.ViewerPictureArrived(LoadPictureFile(fileName.toStdString()));
    ShowViewerPicture();
    ShowFrame();
}

void TfMain::LoadBufferPicture(const QString& fileName) {
    engine_.BufferPictureArrived(LoadPictureFile(fileName.toStdString()));
    iBfr->SetPicture(ToImage(engine_.bmpBuffer));
}

void TfMain::SaveViewerPicture(const QString& fileName) {
    SavePictureFile(fileName.toStdString(), ToPixels24(iView->Picture()));
}

void TfMain::Open1Click() {
    const QString name = runFileDialog(*OPD);
    if (!name.isEmpty()) LoadViewerPicture(name);
}

void TfMain::OpeninBuffer1Click() {
    const QString name = runFileDialog(*OPD);
    if (!name.isEmpty()) LoadBufferPicture(name);
}

void TfMain::SaveViewerImage1Click() {
    const QString name = runFileDialog(*SPD);
    if (!name.isEmpty()) SaveViewerPicture(name);
}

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
    if (Timer1->Enabled()) {
        ShowNoticeBox(this, QStringLiteral("First stop the animation"));
        return;
    }
    if (showTiles) tiles_->close();
    showTiles = false;
    engine_.SwapPictures();
    ShowViewerPicture();
    iBfr->SetPicture(ToImage(engine_.bmpBuffer));
}

// --- Settings ------------------------------------------------------------------

void TfMain::WriteSettings(const QString& fileName) {
    WriteSettingsFile(fileName.toStdString(), CollectSettings(*this));
}

void TfMain::ReadSettings(const QString& fileName) {
    ApplySettings(*this, ReadSettingsLines(fileName.toStdString()));
}

void TfMain::LoadSettings1Click() {
    const QString name = runFileDialog(*OFD);
    if (!name.isEmpty()) ReadSettings(name);
}

void TfMain::SaveSettings1Click() {
    const QString name = runFileDialog(*SFD);
    if (!name.isEmpty()) WriteSettings(name);
}

// --- Window behaviour ------------------------------------------------------------

void TfMain::cbEffectClick(int effect) {
    const EffectSpec& info = Info(static_cast<Effect>(effect));
    if (Box(info.box)->isChecked()) PageControl1->setCurrentIndex(static_cast<int>(info.page));
}

void TfMain::cbWaterBufferClick() {
    if (Box(BoxId::cbWaterBuffer)->isChecked()) {
        PageControl1->setCurrentIndex(static_cast<int>(Page::WaterBuffer));
        ApplyBufferVisibility(true);
    } else {
        ApplyBufferVisibility(Box(BoxId::cbBfrShow)->isChecked());
    }
}

void TfMain::cbBfrShowClick() {
    ApplyBufferVisibility(Box(BoxId::cbBfrShow)->isChecked() || Box(BoxId::cbWaterBuffer)->isChecked());
}

// The Buffer frame sizes itself to its visible content: nothing when the
// image is hidden.
void TfMain::ApplyBufferVisibility(bool show) {
    iBfr->setVisible(show);
    pBfr->resize(show ? QSize(258, 258) : QSize(0, 0));
}

void TfMain::Contents1Click() { ui::OpenHelpDocument(this); }

void TfMain::About1Click() { showAbout(); }

void TfMain::Exit1Click() { QCoreApplication::quit(); }

// --- ControlPanel ----------------------------------------------------------------

std::string TfMain::FieldText(FieldId field) const { return Field(field)->text().toStdString(); }

void TfMain::SetFieldText(FieldId field, const std::string& text) { Field(field)->setText(QString::fromStdString(text)); }

bool TfMain::BoxChecked(BoxId box) const { return Box(box)->isChecked(); }

void TfMain::SetBoxChecked(BoxId box, bool checked) { Box(box)->setChecked(checked); }

void TfMain::SetValueLabel(LabelId label, const std::string& caption) {
    ValueLabel(label)->setText(QString::fromStdString(caption));
    ValueLabel(label)->adjustSize();
}

int TfMain::SpinValue(int effect) const { return se[static_cast<std::size_t>(effect - 1)]->value(); }

std::string TfMain::SpinText(int effect) const { return se[static_cast<std::size_t>(effect - 1)]->text().toStdString(); }

void TfMain::SetSpinValue(int effect, int value) { se[static_cast<std::size_t>(effect - 1)]->setValue(value); }

void TfMain::SetSpinText(int effect, const std::string& text) {
    se[static_cast<std::size_t>(effect - 1)]->setText(QString::fromStdString(text));
}

}  // namespace ondulix
