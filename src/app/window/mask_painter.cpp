/*
 * Turns menu items, brush settings and mouse events on the Viewer into calls on the window's
 * session, which holds the mask, and draws that mask back over the Viewer. The mask verbs change
 * the session alone; MaskChanged is the way back, where the actions, the flash and the overlay's
 * tint catch up. The constructor needs its order: menu and brush bar first, then the overlay that
 * reads them while painting, then the event filter, and last ModeChanged, which touches all of
 * these.
 */
#include "app/window/mask_painter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/files/picture_files.h"
#include "app/window/error_box.h"
#include "app/window/image_control.h"
#include "app/window/main_window.h"
#include "app/window/menu_shortcut_filter.h"
#include "app/window/mask_tint.h"
#include "app/window/qt_pictures.h"
#include "effects/resampled_copy.h"

namespace ondulix {

// The mask drawn over the Viewer, scaled with it, and the brush outline. It
// never takes the mouse: the Viewer's events reach the painter's filter.
class MaskOverlay : public QWidget {
public:
    MaskOverlay(MaskPainter& painter, TfMain& window, QWidget* parent)
        : QWidget(parent), painter_(painter), window_(window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // The translucent picture of the mask, made again only when it changed,
    // in MaskTint's colours. It is never
    // larger than the frame (a mask of another size is sampled at the nearest
    // pixel), so that a huge mask file does not take four times its memory.
    void Refresh() {
        const GreyPicture& mask = window_.session().Mask();
        if (mask == shownMask_) return;
        shownMask_ = mask;
        // Dropping the old image first leaves tint_ null for an empty mask, which paintEvent takes
        // as nothing to draw.
        tint_ = QImage();
        if (!mask.Empty()) {
            const FastDIB& frame = window_.session().WorkingFrame();
            // The smaller of frame and mask, at least 1: a 4000-wide mask on a 640-wide frame
            // gives 640, a 320-wide one stays 320. The clamp needs an upper bound of at least 1,
            // hence the test for an empty mask above.
            const int w = std::clamp(frame.Width(), 1, mask.Width());
            const int h = std::clamp(frame.Height(), 1, mask.Height());
            tint_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < h; ++y) {
                // With a mask 1000 high and h = 400, row 1 reads mask row 2 and row 399 reads row
                // 997, so the index stays below the mask's height. The product is taken in 64 bits
                // because it can overflow an int for large masks.
                const std::uint8_t* in = mask.Row(static_cast<int>(static_cast<std::int64_t>(y) * mask.Height() / h));
                auto* out = reinterpret_cast<QRgb*>(tint_.scanLine(y));
                for (int x = 0; x < w; ++x) out[x] = MaskTint(in[static_cast<std::int64_t>(x) * mask.Width() / w]);
            }
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The tint is stretched over the whole overlay, so its own size need not match the
        // Viewer's.
        if (!tint_.isNull() && (painter_.Painting() || painter_.ShowMask1->isChecked() || painter_.Flashing()))
            painter.drawImage(rect(), tint_);
        if (painter_.Painting() && painter_.hover) {
            const QSize picture = window_.iView->Picture().size();
            // Picture pixels to Viewer pixels: an 800-wide picture shown 400 wide gives 0.5, so a
            // 60-pixel brush, radius 30, is outlined with radius 15. Without a picture the scale
            // is 1, which avoids dividing by zero.
            const double scale = picture.width() > 0 ? static_cast<double>(width()) / picture.width() : 1.0;
            const double r = painter_.Brush().radius * scale;
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::NoBrush);
            // A wide black ring under a thin white one stays visible on both light and dark
            // pictures.
            painter.setPen(QPen(Qt::black, 3));
            painter.drawEllipse(*painter_.hover, r, r);
            painter.setPen(QPen(Qt::white, 1));
            painter.drawEllipse(*painter_.hover, r, r);
        }
    }

private:
    MaskPainter& painter_;
    TfMain& window_;
    // The mask tint_ was made from; Refresh compares the session's mask with it.
    GreyPicture shownMask_;
    QImage tint_;
};

MaskPainter::MaskPainter(TfMain& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("maskPainter"));
    BuildMenu();
    BuildBrushBar();
    saveDialog = new QFileDialog(&window_);
    saveDialog->setObjectName(QStringLiteral("SaveMaskDialog"));
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setNameFilters({QStringLiteral("Mask (*.png)")});
    saveDialog->setDefaultSuffix(QStringLiteral("png"));

