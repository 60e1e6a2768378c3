// The main window: effect choice and order, the parameter pages, the playback
// buttons, the Buffer and Viewer frames and the menus. It forwards clicks to
// its preview session and shows what the session reports back: the controls'
// values, the pictures and the mask live in the session, the widgets show
// them. A running preview's frames are made by a PreviewWorker on its own
// thread; the window's ticks ask for them and it paints each as it comes.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/engine/engine.h"
#include "app/engine/preview_session.h"
#include "app/window/control_layout.h"
#include "app/engine/preview_worker.h"
#include "app/window/export_dialog.h"

class QAction;
class QCheckBox;
class QMimeData;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QWidget;

namespace ondulix {

// The folder a file dialog starts in the first time it is used: the folder
// any dialog was last used in, else the folder of the Viewer's picture file,
// else the home folder (never the program's own folder, which for an
// installed copy is a system folder). A folder that is no longer there is
// passed over.
QString DialogStartFolder(const QString& lastUsed, const QString& pictureFolder);

// A name typed and confirmed with Enter can leave a file dialog's name
// completion list open over the main window after the dialog has gone:
// closes it.
void CloseCompletionLists(QFileDialog& dialog);

class FlatSpinEdit;
class ImageControl;
class MaskPainter;
class NumberEdit;
class TfTiles;
class WindowTimer;
namespace ui {
class TfAbout;
}

class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(QWidget* parent = nullptr);
    ~TfMain() override;

    // --- Controls, by their names.
    QGroupBox* GroupBox1 = nullptr;
    std::array<FlatSpinEdit*, kEffectCount> se{};  // se[0] is se1
    std::array<QCheckBox*, kBoxCount> cb{};        // by BoxId
    std::array<NumberEdit*, kFieldCount> fx{};     // by FieldId
    std::array<QLabel*, kParamCount> valueLabels{};
    QFrame* pFX = nullptr;
    QTabWidget* PageControl1 = nullptr;
    std::array<QWidget*, kPageCount> pages{};
    QPushButton* bAnimate = nullptr;
    QPushButton* bStopAnimate = nullptr;
    QPushButton* bTileDraw = nullptr;
    QPushButton* bReset = nullptr;
    QPushButton* bSwap = nullptr;
    QFrame* pBfr = nullptr;
    QFrame* pImg = nullptr;
    ImageControl* iBfr = nullptr;
    ImageControl* iView = nullptr;
    QAction* Open1 = nullptr;
    QAction* OpeninBuffer1 = nullptr;
    QAction* SaveViewerImage1 = nullptr;
    QAction* ExportAnimation1 = nullptr;
    QAction* LoadSettings1 = nullptr;
    QAction* SaveSettings1 = nullptr;
    QAction* OpenProject1 = nullptr;
    QAction* SaveProject1 = nullptr;
    QAction* SaveProjectAs1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* UndoLoadSettings1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* PastetoBuffer1 = nullptr;
    QAction* Preview1 = nullptr;
    QAction* Stop1 = nullptr;
    QAction* FitViewertoWindow1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* About1 = nullptr;
    QFileDialog* OPD = nullptr;
    QFileDialog* SPD = nullptr;
    QFileDialog* OFD = nullptr;
    QFileDialog* SFD = nullptr;
    QFileDialog* OPJ = nullptr;  // Open Project
    QFileDialog* SPJ = nullptr;  // Save Project (As)
    // The status bar's word on the motion mask (MaskShareText); hidden with no mask.
    QLabel* maskShare = nullptr;
    WindowTimer* Timer1 = nullptr;
    // The Mask menu, the brush and the mask drawn over the Viewer.
    MaskPainter* maskPainter = nullptr;

    QCheckBox* Box(BoxId id) const { return cb[static_cast<std::size_t>(id)]; }
    NumberEdit* Field(FieldId id) const { return fx[static_cast<std::size_t>(id)]; }
    QLabel* ValueLabel(ParamId id) const { return valueLabels[static_cast<std::size_t>(id)]; }

    PreviewSession& session() { return session_; }
    TfTiles* fTiles() const { return tiles_.get(); }
    ui::TfAbout* fAbout() const { return fAbout_; }
    bool showTiles = false;

    // Runs a file dialog and gives the chosen file name, or an empty string
    // when it was cancelled. Tests replace it; ExecFileDialog is the default.
    std::function<QString(QFileDialog& dialog)> runFileDialog;
    static QString ExecFileDialog(QFileDialog& dialog);
    // Opens the About box. Tests may replace it.
    std::function<void()> showAbout;
    // What File > Export Animation asks of a person and of the desktop. Tests
    // answer and watch through it; left empty, the dialogs are the real ones.
    ExportHooks exportHooks;

