#include "app/window/export_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>

#include "app/engine/animation_frames.h"
#include "app/engine/export_job.h"
#include "app/engine/mask_share.h"
#include "app/files/file_error.h"
#include "app/files/file_kinds.h"
#include "app/files/frame_names.h"
#include "app/window/error_box.h"
#include "app/window/main_window.h"
#include "app/window/termination.h"
#include "app/window/window_timer.h"

namespace ondulix {
namespace {

const QString kTitle = QStringLiteral("Export Animation");

QString RateText(const FrameRate& rate) {
    if (rate.den == 1) return QString::number(rate.num);
    if (1000 % rate.den == 0 || rate.den == 10 || rate.den == 100) return QString::number(rate.Value(), 'g', 10);
    return QStringLiteral("%1/%2").arg(rate.num).arg(rate.den);
}

// What a file name asks of the export, its extension classified once: an
// animation file of a format, numbered picture frames of a kind, or nothing
// the export writes.
struct Target {
    FileKind kind = FileKind::None;
    std::optional<AnimationFormat> animation;
    bool Numbered() const { return IsPictureKind(kind); }
    bool Known() const { return animation || Numbered(); }
};

Target TargetOf(const std::string& path) {
    Target t;
    t.kind = FileKindOf(path);
    if (t.kind == FileKind::Animation) t.animation = AnimationFormatOf(path);
    return t;
}

// Roughly what writing one pixel of a frame costs, in nanoseconds, by
// speed (Fast, Balanced, Small): the encoding alone, measured on a grainy
// photo at 1920 x 1080 on two cores (BM_ExportLadder), rounded up. An
// estimate only: it tells an export of minutes from one of seconds.
double WriteNsPerPixel(const Target& target, EncodingSpeed speed, bool lossless) {
    std::array<double, 3> ns{20, 20, 20};  // numbered PNG, JPEG or BMP frames
    if (target.animation) {
        switch (*target.animation) {
            case AnimationFormat::Gif:
                ns = {65, 65, 65};
                break;
            case AnimationFormat::Apng:
                ns = {20, 50, 80};
                break;
            case AnimationFormat::Mp4:
                ns = {30, 40, 120};
                break;
            case AnimationFormat::WebM:
                ns = {50, 70, 350};
                break;
            case AnimationFormat::WebP:
                ns = lossless ? std::array<double, 3>{40, 290, 290} : std::array<double, 3>{45, 65, 90};
                break;
        }
    }
    switch (speed) {
        case EncodingSpeed::Fast:
            return ns[0];
        case EncodingSpeed::Balanced:
            return ns[1];
        case EncodingSpeed::Small:
            return ns[2];
    }
    return ns[1];
}

QString TimeText(double seconds);

// A custom size this long or longer to export is said before it starts.
constexpr double kLongExportSeconds = 90;

bool AllFormats(const AnimationFormatInfo&) { return true; }
bool Loops(const AnimationFormatInfo& f) { return f.loops; }
bool HasEncodingSpeed(const AnimationFormatInfo& f) { return f.encodingSpeed; }

QString Words(const std::string& text) { return QString::fromStdString(text); }

QString Filters() {
    QStringList filters;
    for (const AnimationFormatInfo& f : AnimationFormats())
        filters << QStringLiteral("%1 (*.%2)").arg(QLatin1String(f.description), QLatin1String(f.extension));
    filters << QStringLiteral("Numbered PNG frames (*.png)") << QStringLiteral("Numbered JPEG frames (*.jpg *.jpeg)")
            << QStringLiteral("Numbered BMP frames (*.bmp)");
    return filters.join(QStringLiteral(";;"));
}

// The first file an export would write: the animation file, or the first of
// the numbered frames.
QString FirstFileWritten(const std::string& path, const Target& target) {
    return QString::fromStdString(target.animation ? path : NumberedFrameName(path, 1));
}

// Asks, as the save dialogs do, before an export replaces a file; true when
// there is none or the answer is Yes. Numbered frames ask about their first.
bool MayReplace(QWidget* parent, const std::string& path, const Target& kind, const ExportHooks& hooks) {
    const QFileInfo target(FirstFileWritten(path, kind));
    if (!target.exists()) return true;
    const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName());
    if (hooks.replace) return hooks.replace(question);
    return QMessageBox::warning(parent, kTitle, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// Sets the save dialog of Browse... to start where the File field points:
// its folder, its name and the filter of its extension.
void StartFrom(QFileDialog& save, const QString& typed) {
    if (typed.isEmpty()) return;
    const QFileInfo info(typed);
    save.setDirectory(info.absolutePath());
    save.selectFile(info.fileName());
    const QString extension = info.suffix().toLower();
    if (extension.isEmpty()) return;
    for (const QString& filter : save.nameFilters()) {
        if (filter.contains(QStringLiteral("*.%1)").arg(extension)) ||
            filter.contains(QStringLiteral("*.%1 ").arg(extension))) {
            save.selectNameFilter(filter);
            break;
        }
    }
}

// The largest side a custom size may take along one side when the other
// follows the picture's aspect and must stay within kMaxOutputSide too.
int LargestSide(bool widthGiven, int pictureWidth, int pictureHeight) {
    const auto other = [&](int side) {
        const PixelSize s = ResolveOutputSize(widthGiven ? OutputSize::Sides(side, 0) : OutputSize::Sides(0, side),
                                              pictureWidth, pictureHeight);
        return widthGiven ? s.height : s.width;
    };
    const std::int64_t along = widthGiven ? pictureWidth : pictureHeight;
    const std::int64_t across = widthGiven ? pictureHeight : pictureWidth;
    int side = static_cast<int>(std::min<std::int64_t>(kMaxOutputSide, kMaxOutputSide * along / across + 1));
    while (side > 1 && other(side) > kMaxOutputSide) --side;
    return side;
}

// The dialog a person sees, row by row. Each row's widgets are made by one
// method; ShowKind follows the file's extension, Check and Fill read the
// choice when OK is pressed.
class ExportForm {
public:
    ExportForm(TfMain& window, QDialog& dialog, const ExportDefaults& defaults)
        : window_(window), dialog_(dialog), defaults_(defaults), form_(new QFormLayout(&dialog)) {
        dialog.setWindowTitle(kTitle);
        AddFileRows();
        AddLengthRows();
        AddEncodingRows();
        AddSizeRows();
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->setObjectName(QStringLiteral("buttons"));
        form_->addRow(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [this] { Accept(); });
        ShowKind();
    }

    // Shows the dialog, starting from choice when preset (the last export's
    // choices, or the ones an export just failed with); fills it in on OK.
    bool Run(ExportChoice& choice, bool preset) {
        if (preset) Preset(choice);
        choice_ = &choice;
        return dialog_.exec() == QDialog::Accepted;
    }

private:
    void AddFileRows();
    void AddLengthRows();
    void AddEncodingRows();
    void AddSizeRows();
    void UpdateLoop();
    void UpdateSize();
    void ShowSize(PixelSize shown);
    void ShowKind();
    void ShowSpeeds();
    void Browse();
    std::optional<OutputSize> ChosenSize() const;
    QString Problem(const Target& target, const std::optional<FrameRate>& rate,
                    const std::optional<OutputSize>& size) const;
    void Accept();
    void Preset(const ExportChoice& choice);

    // Item data of the size box: percent of the picture's size.
    static constexpr int kOwnSize = 100, kCustom = 0;

    TfMain& window_;
    QDialog& dialog_;
    const ExportDefaults& defaults_;
    QFormLayout* form_;
    ExportChoice* choice_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLabel* kind_ = nullptr;
    QRadioButton* loop_ = nullptr;
    QRadioButton* count_ = nullptr;
    QSpinBox* frames_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QSpinBox* loops_ = nullptr;
    QSpinBox* quality_ = nullptr;
    QComboBox* encoding_ = nullptr;
    QLabel* encodingNote_ = nullptr;
    // The speed last chosen by hand: a format that has it gets it back.
    EncodingSpeed wantedSpeed_ = EncodingSpeed::Balanced;
    bool showingSpeeds_ = false;  // the box is being set to what the format writes
    QComboBox* size_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    int pictureWidth_ = 1, pictureHeight_ = 1;
    bool following_ = false;  // one size box is being set from the other
};

void ExportForm::AddFileRows() {
    file_ = new QLineEdit(&dialog_);
    file_->setObjectName(QStringLiteral("file"));
    auto* browse = new QPushButton(QStringLiteral("Browse..."), &dialog_);
    browse->setObjectName(QStringLiteral("browse"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);
    form_->addRow(QStringLiteral("File:"), fileRow);
    kind_ = new QLabel(&dialog_);
    form_->addRow(QString(), kind_);
    QObject::connect(file_, &QLineEdit::textChanged, &dialog_, [this] { ShowKind(); });
    QObject::connect(browse, &QPushButton::clicked, &dialog_, [this] { Browse(); });
}

void ExportForm::AddLengthRows() {
    loop_ = new QRadioButton(&dialog_);
    count_ = new QRadioButton(QStringLiteral("Frames:"), &dialog_);
    frames_ = new QSpinBox(&dialog_);
    frames_->setObjectName(QStringLiteral("frames"));
    frames_->setRange(1, 100000000);
    frames_->setValue(100);
    rate_ = new QLineEdit(&dialog_);
    rate_->setObjectName(QStringLiteral("rate"));
    const auto defaultRate = FrameRateOfInterval(defaults_.interval);
    rate_->setText(defaultRate ? RateText(*defaultRate) : QStringLiteral("25"));
    UpdateLoop();
    loop_->setEnabled(defaults_.period.has_value());
    (defaults_.period ? loop_ : count_)->setChecked(true);
    form_->addRow(QStringLiteral("Length:"), loop_);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(count_);
    countRow->addWidget(frames_);
    countRow->addStretch();
    form_->addRow(QString(), countRow);
    form_->addRow(QStringLiteral("Frames per second:"), rate_);
    QObject::connect(rate_, &QLineEdit::textChanged, &dialog_, [this] { UpdateLoop(); });
}

// The seamless loop's length in frames and, at the rate typed, in seconds.
void ExportForm::UpdateLoop() {
    if (!defaults_.period) {
        loop_->setText(
            QStringLiteral("One seamless loop: not available, the animation does not repeat within %1 frames")
                .arg(defaults_.periodLimit));
        return;
    }
    const auto r = ParseFrameRate(rate_->text().trimmed().toStdString());
    const QString seconds =
        r ? QString::number(static_cast<double>(*defaults_.period) / r->Value(), 'f', 2) + QStringLiteral(" s")
          : QStringLiteral("? s");
    loop_->setText(QStringLiteral("One seamless loop: %1 frames, %2").arg(*defaults_.period).arg(seconds));
}

void ExportForm::AddEncodingRows() {
    loops_ = new QSpinBox(&dialog_);
    loops_->setRange(0, 65535);
    loops_->setSpecialValueText(QStringLiteral("0 (for ever)"));
    form_->addRow(QStringLiteral("Plays (%1):").arg(Words(FormatList(Loops, false, ", "))), loops_);
    quality_ = new QSpinBox(&dialog_);
    quality_->setObjectName(QStringLiteral("quality"));
    quality_->setRange(1, 100);
    quality_->setValue(100);
    form_->addRow(QStringLiteral("Quality:"), quality_);
    encoding_ = new QComboBox(&dialog_);
    encoding_->setObjectName(QStringLiteral("encoding"));
    encoding_->addItem(QStringLiteral("Fast"), static_cast<int>(EncodingSpeed::Fast));
    encoding_->addItem(QStringLiteral("Balanced"), static_cast<int>(EncodingSpeed::Balanced));
    encoding_->addItem(QStringLiteral("Small"), static_cast<int>(EncodingSpeed::Small));
    encoding_->setCurrentIndex(encoding_->findData(static_cast<int>(EncodingSpeed::Balanced)));
    encoding_->setToolTip(QStringLiteral("How much time the %1 encoder takes for a smaller file")
                              .arg(Words(FormatList(HasEncodingSpeed, false))));
    encodingNote_ = new QLabel(&dialog_);
    encodingNote_->setObjectName(QStringLiteral("encodingNote"));
    encodingNote_->setWordWrap(true);
    auto* encodingRow = new QHBoxLayout;
    encodingRow->addWidget(encoding_);
    encodingRow->addWidget(encodingNote_, 1);
    form_->addRow(QStringLiteral("Encoding:"), encodingRow);
    QObject::connect(encoding_, &QComboBox::currentIndexChanged, &dialog_, [this] {
        if (!showingSpeeds_) wantedSpeed_ = static_cast<EncodingSpeed>(encoding_->currentData().toInt());
    });
    QObject::connect(quality_, &QSpinBox::valueChanged, &dialog_, [this] { ShowSpeeds(); });
}

// The size of the frames: the picture's own (exactly the frames the preview
// shows), a share of it, or a width or height of the user's with the
// picture's aspect kept. The two boxes always show the pixels written.
void ExportForm::AddSizeRows() {
    pictureWidth_ = std::max(defaults_.width, 1);
    pictureHeight_ = std::max(defaults_.height, 1);
    size_ = new QComboBox(&dialog_);
    size_->setObjectName(QStringLiteral("size"));
    size_->addItem(QStringLiteral("Picture's size"), kOwnSize);
    for (const int percent : {75, 50, 25}) size_->addItem(QStringLiteral("%1 %").arg(percent), percent);
    size_->addItem(QStringLiteral("Custom"), kCustom);
    width_ = new QSpinBox(&dialog_);
    width_->setObjectName(QStringLiteral("width"));
    width_->setRange(1, LargestSide(true, pictureWidth_, pictureHeight_));
    height_ = new QSpinBox(&dialog_);
    height_->setObjectName(QStringLiteral("height"));
    height_->setRange(1, LargestSide(false, pictureWidth_, pictureHeight_));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(size_);
    sizeRow->addWidget(width_);
    sizeRow->addWidget(new QLabel(QStringLiteral("x"), &dialog_));
    sizeRow->addWidget(height_);
    sizeRow->addWidget(new QLabel(QStringLiteral("pixels"), &dialog_));
    sizeRow->addStretch();
    form_->addRow(QStringLiteral("Size:"), sizeRow);
    QObject::connect(size_, &QComboBox::currentIndexChanged, &dialog_, [this] { UpdateSize(); });
    QObject::connect(width_, &QSpinBox::valueChanged, &dialog_, [this](int w) {
        if (!following_) ShowSize(ResolveOutputSize(OutputSize::Sides(w, 0), pictureWidth_, pictureHeight_));
    });
    QObject::connect(height_, &QSpinBox::valueChanged, &dialog_, [this](int h) {
        if (!following_) ShowSize(ResolveOutputSize(OutputSize::Sides(0, h), pictureWidth_, pictureHeight_));
    });
    UpdateSize();
}

void ExportForm::ShowSize(PixelSize shown) {
    following_ = true;
    width_->setValue(shown.width);
    height_->setValue(shown.height);
    following_ = false;
    ShowSpeeds();  // lossless WebP's depend on the size
}

void ExportForm::UpdateSize() {
    const int percent = size_->currentData().toInt();
    width_->setEnabled(percent == kCustom);
    height_->setEnabled(percent == kCustom);
    if (percent != kCustom) ShowSize(ResolveOutputSize(OutputSize::Scale(percent, 100), pictureWidth_, pictureHeight_));
}

// The options that apply to the file named, and what it will be.
void ExportForm::ShowKind() {
    const std::string path = file_->text().toStdString();
    const Target target = TargetOf(path);
    if (target.animation) {
        const AnimationFormatInfo& info = FormatInfo(*target.animation);
        kind_->setText(QLatin1String(info.description) + (info.lossless ? QStringLiteral(", lossless") : QString()));
        quality_->setValue(info.defaultQuality);
        quality_->setEnabled(!info.lossless);
        loops_->setEnabled(info.loops);
        rate_->setEnabled(true);
    } else if (target.Numbered()) {
        kind_->setText(
            QStringLiteral("Numbered frames: %1, ...").arg(QString::fromStdString(NumberedFrameName(path, 1))));
        quality_->setValue(100);
        quality_->setEnabled(target.kind == FileKind::Jpeg);
        loops_->setEnabled(false);
        // Pictures on disk have no frame rate.
        rate_->setEnabled(false);
    } else {
        kind_->setText(QStringLiteral("The extension chooses the format: %1, or .png, .jpg, .bmp for numbered frames")
                           .arg(Words(FormatList(AllFormats, true, ", "))));
        rate_->setEnabled(true);
    }
    ShowSpeeds();
}

// The speeds the file named can be written at, its size and quality as they
// stand: the others are not offered, and the note says why. The speed chosen
// by hand comes back when a format that has it is named again.
void ExportForm::ShowSpeeds() {
    if (encoding_ == nullptr || width_ == nullptr) return;  // the rows are still being made
    const Target target = TargetOf(file_->text().toStdString());
    EncodingSpeedChoice speeds;
    if (target.animation) {
        speeds = EncodingSpeeds(*target.animation, quality_->value(),
                                std::int64_t{width_->value()} * height_->value());
    } else if (target.Numbered()) {
        speeds = {false, false, false, {}};  // pictures are written one way
    }
    const bool any = speeds.fast || speeds.balanced || speeds.small;
    auto* model = qobject_cast<QStandardItemModel*>(encoding_->model());
    for (int i = 0; i < encoding_->count(); ++i)
        model->item(i)->setEnabled(!any || speeds.Has(static_cast<EncodingSpeed>(encoding_->itemData(i).toInt())));
    encoding_->setEnabled(any);
    const EncodingSpeed shown = any ? SpeedWritten(speeds, wantedSpeed_) : wantedSpeed_;
    showingSpeeds_ = true;
    encoding_->setCurrentIndex(encoding_->findData(static_cast<int>(shown)));
    showingSpeeds_ = false;
    QString note = QString::fromStdString(speeds.why);
    if (!note.isEmpty() && any) {
        note = (speeds.balanced ? QStringLiteral("Small writes what Balanced does: ")
                                : QStringLiteral("Every speed writes what Fast does: ")) +
               note;
    } else if (!note.isEmpty()) {
        note[0] = note[0].toUpper();
    }
    encodingNote_->setText(note);
}

void ExportForm::Browse() {
    QFileDialog save(&dialog_, kTitle);
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setNameFilter(Filters());
    save.setDefaultSuffix(QStringLiteral("gif"));
    // OK asks about the file the export would really replace (for numbered
    // frames not the name chosen here), once.
    save.setOption(QFileDialog::DontConfirmOverwrite);
    StartFrom(save, file_->text().trimmed());
    const QString chosen = window_.runFileDialog(save);
    if (!chosen.isEmpty()) file_->setText(chosen);
}

std::optional<OutputSize> ExportForm::ChosenSize() const {
    const int percent = size_->currentData().toInt();
    if (percent == kCustom) return OutputSize::Sides(width_->value(), height_->value());
    if (percent != kOwnSize) return OutputSize::Scale(percent, 100);
    return std::nullopt;
}

// Why the choice cannot be exported, or nothing. A size the format cannot
// take is told here, where it can be changed.
QString ExportForm::Problem(const Target& target, const std::optional<FrameRate>& rate,
                            const std::optional<OutputSize>& size) const {
    if (!target.Known())
        return QStringLiteral("Choose a file ending in %1, or in .png, .jpg or .bmp for numbered frames")
            .arg(Words(FormatList(AllFormats, true)));
    if (!rate && !target.Numbered())
        return QStringLiteral("The frame rate is a number above 0 and up to 1000, such as 25, 29.97 or 1000/33");
    if (target.animation && size) {
        if (const auto fault = AnimationSizeFault(*target.animation, PixelSize{width_->value(), height_->value()}))
            return QString::fromStdString(*fault);
    }
    return {};
}

void ExportForm::Accept() {
    const std::string path = file_->text().trimmed().toStdString();
    const Target target = TargetOf(path);
    const auto rate = ParseFrameRate(rate_->text().trimmed().toStdString());
    const std::optional<OutputSize> size = ChosenSize();
    if (const QString problem = Problem(target, rate, size); !problem.isEmpty()) {
        QMessageBox::warning(&dialog_, kTitle, problem);
        return;
    }
    if (size_->currentData().toInt() == kCustom && defaults_.secondsPerFrame) {
        // A large custom size can take far longer than the preview suggests:
        // say so while the size can still be changed.
        const std::int64_t count = loop_->isChecked() && defaults_.period ? *defaults_.period : frames_->value();
        const auto speed = static_cast<EncodingSpeed>(encoding_->currentData().toInt());
        const double pixels = static_cast<double>(width_->value()) * height_->value();
        const int passes = target.animation ? FormatInfo(*target.animation).passes : 1;
        const double seconds = static_cast<double>(count) *
                               (passes * defaults_.secondsPerFrame() + pixels * WriteNsPerPixel(target, speed, quality_->value() >= 100) * 1e-9);
        if (seconds >= kLongExportSeconds &&
            !AskQuestionBox(&dialog_, QStringLiteral("At %1 x %2 pixels, these %3 frames may take about %4 to export. "
                                                     "Export them anyway?")
                                          .arg(width_->value())
                                          .arg(height_->value())
                                          .arg(count)
                                          .arg(TimeText(seconds))))
            return;
    }
    if (!MayReplace(&dialog_, path, target, window_.exportHooks)) return;  // back to the dialog, for another name
    ExportChoice& choice = *choice_;
    choice.path = path;
    if (rate) choice.rate = *rate;
    choice.seamlessLoop = loop_->isChecked();
    choice.frames = frames_->value();
    choice.loopCount = loops_->value();
    choice.quality = quality_->value();
    // The speed chosen, even where this format writes another one's file:
    // the next export to a format that has it gets it.
    choice.speed = wantedSpeed_;
    choice.size = size;
    dialog_.accept();
}

void ExportForm::Preset(const ExportChoice& choice) {
    file_->setText(QString::fromStdString(choice.path));
    frames_->setValue(static_cast<int>(std::clamp<std::int64_t>(choice.frames, 1, frames_->maximum())));
    ((choice.seamlessLoop && defaults_.period) ? loop_ : count_)->setChecked(true);
    rate_->setText(RateText(choice.rate));
    loops_->setValue(choice.loopCount);
    if (choice.quality > 0) quality_->setValue(choice.quality);
    if (const int at = encoding_->findData(static_cast<int>(choice.speed)); at >= 0) encoding_->setCurrentIndex(at);
    int item = size_->findData(kOwnSize);
    if (choice.size && choice.size->scaleNum > 0 && choice.size->scaleDen == 100)
        item = size_->findData(static_cast<int>(choice.size->scaleNum));
    else if (choice.size && choice.size->scaleNum == 0)
        item = size_->findData(kCustom);
    if (item >= 0) size_->setCurrentIndex(item);
    if (item == size_->findData(kCustom))
        ShowSize(ResolveOutputSize(*choice.size, pictureWidth_, pictureHeight_));
    ShowKind();
}

bool AskUser(TfMain& window, ExportChoice& choice, const ExportDefaults& defaults, bool preset) {
    QDialog dialog(&window);
    ExportForm form(window, dialog, defaults);
    return form.Run(choice, preset);
}

// The keys of the remembered choices. The size is kept as the dialog offers
// it: nothing (the picture's), a percentage, or both sides.
const QString kExportGroup = QStringLiteral("export");

QSettings Remembered() { return QSettings(QStringLiteral("Ondulix"), QStringLiteral("Ondulix")); }

QString TimeText(double seconds) {
    const auto s = static_cast<long long>(seconds + 0.5);
    return s >= 60 ? QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'))
                   : QStringLiteral("%1 s").arg(s);
}

// What the progress box says: the pass of a format that has two (a GIF
// finds its colours, then writes), the frame, and the time left in this pass
// at the rate it has run so far.
QString ProgressText(std::int64_t frame, std::int64_t count, int pass, int passes, qint64 passMs) {
    QString text = passes == 1     ? QStringLiteral("Frame %1 of %2").arg(frame).arg(count)
                   : pass < passes ? QStringLiteral("Colours: frame %1 of %2").arg(frame).arg(count)
                                   : QStringLiteral("Writing: frame %1 of %2").arg(frame).arg(count);
    if (frame > 0) {
        text += QStringLiteral(", about %1 left").arg(TimeText(passMs / 1000.0 * (count - frame) / frame));
        if (pass < passes) text += QStringLiteral(" in this pass");
    }
    return text;
}

// In the units the file dialogs show sizes in.
QString SizeText(qint64 bytes) { return QLocale::c().formattedDataSize(bytes, 1); }

const char kSummaryName[] = "exportSummary";
const char kOpenFolderName[] = "exportOpenFolder";

// A summary stays until the next export starts, so that it never stands for
// an export that failed or was cancelled.
void ClearExportSummary(QWidget* parent) {
    if (parent == nullptr) return;
    for (const char* name : {kSummaryName, kOpenFolderName})
        if (auto* w = parent->findChild<QWidget*>(QLatin1String(name))) w->hide();
}

// Says in the main window's status bar what was written, where it stays
// until the next export, with a button that opens its folder.
void ShowExportSummary(QWidget* parent, const std::string& path, const Target& target, std::int64_t count,
                       double seconds, const std::function<bool(const QString& folder)>& openFolder,
                       const std::string& maskNote) {
    auto* window = qobject_cast<QMainWindow*>(parent);
    if (window == nullptr) return;
    const bool numbered = !target.animation;
    const QFileInfo first(FirstFileWritten(path, target));
    qint64 bytes = 0;
    QString files = QStringLiteral("\"%1\"").arg(first.fileName());
    if (numbered) {
        for (std::int64_t i = 1; i <= count; ++i)
            bytes += QFileInfo(QString::fromStdString(NumberedFrameName(path, i))).size();
        if (count > 1)
            files += QStringLiteral(" to \"%1\"")
                         .arg(QFileInfo(QString::fromStdString(NumberedFrameName(path, count))).fileName());
    } else {
        bytes = first.size();
    }
    const QString text =
        QStringLiteral("Exported %1: %2 %3, %4 in %5")
            .arg(files)
            .arg(count)
            .arg(count == 1 ? QStringLiteral("frame") : QStringLiteral("frames"))
            .arg(SizeText(bytes),
                 seconds < 10 ? QString::number(seconds, 'f', 1) + QStringLiteral(" s") : TimeText(seconds)) +
        // A mask holds part of every frame still: say so, since nothing on
        // the screen may show it.
        (maskNote.empty() ? QString() : QStringLiteral("; ") + QString::fromStdString(maskNote));

    // The window grows by the status bar it gains, so that the controls
    // above keep their room and need no scroll bars.
    const bool newBar = window->findChild<QStatusBar*>() == nullptr;
    QStatusBar* bar = window->statusBar();
    auto* summary = bar->findChild<QLabel*>(QLatin1String(kSummaryName));
    auto* open = bar->findChild<QPushButton*>(QLatin1String(kOpenFolderName));
    if (summary == nullptr) {
        summary = new QLabel(bar);
        summary->setObjectName(QLatin1String(kSummaryName));
        bar->addWidget(summary);
        open = new QPushButton(QStringLiteral("Open Folder"), bar);
        open->setObjectName(QLatin1String(kOpenFolderName));
        bar->addWidget(open);
    }
    const QString folder = first.absolutePath();
    summary->setText(text);
    summary->setToolTip(QDir::toNativeSeparators(first.absoluteFilePath()));
    open->disconnect();
    QObject::connect(open, &QPushButton::clicked, open, [window, folder, openFolder] {
        const bool opened = openFolder ? openFolder(folder) : QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        // With no file manager registered the desktop does nothing at all;
        // say so, and where the files are.
        if (!opened)
            ShowNoticeBox(window, QStringLiteral("No file manager could be started to open the folder \"%1\".")
                                      .arg(QDir::toNativeSeparators(folder)));
    });
    summary->show();
    open->show();
    if (newBar && (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
        window->resize(window->width(), window->height() + bar->sizeHint().height());
}

}  // namespace

bool RunExport(QWidget* parent, AnimationFrames& frames, const ExportChoice& choice, const ExportDefaults& defaults,
               const ExportHooks& hooks) {
    ClearExportSummary(parent);
    const Target target = TargetOf(choice.path);
    ExportSettings settings;
    settings.out = target.animation ? choice.path : NumberedFramePattern(choice.path);
    if (!choice.seamlessLoop || !defaults.period) settings.frames = choice.frames;
    settings.rate = choice.rate;
    settings.loopCount = choice.loopCount;
    settings.quality = choice.quality;
    settings.speed = choice.speed;
    settings.size = choice.size;
    ExportJob job(frames, settings);
    job.CheckOptions();  // before any frame is made

    // Where the worker is: the frame just written, its pass, and when that
    // pass began (milliseconds since the export started), read together.
    struct Place {
        std::int64_t frame = 0;
        int pass = 1, passes = 1;
        qint64 passBegan = 0;
    };
    Place place;
    std::mutex placeLock;
    std::atomic<bool> cancelled{false};
    std::exception_ptr error;
    bool written = false;
    QElapsedTimer clock;
    const std::int64_t count = job.Frames();
    QThread* worker = QThread::create([&] {
        try {
            qint64 lastFrameDone = 0;
            written = job.Run([&](std::int64_t f, int p, int ps) {
                const qint64 now = clock.elapsed();
                Place at;
                {
                    const std::lock_guard<std::mutex> hold(placeLock);
                    if (p != place.pass) place.passBegan = lastFrameDone;
                    place.frame = f;
                    place.pass = p;
                    place.passes = ps;
                    at = place;
                }
                lastFrameDone = now;
                if (hooks.progress) hooks.progress(ProgressText(f, count, p, ps, now - at.passBegan));
                return !cancelled.load() && !TerminationRequested();
            });
        } catch (...) {
            error = std::current_exception();
        }
    });

    QProgressDialog progress(QStringLiteral("Exporting..."), QStringLiteral("Cancel"), 0, 1000, parent);
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    // Wide enough for its title beside a window manager's buttons, and for
    // the longest words it shows.
    QFont titleFont = progress.font();
    titleFont.setBold(true);
    progress.setMinimumWidth(
        std::max(QFontMetrics(titleFont).horizontalAdvance(kTitle) + 200,
                 progress.fontMetrics().horizontalAdvance(ProgressText(count, count, 1, 2, 3599000)) + 120));
    QObject::connect(&progress, &QProgressDialog::canceled, [&] { cancelled = true; });
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        Place at;
        {
            const std::lock_guard<std::mutex> hold(placeLock);
            at = place;
        }
        // One bar over every pass: a GIF's second pass goes on from the
        // middle rather than back from the start.
        const std::int64_t done = (at.pass - 1) * count + at.frame;
        progress.setValue(static_cast<int>(1000 * done / std::max<std::int64_t>(count * at.passes, 1)));
        progress.setLabelText(ProgressText(at.frame, count, at.pass, at.passes, clock.elapsed() - at.passBegan));
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    tick.start();
    clock.start();
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    tick.stop();
    if (error) std::rethrow_exception(error);
    if (written)
        ShowExportSummary(parent, choice.path, target, count, clock.elapsed() / 1000.0, hooks.openFolder,
                          MaskShareText(frames.Mask()));
    return written;
}

void ExportAnimation(TfMain& window) {
    // A copy of the engine and controls, set up as Preview would set it up:
    // the window's own fields, labels and sweeps stay as they are.
    std::unique_ptr<AnimationFrames> frames = AnimationFrames::Of(window.session());
    ExportDefaults defaults;
    defaults.periodLimit = kMaxLoopFrames;
    defaults.period = frames->Period(kMaxLoopFrames);
    defaults.interval = frames->Interval();
    defaults.width = frames->Width();
    defaults.height = frames->Height();
    // One frame, made and timed only if the dialog asks; the frames start
    // again from the first afterwards. An error here is the export's to tell.
    std::optional<double> measured;
    defaults.secondsPerFrame = [&frames, &measured] {
        if (!measured) {
            QElapsedTimer clock;
            clock.start();
            try {
                frames->Rewind();
                frames->NextFrame();
            } catch (...) {
            }
            frames->Rewind();
            measured = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        }
        return *measured;
    };
    ExportChoice choice;
    if (const auto rate = FrameRateOfInterval(defaults.interval)) choice.rate = *rate;
    const std::optional<ExportChoice> last = RememberedExport();
    if (last) choice = *last;
    bool preset = last.has_value();
    const ExportHooks& hooks = window.exportHooks;
    for (;;) {
        const bool accepted = hooks.answer ? hooks.answer(choice, defaults) : AskUser(window, choice, defaults, preset);
        if (!accepted) return;
        RememberExport(choice);
        if (hooks.chosen) hooks.chosen(choice);
        try {
            RunExport(&window, *frames, choice, defaults, hooks);
            return;
        } catch (const FileError& e) {
            // A file that cannot be written ("Read-only file system", a full
            // disk): say why, and go back to the dialog as it was, so that
            // another name or folder can be chosen. An answerer stands for
            // a person who leaves it there.
            ShowErrorBox(&window, QString::fromStdString(e.what()));
            if (hooks.answer) return;
            preset = true;
        }
    }
}

std::optional<ExportChoice> RememberedExport() {
    QSettings settings = Remembered();
    settings.beginGroup(kExportGroup);
    if (!settings.contains(QStringLiteral("file"))) return std::nullopt;
    ExportChoice choice;
    choice.path = settings.value(QStringLiteral("file")).toString().toStdString();
    choice.seamlessLoop = settings.value(QStringLiteral("seamlessLoop"), false).toBool();
    choice.frames = std::clamp<qint64>(settings.value(QStringLiteral("frames"), 100).toLongLong(), 1, 100000000);
    if (const auto rate = ParseFrameRate(settings.value(QStringLiteral("rate")).toString().toStdString()))
        choice.rate = *rate;
    choice.loopCount = std::clamp(settings.value(QStringLiteral("loopCount"), 0).toInt(), 0, 65535);
    choice.quality = std::clamp(settings.value(QStringLiteral("quality"), 100).toInt(), 1, 100);
    const int speed = settings.value(QStringLiteral("encoding"), static_cast<int>(EncodingSpeed::Balanced)).toInt();
    for (const EncodingSpeed s : {EncodingSpeed::Fast, EncodingSpeed::Balanced, EncodingSpeed::Small})
        if (speed == static_cast<int>(s)) choice.speed = s;
    // A damaged or hand-edited size is dropped, not trusted.
    const int percent = settings.value(QStringLiteral("sizePercent"), 0).toInt();
    const int width = settings.value(QStringLiteral("width"), 0).toInt();
    const int height = settings.value(QStringLiteral("height"), 0).toInt();
    if (percent == 75 || percent == 50 || percent == 25)
        choice.size = OutputSize::Scale(percent, 100);
    else if (width >= 1 && width <= kMaxOutputSide && height >= 1 && height <= kMaxOutputSide)
        choice.size = OutputSize::Sides(width, height);
    return choice;
}

void RememberExport(const ExportChoice& choice) {
    QSettings settings = Remembered();
    settings.remove(kExportGroup);
    settings.beginGroup(kExportGroup);
    settings.setValue(QStringLiteral("file"), QString::fromStdString(choice.path));
    settings.setValue(QStringLiteral("seamlessLoop"), choice.seamlessLoop);
    settings.setValue(QStringLiteral("frames"), static_cast<qint64>(choice.frames));
    settings.setValue(QStringLiteral("rate"), RateText(choice.rate));
    settings.setValue(QStringLiteral("loopCount"), choice.loopCount);
    settings.setValue(QStringLiteral("quality"), choice.quality);
    settings.setValue(QStringLiteral("encoding"), static_cast<int>(choice.speed));
    if (choice.size && choice.size->scaleNum > 0 && choice.size->scaleDen == 100) {
        settings.setValue(QStringLiteral("sizePercent"), static_cast<int>(choice.size->scaleNum));
    } else if (choice.size && choice.size->scaleNum == 0) {
        settings.setValue(QStringLiteral("width"), choice.size->width);
        settings.setValue(QStringLiteral("height"), choice.size->height);
    }
}

void ForgetRememberedExport() { Remembered().remove(kExportGroup); }

}  // namespace ondulix