    overlay_ = new MaskOverlay(*this, window_, window_.iView);
    overlay_->setGeometry(window_.iView->rect());
    flashTimer_ = new QTimer(this);
    flashTimer_->setSingleShot(true);
    connect(flashTimer_, &QTimer::timeout, this, [this] {
        flashing_ = false;
        overlay_->update();
    });
    // A mask already there at the start counts as seen, so it does not flash at the first
    // MaskChanged.
    seenVersion_ = window_.session().Mask().Version();
    overlay_->show();
    window_.iView->installEventFilter(this);
    ModeChanged();
}

MaskPainter::~MaskPainter() {
    window_.iView->removeEventFilter(this);
    // The overlay is the Viewer's child but holds a reference to this painter, so it must not live
    // on until the Viewer deletes it. The Viewer itself must still exist here.
    delete overlay_;
}

void MaskPainter::BuildMenu() {
    menu = new QMenu(QStringLiteral("&Mask"), &window_);
    menu->setObjectName(QStringLiteral("Mask1"));
    QAction* help = nullptr;
    for (QAction* action : window_.menuBar()->actions()) {
        if (action->menu() != nullptr && action->menu()->objectName() == QLatin1String("Help1")) help = action;
    }
    // If no Help menu was found, help is null and the menu goes at the end of the bar.
    window_.menuBar()->insertMenu(help, menu);
    const auto item = [this](QAction*& action, const char* name, const QString& caption, const QKeySequence& key,
                             const std::function<void()>& handler) {
        action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) action->setShortcut(key);
        // Guard keeps an error thrown by a handler from escaping into Qt's event loop.
        connect(action, &QAction::triggered, this, [this, handler] { Guard(handler); });
    };
    // The action's check mark has already flipped when triggered arrives, so ModeChanged reads the
    // new mode. Calling setChecked from code does not emit triggered and would leave the bar,
    // cursor and shortcut behind.
    item(PaintMask1, "PaintMask1", QStringLiteral("&Paint Mask"), QKeySequence(Qt::Key_M), [this] { ModeChanged(); });
    PaintMask1->setCheckable(true);
    item(ShowMask1, "ShowMask1", QStringLiteral("&Show Mask"), {}, [this] { overlay_->update(); });
    ShowMask1->setCheckable(true);
    menu->addSeparator();
    // A fifth less, rounded down: 60 becomes 48. At size 1 the result is 0, which the spin box's
    // range brings back to 1.
    item(SmallerBrush1, "SmallerBrush1", QStringLiteral("S&maller Brush"), QKeySequence(Qt::Key_BracketLeft),
         [this] { brushSize->setValue(std::min(brushSize->value() - 1, brushSize->value() * 4 / 5)); });
    // A quarter more: 60 becomes 75. Below 4 the integer division adds nothing (3 * 5 / 4 is 3),
    // so the + 1 keeps the key working; the range stops growth at 2000.
    item(LargerBrush1, "LargerBrush1", QStringLiteral("&Larger Brush"), QKeySequence(Qt::Key_BracketRight),
         [this] { brushSize->setValue(std::max(brushSize->value() + 1, brushSize->value() * 5 / 4)); });
    menu->addSeparator();
    item(ClearMask1, "ClearMask1", QStringLiteral("&Clear Mask (All Still)"), {}, [this] { ClearMask(); });
    item(FillMoving1, "FillMoving1", QStringLiteral("&Fill Moving"), {}, [this] { FillMoving(); });
    item(InvertMask1, "InvertMask1", QStringLiteral("&Invert Mask"), {}, [this] { InvertMask(); });
    menu->addSeparator();
    item(OpenMask1, "OpenMask1", QStringLiteral("&Open Mask..."), {}, [this] {
        const QString name = window_.runFileDialog(*window_.OPD);
        if (!name.isEmpty()) OpenMask(name);
    });
    item(SaveMask1, "SaveMask1", QStringLiteral("S&ave Mask..."), {}, [this] {
        const QString name = window_.runFileDialog(*saveDialog);
        if (!name.isEmpty()) SaveMask(name);
    });
    item(PasteMask1, "PasteMask1", QStringLiteral("Pas&te as Mask"), {}, [this] { PasteMask(); });

    // Undo and Redo of the mask live in the Edit menu, after Undo Load
    // Settings: every mask change can be taken back, painting or not.
    QMenu* edit = nullptr;
    // The window must have built its Edit menu, named Edit1, before the painter is made: its
    // actions are read just below.
    for (QAction* action : window_.menuBar()->actions()) {
        if (action->menu() != nullptr && action->menu()->objectName() == QLatin1String("Edit1")) edit = action->menu();
    }
    QAction* after = nullptr;  // the Edit menu's first separator
    for (QAction* action : edit->actions()) {
        if (action->isSeparator()) {
            after = action;
            break;
        }
    }
    const auto editItem = [this, edit, after](QAction*& action, const char* name, const QString& caption,
                                              const std::function<void()>& handler) {
        action = new QAction(caption, edit);
        action->setObjectName(QLatin1String(name));
        // Both items go in before the same separator, so Undo ends up above Redo. Without a
        // separator, after is null and they are appended.
        edit->insertAction(after, action);
        connect(action, &QAction::triggered, this, [this, handler] { Guard(handler); });
    };
    editItem(UndoMask1, "UndoMask1", QStringLiteral("U&ndo Mask Change"), [this] { Undo(); });
    editItem(RedoMask1, "RedoMask1", QStringLiteral("&Redo Mask Change"), [this] { Redo(); });
    // This key is the same in both modes, unlike Undo's, which ModeChanged gives and takes away.
    RedoMask1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
}

