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
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "app/engine/animation_frames.h"
#include "app/engine/export_job.h"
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

bool IsNumberedFrames(const std::string& path) { return IsPictureKind(FileKindOf(path)); }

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
QString FirstFileWritten(const std::string& path) {
    return QString::fromStdString(AnimationFormatOf(path) ? path : NumberedFrameName(path, 1));
}

// Asks, as the save dialogs do, before an export replaces a file; true when
// there is none or the answer is Yes. Numbered frames ask about their first.
bool MayReplace(QWidget* parent, const std::string& path, const ExportHooks& hooks) {
    const QFileInfo target(FirstFileWritten(path));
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

// The formats whose encoders have a speed to choose: a GIF's palette and
// its encoder have no such setting.
bool HasEncodingSpeed(AnimationFormat format) { return format != AnimationFormat::Gif; }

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

// The dialog a person sees.
bool AskUser(TfMain& window, ExportChoice& choice, const ExportDefaults& defaults) {
    const ExportHooks& hooks = window.exportHooks;
    QDialog dialog(&window);
    dialog.setWindowTitle(kTitle);
    auto* form = new QFormLayout(&dialog);

    auto* file = new QLineEdit(&dialog);
    file->setObjectName(QStringLiteral("file"));
    auto* browse = new QPushButton(QStringLiteral("Browse..."), &dialog);
    browse->setObjectName(QStringLiteral("browse"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("File:"), fileRow);
    auto* kind = new QLabel(&dialog);
    form->addRow(QString(), kind);

    auto* loop = new QRadioButton(&dialog);
    auto* count = new QRadioButton(QStringLiteral("Frames:"), &dialog);
    auto* frames = new QSpinBox(&dialog);
    frames->setObjectName(QStringLiteral("frames"));
    frames->setRange(1, 100000000);
    frames->setValue(100);
    auto* rate = new QLineEdit(&dialog);
    rate->setObjectName(QStringLiteral("rate"));
    const auto defaultRate = FrameRateOfInterval(defaults.interval);
    rate->setText(defaultRate ? RateText(*defaultRate) : QStringLiteral("25"));
    const auto seconds = [&](std::int64_t n) {
        const auto r = ParseFrameRate(rate->text().trimmed().toStdString());
        return r ? QString::number(static_cast<double>(n) / r->Value(), 'f', 2) + QStringLiteral(" s")
                 : QStringLiteral("? s");
    };
    const auto updateLoop = [&] {
        if (defaults.period) {
            loop->setText(QStringLiteral("One seamless loop: %1 frames, %2")
                              .arg(*defaults.period)
                              .arg(seconds(*defaults.period)));
        } else {
            loop->setText(
                QStringLiteral("One seamless loop: not available, the animation does not repeat within %1 frames")
                    .arg(defaults.periodLimit));
        }
    };
    updateLoop();
    loop->setEnabled(defaults.period.has_value());
    (defaults.period ? loop : count)->setChecked(true);
    form->addRow(QStringLiteral("Length:"), loop);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(count);
    countRow->addWidget(frames);
    countRow->addStretch();
    form->addRow(QString(), countRow);
    form->addRow(QStringLiteral("Frames per second:"), rate);
    auto* loops = new QSpinBox(&dialog);
    loops->setRange(0, 65535);
    loops->setSpecialValueText(QStringLiteral("0 (for ever)"));
    form->addRow(QStringLiteral("Plays (GIF, WebP, APNG):"), loops);
    auto* quality = new QSpinBox(&dialog);
    quality->setRange(1, 100);
    quality->setValue(100);
    form->addRow(QStringLiteral("Quality:"), quality);
    auto* encoding = new QComboBox(&dialog);
    encoding->setObjectName(QStringLiteral("encoding"));
    encoding->addItem(QStringLiteral("Fast"), static_cast<int>(EncodingSpeed::Fast));
    encoding->addItem(QStringLiteral("Balanced"), static_cast<int>(EncodingSpeed::Balanced));
    encoding->addItem(QStringLiteral("Small"), static_cast<int>(EncodingSpeed::Small));
    encoding->setCurrentIndex(encoding->findData(static_cast<int>(EncodingSpeed::Balanced)));
    encoding->setToolTip(QStringLiteral("How much time the MP4, WebM, WebP or APNG encoder takes for a smaller file"));
    auto* encodingRow = new QHBoxLayout;
    encodingRow->addWidget(encoding);
    encodingRow->addStretch();
    form->addRow(QStringLiteral("Encoding:"), encodingRow);

    // The size of the frames: the picture's own (exactly the frames the
    // preview shows), a share of it, or a width or height of the user's with
    // the picture's aspect kept. The two boxes always show the pixels written.
    const int pictureWidth = std::max(defaults.width, 1), pictureHeight = std::max(defaults.height, 1);
    auto* size = new QComboBox(&dialog);
    size->setObjectName(QStringLiteral("size"));
    constexpr int kOwnSize = 100, kCustom = 0;  // item data: percent of the picture's size
    size->addItem(QStringLiteral("Picture's size"), kOwnSize);
    for (const int percent : {75, 50, 25}) size->addItem(QStringLiteral("%1 %").arg(percent), percent);
    size->addItem(QStringLiteral("Custom"), kCustom);
    auto* width = new QSpinBox(&dialog);
    width->setObjectName(QStringLiteral("width"));
    width->setRange(1, LargestSide(true, pictureWidth, pictureHeight));
    auto* height = new QSpinBox(&dialog);
    height->setObjectName(QStringLiteral("height"));
    height->setRange(1, LargestSide(false, pictureWidth, pictureHeight));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(size);
    sizeRow->addWidget(width);
    sizeRow->addWidget(new QLabel(QStringLiteral("x"), &dialog));
    sizeRow->addWidget(height);
    sizeRow->addWidget(new QLabel(QStringLiteral("pixels"), &dialog));
    sizeRow->addStretch();
    form->addRow(QStringLiteral("Size:"), sizeRow);
    bool following = false;  // one box is being set from the other
    const auto showSize = [&](PixelSize shown) {
        following = true;
        width->setValue(shown.width);
        height->setValue(shown.height);
        following = false;
    };
    const auto updateSize = [&] {
        const int percent = size->currentData().toInt();
        width->setEnabled(percent == kCustom);
        height->setEnabled(percent == kCustom);
        if (percent != kCustom)
            showSize(ResolveOutputSize(OutputSize::Scale(percent, 100), pictureWidth, pictureHeight));
    };
    QObject::connect(size, &QComboBox::currentIndexChanged, &dialog, updateSize);
    QObject::connect(width, &QSpinBox::valueChanged, &dialog, [&](int w) {
        if (!following) showSize(ResolveOutputSize(OutputSize::Sides(w, 0), pictureWidth, pictureHeight));
    });
    QObject::connect(height, &QSpinBox::valueChanged, &dialog, [&](int h) {
        if (!following) showSize(ResolveOutputSize(OutputSize::Sides(0, h), pictureWidth, pictureHeight));
    });
    updateSize();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    const auto updateKind = [&] {
        const std::string path = file->text().toStdString();
        if (const auto format = AnimationFormatOf(path)) {
            const AnimationFormatInfo& info = FormatInfo(*format);
            kind->setText(QLatin1String(info.description) + (info.lossless ? QStringLiteral(", lossless") : QString()));
            quality->setValue(info.defaultQuality);
            quality->setEnabled(!info.lossless);
            loops->setEnabled(info.loops);
            rate->setEnabled(true);
            encoding->setEnabled(HasEncodingSpeed(*format));
        } else if (IsNumberedFrames(path)) {
            kind->setText(
                QStringLiteral("Numbered frames: %1, ...").arg(QString::fromStdString(NumberedFrameName(path, 1))));
            quality->setValue(100);
            quality->setEnabled(FileKindOf(path) == FileKind::Jpeg);
            loops->setEnabled(false);
            // Pictures on disk have no frame rate.
            rate->setEnabled(false);
            encoding->setEnabled(false);
        } else {
            kind->setText(
                QStringLiteral("The extension chooses the format: .gif, .mp4, .webm, .webp, .apng, "
                               "or .png, .jpg, .bmp for numbered frames"));
            rate->setEnabled(true);
            encoding->setEnabled(true);
        }
    };
    QObject::connect(file, &QLineEdit::textChanged, &dialog, updateKind);
    QObject::connect(rate, &QLineEdit::textChanged, &dialog, updateLoop);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        QFileDialog save(&dialog, kTitle);
        save.setAcceptMode(QFileDialog::AcceptSave);
        save.setNameFilter(Filters());
        save.setDefaultSuffix(QStringLiteral("gif"));
        // OK asks about the file the export would really replace (for
        // numbered frames not the name chosen here), once.
        save.setOption(QFileDialog::DontConfirmOverwrite);
        StartFrom(save, file->text().trimmed());
        const QString chosen = window.runFileDialog(save);
        if (!chosen.isEmpty()) file->setText(chosen);
    });
    updateKind();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::string path = file->text().trimmed().toStdString();
        QString problem;
        const auto r = ParseFrameRate(rate->text().trimmed().toStdString());
        const bool numbered = IsNumberedFrames(path);
        if (!AnimationFormatOf(path) && !numbered)
            problem = QStringLiteral(
                "Choose a file ending in .gif, .mp4, .webm, .webp or .apng, or in .png, .jpg or .bmp "
                "for numbered frames");
        else if (!r && !numbered)
            problem = QStringLiteral("The frame rate is a number above 0 and up to 1000, such as 25, 29.97 or 1000/33");
        const int percent = size->currentData().toInt();
        std::optional<OutputSize> chosenSize;
        if (percent == kCustom)
            chosenSize = OutputSize::Sides(width->value(), height->value());
        else if (percent != kOwnSize)
            chosenSize = OutputSize::Scale(percent, 100);
        // A size the format cannot take is told here, where it can be changed.
        if (const auto format = AnimationFormatOf(path); problem.isEmpty() && format && chosenSize) {
            AnimationOptions check;
            check.format = *format;
            check.width = width->value();
            check.height = height->value();
            try {
                CheckAnimationOptions(check);
            } catch (const AnimationError& e) {
                problem = QString::fromStdString(e.what());
            }
        }
        if (!problem.isEmpty()) {
            QMessageBox::warning(&dialog, kTitle, problem);
            return;
        }
        if (!MayReplace(&dialog, path, hooks)) return;  // back to the dialog, for another name
        choice.path = path;
        if (r) choice.rate = *r;
        choice.seamlessLoop = loop->isChecked();
        choice.frames = frames->value();
        choice.loopCount = loops->value();
        choice.quality = quality->value();
        choice.speed = static_cast<EncodingSpeed>(encoding->currentData().toInt());
        choice.size = chosenSize;
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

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
void ShowExportSummary(QWidget* parent, const std::string& path, std::int64_t count, double seconds,
                       const std::function<bool(const QString& folder)>& openFolder) {
    auto* window = qobject_cast<QMainWindow*>(parent);
    if (window == nullptr) return;
    const bool numbered = !AnimationFormatOf(path);
    const QFileInfo first(FirstFileWritten(path));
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
                 seconds < 10 ? QString::number(seconds, 'f', 1) + QStringLiteral(" s") : TimeText(seconds));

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
    ExportSettings settings;
    settings.out = AnimationFormatOf(choice.path) ? choice.path : NumberedFramePattern(choice.path);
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
        progress.setValue(static_cast<int>(1000 * at.frame / std::max<std::int64_t>(count, 1)));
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
    if (written) ShowExportSummary(parent, choice.path, count, clock.elapsed() / 1000.0, hooks.openFolder);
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
    ExportChoice choice;
    if (const auto rate = FrameRateOfInterval(defaults.interval)) choice.rate = *rate;
    const ExportHooks& hooks = window.exportHooks;
    const bool accepted = hooks.answer ? hooks.answer(choice, defaults) : AskUser(window, choice, defaults);
    if (!accepted) return;
    if (hooks.chosen) hooks.chosen(choice);
    RunExport(&window, *frames, choice, defaults, hooks);
}

}  // namespace ondulix
