// Painting the motion mask on the Viewer, and the Mask menu.
//
// In "Paint Mask" mode (M) the left button paints "still" and the right
// button, or the left with Shift, paints "moving", with a round brush whose
// size and softness the brush bar shows ([ and ] change the size). The brush
// works in picture pixels whatever the Viewer's zoom. The mask, its strokes
// and its undo history are the preview session's; the painter only turns
// mouse events and menu items into the session's verbs. The mask shows over the
// Viewer as a translucent red where the picture stays still, while painting
// and whenever "Show Mask" is ticked. Painting works while the preview runs:
// the next frame uses the mask as it then is. Every change of the mask
// (strokes, Clear, Invert, Fill Moving, a mask opened or pasted, settings
// loaded) can be undone, from the Edit menu, painting or not.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/engine/mask_brush.h"
#include "image/grey_picture.h"

class QAction;
class QFileDialog;
class QMenu;
class QSpinBox;
class QTimer;
class QToolBar;
class QWidget;

namespace ondulix {

class TfMain;
class MaskOverlay;

class MaskPainter : public QObject {
    Q_OBJECT
public:
    // Adds the Mask menu (before Help), the brush bar and the overlay to the window.
    explicit MaskPainter(TfMain& window);
    // Stops watching the Viewer and takes the overlay away.
    ~MaskPainter() override;

    QMenu* menu = nullptr;
    QAction* PaintMask1 = nullptr;
    QAction* ShowMask1 = nullptr;
    QAction* UndoMask1 = nullptr;
    QAction* RedoMask1 = nullptr;
    QAction* ClearMask1 = nullptr;
    QAction* InvertMask1 = nullptr;
    QAction* FillMoving1 = nullptr;
    QAction* OpenMask1 = nullptr;
    QAction* SaveMask1 = nullptr;
    QAction* PasteMask1 = nullptr;
    QAction* SmallerBrush1 = nullptr;
    QAction* LargerBrush1 = nullptr;
    QToolBar* brushBar = nullptr;
    QSpinBox* brushSize = nullptr;      // diameter in picture pixels
    QSpinBox* brushSoftness = nullptr;  // per cent of the radius feathered
    QFileDialog* saveDialog = nullptr;

    bool Painting() const;
    // The session's mask changed, whoever changed it: the overlay and the
    // Undo and Redo items follow. A mask that arrives while the tint is not
    // shown (opened, pasted, dropped, loaded with settings or a project,
    // undone) shows for a moment, so that the user sees that part of the
    // picture will now hold still.
    void MaskChanged();
    // Whether the tint shows for that moment now.
    bool Flashing() const { return flashing_; }
    static constexpr int kFlashMs = 1500;
    MaskBrush Brush() const;

    // The mask becomes this one (empty: none), the one before it kept for Undo.
    // The session does it (PreviewSession::SetMask); these are the menu's verbs.
    void SetMask(GreyPicture mask);
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // Clear Mask: everything still. Fill Moving: everything moves (no mask).
    // Invert Mask: still and moving change places.
    void ClearMask();
    void FillMoving();
    void InvertMask();
    // The mask files, without dialogs; they throw the files' errors, the
    // mask unchanged then.
    void OpenMask(const QString& fileName);
    void SaveMask(const QString& fileName);
    // The clipboard's picture as the mask: its alpha when it has one, else
    // its brightness. Nothing happens when the clipboard holds no picture.
    void PasteMask();

    // The picture pixel under a point of the Viewer, as a brush centre.
    QPointF PicturePoint(const QPointF& viewerPoint) const;
    // Where the mouse last was over the Viewer, for the brush outline.
    std::optional<QPointF> hover;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildBrushBar();
    void ModeChanged();
    void UpdateActions();
    void BeginStroke(const QPointF& at, bool moving);
    void ContinueStroke(const QPointF& at);
    void EndStroke();
    // Runs a command; an error it raises is shown in the error box.
    void Guard(const std::function<void()>& command);

    TfMain& window_;
    MaskOverlay* overlay_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    bool flashing_ = false;
    std::uint64_t seenVersion_ = 0;
};

}  // namespace ondulix