void MaskPainter::BuildBrushBar() {
    brushBar = new QToolBar(QStringLiteral("Brush"), &window_);
    brushBar->setObjectName(QStringLiteral("BrushBar"));
    brushBar->setMovable(false);
    brushBar->addWidget(
        new QLabel(QStringLiteral(" Mask brush: left button still, right button (or Shift) moving.  Size "), brushBar));
    brushSize = new QSpinBox(brushBar);
    brushSize->setObjectName(QStringLiteral("BrushSize"));
    brushSize->setRange(1, 2000);
    brushSize->setValue(60);
    brushSize->setSuffix(QStringLiteral(" px"));
    brushSize->setToolTip(QStringLiteral("Brush diameter in picture pixels ([ and ] change it)"));
    brushBar->addWidget(brushSize);
    brushBar->addWidget(new QLabel(QStringLiteral("  Softness "), brushBar));
    brushSoftness = new QSpinBox(brushBar);
    brushSoftness->setObjectName(QStringLiteral("BrushSoftness"));
    brushSoftness->setRange(0, 100);
    brushSoftness->setValue(50);
    brushSoftness->setSuffix(QStringLiteral(" %"));
    brushSoftness->setToolTip(QStringLiteral("How much of the brush's edge fades out"));
    brushBar->addWidget(brushSoftness);
    window_.addToolBar(Qt::TopToolBarArea, brushBar);
    // The brush keys act here too, rather than being swallowed by the boxes.
    auto* keys = new MenuShortcutFilter(&window_);
    for (QSpinBox* box : {brushSize, brushSoftness}) {
        box->installEventFilter(keys);
        // The line edit inside a spin box is a widget of its own, so a filter on the box alone
        // would miss the keys sent to it.
        box->findChild<QLineEdit*>()->installEventFilter(keys);
    }
    // Connected after the setValue calls above, because overlay_ is still null while the bar is
    // being built.
    connect(brushSize, &QSpinBox::valueChanged, this, [this] { overlay_->update(); });
}

