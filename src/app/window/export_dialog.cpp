#include "app/window/export_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>

#include "app/engine/animation_frames.h"
#include "app/engine/export_job.h"
#include "app/files/file_kinds.h"
#include "app/files/frame_names.h"
#include "app/window/main_window.h"
#include "app/window/window_timer.h"

namespace ondulix {
namespace {

ExportDialogAnswer g_answer;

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

// The dialog a person sees.
bool AskUser(QWidget* parent, ExportChoice& choice, const ExportDefaults& defaults) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Export Animation"));
    auto* form = new QFormLayout(&dialog);

    auto* file = new QLineEdit(&dialog);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), &dialog);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("File:"), fileRow);
    auto* kind = new QLabel(&dialog);
    form->addRow(QString(), kind);

    auto* loop = new QRadioButton(&dialog);
    auto* count = new QRadioButton(QStringLiteral("Frames:"), &dialog);
    auto* frames = new QSpinBox(&dialog);
    frames->setRange(1, 100000000);
    frames->setValue(100);
    auto* rate = new QLineEdit(&dialog);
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
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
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
        } else if (IsNumberedFrames(path)) {
            kind->setText(
                QStringLiteral("Numbered frames: %1, ...").arg(QString::fromStdString(NumberedFrameName(path, 1))));
            quality->setValue(100);
            quality->setEnabled(FileKindOf(path) == FileKind::Jpeg);
            loops->setEnabled(false);
        } else {
            kind->setText(
                QStringLiteral("The extension chooses the format: .gif, .mp4, .webm, .webp, .apng, "
                               "or .png, .jpg, .bmp for numbered frames"));
        }
    };
    QObject::connect(file, &QLineEdit::textChanged, &dialog, updateKind);
    QObject::connect(rate, &QLineEdit::textChanged, &dialog, updateLoop);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        QFileDialog save(&dialog, QStringLiteral("Export Animation"));
        save.setAcceptMode(QFileDialog::AcceptSave);
        save.setNameFilter(Filters());
        save.setDefaultSuffix(QStringLiteral("gif"));
        if (save.exec() == QDialog::Accepted && !save.selectedFiles().isEmpty())
            file->setText(save.selectedFiles().front());
    });
    updateKind();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::string path = file->text().trimmed().toStdString();
        QString problem;
        const auto r = ParseFrameRate(rate->text().trimmed().toStdString());
        if (!AnimationFormatOf(path) && !IsNumberedFrames(path))
            problem = QStringLiteral(
                "Choose a file ending in .gif, .mp4, .webm, .webp or .apng, or in .png, .jpg or .bmp "
                "for numbered frames");
        else if (!r)
            problem = QStringLiteral("The frame rate is a number above 0 and up to 1000, such as 25, 29.97 or 1000/33");
        if (!problem.isEmpty()) {
            QMessageBox::warning(&dialog, QStringLiteral("Export Animation"), problem);
            return;
        }
        choice.path = path;
        choice.rate = *r;
        choice.seamlessLoop = loop->isChecked();
        choice.frames = frames->value();
        choice.loopCount = loops->value();
        choice.quality = quality->value();
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

QString TimeText(double seconds) {
    const auto s = static_cast<long long>(seconds + 0.5);
    return s >= 60 ? QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'))
                   : QStringLiteral("%1 s").arg(s);
}

}  // namespace

void SetExportDialogAnswerForTesting(ExportDialogAnswer answer) { g_answer = std::move(answer); }

bool RunExport(QWidget* parent, AnimationFrames& frames, const ExportChoice& choice, const ExportDefaults& defaults) {
    ExportSettings settings;
    settings.out = AnimationFormatOf(choice.path) ? choice.path : NumberedFramePattern(choice.path);
    if (!choice.seamlessLoop || !defaults.period) settings.frames = choice.frames;
    settings.rate = choice.rate;
    settings.loopCount = choice.loopCount;
    settings.quality = choice.quality;
    ExportJob job(frames, settings);
    job.CheckOptions();  // before any frame is made

    // The worker's place: frames done over all passes, and their total.
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{job.Frames()};
    std::atomic<bool> cancelled{false};
    std::exception_ptr error;
    bool written = false;
    QThread* worker = QThread::create([&] {
        try {
            written = job.Run([&](std::int64_t frame, int pass, int passes) {
                total = job.Frames() * passes;
                done = job.Frames() * (pass - 1) + frame;
                return !cancelled.load();
            });
        } catch (...) {
            error = std::current_exception();
        }
    });

    QProgressDialog progress(QStringLiteral("Exporting..."), QStringLiteral("Cancel"), 0, 1000, parent);
    progress.setWindowTitle(QStringLiteral("Export Animation"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    QObject::connect(&progress, &QProgressDialog::canceled, [&] { cancelled = true; });
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const std::int64_t d = done, t = total;
        progress.setValue(static_cast<int>(1000 * d / std::max<std::int64_t>(t, 1)));
        QString text = QStringLiteral("Frame %1 of %2").arg(d).arg(t);
        if (d > 0) text += QStringLiteral(", about %1 left").arg(TimeText(clock.elapsed() / 1000.0 * (t - d) / d));
        progress.setLabelText(text);
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    tick.start();
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    tick.stop();
    if (error) std::rethrow_exception(error);
    return written;
}

void ExportAnimation(TfMain& window) {
    // A copy of the engine and controls, set up as Preview would set it up:
    // the window's own fields, labels and sweeps stay as they are.
    const bool running = window.Timer1->Enabled();
    std::unique_ptr<AnimationFrames> frames =
        running ? AnimationFrames::RunningPreview(window, window.engine(), window.previewSetUp,
                                                  static_cast<std::int32_t>(window.Timer1->Interval()))
                : AnimationFrames::PreviewAsPressedNow(window, window.engine());
    ExportDefaults defaults;
    defaults.periodLimit = kMaxLoopFrames;
    defaults.period = frames->Period(kMaxLoopFrames);
    defaults.interval = frames->Interval();
    defaults.width = frames->Width();
    defaults.height = frames->Height();
    ExportChoice choice;
    if (const auto rate = FrameRateOfInterval(defaults.interval)) choice.rate = *rate;
    const bool accepted = g_answer ? g_answer(choice, defaults) : AskUser(&window, choice, defaults);
    if (!accepted) return;
    RunExport(&window, *frames, choice, defaults);
}

}  // namespace ondulix