    // --- Handlers.
    void bAnimateClick();
    void bStopAnimateClick();
    void bTileDrawClick();
    void bResetClick();
    void bSwapClick();
    void iViewClick();
    void Timer1Timer();
    // Waits for the frame the last tick asked for and paints it, as the event
    // loop would once it is made (for tests and measurements that tick by hand).
    void WaitForFrame();
    void ToggleControls();
    void ShowFrame();
    void Open1Click();
    void OpeninBuffer1Click();
    void SaveViewerImage1Click();
    void ExportAnimation1Click();
    void LoadSettings1Click();
    void SaveSettings1Click();
    void OpenProject1Click();
    void SaveProject1Click();
    void SaveProjectAs1Click();
    void UndoLoadSettings1Click();
    void Copy1Click();
    void Paste1Click();
    void PastetoBuffer1Click();
    void Contents1Click();
    void About1Click();
    void Exit1Click();
    // A check box's click handler, whichever box.
    void BoxClick(BoxId id);
    void FitViewertoWindow1Click();

    // A file dropped at a point of the screen: an .onx file anywhere loads
    // the settings (refused while a preview runs), an .ondulix file the
    // project, any other file dropped on
    // the Viewer or the Buffer frame is opened there, as the menu commands do
    // (on the Viewer while Paint Mask is on: as the mask, as Open Mask does).
    enum class DropTarget { None, Settings, Project, Viewer, Buffer };
    DropTarget DropTargetFor(const QString& fileName, const QPoint& globalPos) const;
    void DropFile(const QString& fileName, const QPoint& globalPos, Qt::KeyboardModifiers modifiers = {});
    // Brings the field's page forward and gives the field the focus, its text selected.
    void FocusField(FieldId field);

    // The settings file, without dialogs.
    void WriteSettings(const QString& fileName);
    void ReadSettings(const QString& fileName);
    // A picture file into the Viewer or the Buffer, without dialogs.
    void LoadViewerPicture(const QString& fileName);
    void LoadBufferPicture(const QString& fileName);
    void SaveViewerPicture(const QString& fileName);
    // The project file, without dialogs. WriteProject returns whether it was
    // written (a failure has shown its error box); ReadProject changes
    // nothing unless the whole file could be read.
    bool WriteProject(const QString& fileName);
    void ReadProject(const QString& fileName);
    // The project file last saved or opened, if any: where Save Project saves.
    const QString& ProjectFile() const { return projectFile_; }
    // Before work would be lost (quitting, logging out): when anything is
    // unsaved, asks Save / Discard / Cancel. Returns whether to go on: saved,
    // or discarded, or nothing to save.
    bool MayDiscardChanges();
    // A file named on the command line: a project (.ondulix) or a settings
    // file (.onx) is loaded, any other file opened into the Viewer, with the
    // menu commands' error boxes.
    void OpenFile(const QString& fileName);
    // A picture from the clipboard or elsewhere, through ToPixels24.
    void ViewerPictureArrived(const QImage& graphic);
    void BufferPictureArrived(const QImage& graphic);
    // A new motion mask (empty: none), which Undo in the Mask menu can take
    // back; the next frame uses it.
    void MaskArrived(GreyPicture mask);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildControls(QWidget* client);
    void BuildMenus();
    void BuildDialogs();
    void SetTabOrders();
    void ApplyBufferVisibility(bool show);
    void FitClientArea();
    void MakeRoomForScrollBars();
    void ShowViewerPicture();
    // Sizes the Viewer: to its picture, or with "Fit Viewer to Window" to the
    // room right and below its corner, the picture scaled keeping its aspect.
    void LayoutViewer();
    QString AskFileName(QFileDialog& dialog);
    // The drag events of the window and of its text fields: files only.
    bool HandleDrag(QEvent* event, const QPoint& globalPos);
    // Runs a command; any error it raises ends it and is shown in the error box.
    void Guard(const std::function<void()>& command);
    // The widgets' edits go to the session, and the session's changes to the
    // widgets; syncing_ is set while a widget is being shown a session value,
    // so that the change is not sent back.
    void ConnectSession();
    void ShowField(FieldId field);
    void ShowBox(BoxId box);
    void ShowSpin(int effect);
    void ShowLabel(ParamId param);
    void PictureChanged(PictureId picture);
    void RunningChanged(bool running);
    void FrameReady();

    void ShowMaskShare();

    PreviewSession session_;
    QString projectFile_;
    // Makes the running preview's frames; spare_ is the working frame the
    // last one replaced, handed back for the next to be drawn into.
    std::unique_ptr<PreviewWorker> worker_;
    FastDIB spare_;
    bool syncing_ = false;
    // Where the file dialogs start (DialogStartFolder): the folder any of
    // them was last used in, the folder of the Viewer's last picture file,
    // and the dialogs already used, which start where they were left.
    QString lastDialogFolder_, pictureFolder_;
    std::vector<const QFileDialog*> usedDialogs_;
    QScrollArea* scroll_ = nullptr;
    QWidget* client_ = nullptr;
    QLabel* viewerCaption_ = nullptr;
    std::unique_ptr<TfTiles> tiles_;
    ui::TfAbout* fAbout_ = nullptr;
};

}  // namespace ondulix