bool MaskPainter::Painting() const { return PaintMask1 != nullptr && PaintMask1->isChecked(); }

// The box holds a diameter and the brush takes a radius; dividing by 2.0 keeps the half of odd
// sizes, so 61 gives 30.5.
MaskBrush MaskPainter::Brush() const { return MaskBrush{brushSize->value() / 2.0, brushSoftness->value()}; }

void MaskPainter::ModeChanged() {
    const bool painting = Painting();
    // The brush bar takes its height from the Viewer's area, never from the
    // screen: growing the window pushed a window sized to a small screen off
    // its bottom, and made a fitted picture's scale drift with every toggle.
    // Now the area shrinks by the bar and comes back to the same size.
    brushBar->setVisible(painting);
    // Without tracking, moves arrive only while a button is held, and the brush outline would not
    // follow a free mouse.
    window_.iView->setMouseTracking(painting);
    if (painting) {
        window_.iView->setCursor(Qt::CrossCursor);
    } else {
        window_.iView->unsetCursor();
        // Otherwise the outline would reappear at its old place when painting is switched on
        // again.
        hover.reset();
    }
    // While painting, Ctrl+Z undoes the last mask change; otherwise it is
    // Undo Load Settings'.
    UndoMask1->setShortcut(painting ? QKeySequence(Qt::CTRL | Qt::Key_Z) : QKeySequence());
    UpdateActions();
    overlay_->Refresh();
    // Refresh returns early when the mask is unchanged, so the change of mode needs its own
    // repaint.
    overlay_->update();
}

// Undo and Redo work whenever there is a mask change to take back; the brush
// keys act only while painting, so that the bracket keys stay free elsewhere.
void MaskPainter::UpdateActions() {
    const bool painting = Painting();
    UndoMask1->setEnabled(CanUndo());
    RedoMask1->setEnabled(CanRedo());
    SmallerBrush1->setEnabled(painting);
    LargerBrush1->setEnabled(painting);
}

bool MaskPainter::CanUndo() const { return window_.session().CanUndoMask(); }

bool MaskPainter::CanRedo() const { return window_.session().CanRedoMask(); }

void MaskPainter::MaskChanged() {
    UpdateActions();
    const GreyPicture& mask = window_.session().Mask();
    if (mask.Version() != seenVersion_) {
        // Recorded even when nothing flashes, so that strokes already seen while painting do not
        // set off a flash after the mode is left.
        seenVersion_ = mask.Version();
        // An empty mask has no tint to show, and in the other two cases the tint is on screen
        // already.
        if (!mask.Empty() && !Painting() && !ShowMask1->isChecked()) {
            flashing_ = true;
            // Starting a running timer restarts it: a second change after 1000 ms keeps the tint
            // until 2500 ms after the first.
            flashTimer_->start(kFlashMs);
        }
    }
    overlay_->Refresh();
    overlay_->update();
}

void MaskPainter::SetMask(GreyPicture mask) { window_.session().SetMask(std::move(mask)); }

void MaskPainter::Undo() { window_.session().UndoMask(); }

void MaskPainter::Redo() { window_.session().RedoMask(); }

void MaskPainter::ClearMask() { window_.session().ClearMask(); }

void MaskPainter::FillMoving() { window_.session().FillMoving(); }

void MaskPainter::InvertMask() { window_.session().InvertMask(); }

// The file is read before SetMask is called, so a failed load throws with the mask untouched.
void MaskPainter::OpenMask(const QString& fileName) { SetMask(LoadMaskFile(fileName.toStdString())); }

void MaskPainter::SaveMask(const QString& fileName) {
    const GreyPicture& mask = window_.session().Mask();
    // No mask is a mask that moves everywhere.
    const FastDIB& frame = window_.session().WorkingFrame();
    // With a 640 by 480 frame, no mask is saved as 640 by 480 pixels of 255. Without a frame the
    // size becomes 1 by 1 rather than 0.
    SaveMaskFile(fileName.toStdString(),
                 mask.Empty() ? GreyPicture(std::max(frame.Width(), 1), std::max(frame.Height(), 1), 255) : mask);
}

void MaskPainter::PasteMask() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasImage()) return;
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    if (picture.isNull()) return;
    if (picture.hasAlphaChannel()) {
        // One known 32-bit layout, whatever the clipboard held, so that the rows can be read as
        // QRgb.
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        GreyPicture mask(argb.width(), argb.height());
        for (int y = 0; y < argb.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            // Alpha serves directly as the level: transparent parts (0) hold still and opaque
            // parts (255) move in full.
            for (int x = 0; x < argb.width(); ++x) mask.Set(y, x, static_cast<std::uint8_t>(qAlpha(in[x])));
        }
        SetMask(std::move(mask));
    } else {
        SetMask(MaskFromBrightness(ToPixels24(picture)));
    }
}

QPointF MaskPainter::PicturePoint(const QPointF& viewerPoint) const {
    const QSize picture = window_.iView->Picture().size();
    const QSize shown = window_.iView->size();
    // A Viewer without an area would mean dividing by zero below. Otherwise a point scales by
    // picture over Viewer: with 800 by 600 shown at 400 by 300, (100, 50) becomes (200, 100).
    // Points outside the Viewer are not clamped.
    if (shown.isEmpty()) return viewerPoint;
    return {viewerPoint.x() * picture.width() / shown.width(), viewerPoint.y() * picture.height() / shown.height()};
}

// The session paints the stroke (BeginMaskStroke): the painter turns the
// Viewer's points into picture pixels.
void MaskPainter::BeginStroke(const QPointF& at, bool moving) {
    const QPointF point = PicturePoint(at);
    // The brush is read once, here; ContinueStroke hands over points alone.
    window_.session().BeginMaskStroke(point.x(), point.y(), moving, Brush());
}

void MaskPainter::ContinueStroke(const QPointF& at) {
    // With mouse tracking on, moves also come with no button held, and those must not paint.
    if (!window_.session().Stroking()) return;
    const QPointF to = PicturePoint(at);
    window_.session().ContinueMaskStroke(to.x(), to.y());
}

// Called on the release of any button, also a middle one that began no stroke, so the session has
// to accept an end without a beginning.
void MaskPainter::EndStroke() { window_.session().EndMaskStroke(); }

bool MaskPainter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_.iView) return false;
    // Done before the test for painting, because the overlay must cover the Viewer in both modes.
    if (event->type() == QEvent::Resize) overlay_->setGeometry(window_.iView->rect());
    if (!Painting()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt reports the second press of a quick pair as a double click instead of a press;
        // without this case that dab would be lost.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool moving = mouse->button() == Qt::RightButton ||
                                (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ShiftModifier));
            // Other buttons paint nothing, yet their presses are still kept from the Viewer.
            if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
                BeginStroke(mouse->position(), moving);
            return true;  // a click that paints does not stop the preview
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Kept in Viewer coordinates, which are also the overlay's since it fills the Viewer;
            // only the stroke is converted to picture pixels.
            hover = mouse->position();
            ContinueStroke(mouse->position());
            overlay_->update();
            return true;
        }
        case QEvent::MouseButtonRelease:
            EndStroke();
            return true;
        case QEvent::Leave:
            hover.reset();
            overlay_->update();
            // The Viewer still gets the event, as it does those in the default case.
            return false;
        default:
            return false;
    }
}

// Menu commands come through here; code that calls OpenMask or SaveMask directly gets the
// exception itself. Types not derived from std::exception are not caught.
void MaskPainter::Guard(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ShowErrorBox(&window_, QString::fromUtf8(e.what()));
    }
}

}  // namespace ondulix
