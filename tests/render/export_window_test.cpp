// File > Export Animation in the window: the same file as the renderer's for
// the same settings and pictures, and a running preview that carries on as if
// nothing happened.
#include <sys/wait.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "animation_files.h"
#include "app/files/picture_files.h"
#include "app/window/export_dialog.h"
#include "app/window/image_control.h"
#include "app/window/number_edit.h"
#include "app/window/qt_pictures.h"
#include "app/window/termination.h"
#include "frames.h"
#include "window_fixture.h"

namespace ondulix::testing {
namespace {

// Drives the window's export command in a temporary folder and checks the files, messages and
// window state it leaves. There are two ways in: Answer fills the choice through a hook with no
// dialog shown, while ThroughTheDialog works the real dialog's fields and buttons. Both end in the
// trigger of ExportAnimation1, which comes back once the export or the dialog is over, so the
// checks can follow it directly. Messages that would be shown to the user collect in errors and
// notices, and hooks on the window record progress, questions and accepted choices.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets up a window with two pictures and known fields, and holds the helpers that work the dialog.
// The pictures are loaded from files because the renderer is later given the same files by path.
class ExportWindowTest : public WindowTest {
protected:
    void SetUp() override {
        // The base class has to go first, as the lines below already use the window.
        WindowTest::SetUp();
        // Every path in these tests lies in this folder, so there is no point in going on without
        // it.
        ASSERT_TRUE(dir.isValid());
        SavePictureFile(Path("view.bmp"), Picture(45, 31, 3));
        SavePictureFile(Path("buffer.bmp"), Picture(20, 17, 8));
        window->LoadViewerPicture(QString::fromStdString(Path("view.bmp")));
        window->LoadBufferPicture(QString::fromStdString(Path("buffer.bmp")));
        TickOnly({BoxId::cbBoth, BoxId::cbWaterBuffer});
        window->Field(FieldId::fxBothUDF)->setText("-300");  // clamped by the set-up
        window->Field(FieldId::fxBothUDT)->setText("4");
        window->Field(FieldId::fxBothLRF)->setText("0");
        window->Field(FieldId::fxBothLRT)->setText("6");
        window->Field(FieldId::fxBothLRInc)->setText("3");
        window->Field(FieldId::fxInterval)->setText("40");
    }
    // File > Export Animation through the dialog a person sees: act gets it
    // once it shows; a dialog act leaves open is cancelled.
    void ThroughTheDialog(const std::function<void(QDialog&)>& act) {
        // The timer is set before the trigger because the dialog is modal: trigger does not return
        // until it closes, and the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, window.get(), [act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            act(*dialog);
            // A dialog left open would keep trigger from ever returning. After an accepted OK it
            // is already hidden and is left alone.
            if (dialog->isVisible()) dialog->reject();
        });
        window->ExportAnimation1->trigger();
    }
    static QLineEdit* FileField(QDialog& d) { return d.findChild<QLineEdit*>("file"); }
    // Frames: count instead of one seamless loop.
    static void CountFrames(QDialog& d, int count) {
        // This button is found by its text, the other controls by their object names, so a change
        // to the label breaks these tests.
        for (QRadioButton* r : d.findChildren<QRadioButton*>())
            if (r->text() == "Frames:") r->setChecked(true);
        d.findChild<QSpinBox*>("frames")->setValue(count);
    }
    static void PressOk(QDialog& d) {
        // click runs the dialog's handler before it returns, so a test can ask right afterwards
        // whether the dialog accepted or stayed open.
        d.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    }
    bool Exists(const char* name) const { return QFile::exists(QString::fromStdString(Path(name))); }
    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    void Answer(const std::string& path, std::int64_t frames) {
        // The path and count are captured by value, since the hook is called after Answer has
        // returned. Returning true stands for OK.
        window->exportHooks.answer = [path, frames](ExportChoice& choice, const ExportDefaults&) {
            choice.path = path;
            choice.frames = frames;
            return true;
        };
    }
    // What the window shows and holds that an export must not change.
    struct Shown {
        // The texts of the edit fields come first and those of the value labels after them, in one
        // list.
        std::vector<std::string> texts;
        SweepState sweep;
        FastDIB view;
    };
    Shown Snapshot() const {
        Shown s;
        for (NumberEdit* edit : window->fx) s.texts.push_back(edit->text().toStdString());
        for (QLabel* label : window->valueLabels) s.texts.push_back(label->text().toStdString());
        s.sweep = window->session().Sweep();
        // The frame is copied, so that a later change to the session cannot alter the snapshot as
        // well.
        s.view.CopyFrom(window->session().WorkingFrame());
        return s;
    }
    void ExpectSame(const Shown& a, const Shown& b) {
        EXPECT_EQ(a.texts, b.texts);
        EXPECT_TRUE(a.sweep == b.sweep);
        EXPECT_TRUE(SameFrame(a.view, b.view));
    }
    QTemporaryDir dir;
};

TEST_F(ExportWindowTest, TheWindowsExportIsTheRenderersFileAndChangesNothing) {
    // The settings are saved before the export, with the -300 still in them, so that the renderer
    // starts from the same field texts and has to clamp them the same way.
    window->WriteSettings(QString::fromStdString(Path("s.onx")));
    const Shown before = Snapshot();
    // Equal bytes can be asked for because both sides get the same pictures, settings, count and
    // format.
    Answer(Path("w.apng"), 7);
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    ExpectSame(before, Snapshot());
    EXPECT_EQ(window->Field(FieldId::fxBothUDF)->text(), "-300");  // the copy was clamped, not the window

    const std::string command = std::string(ONDULIX_RENDER) + " --settings " + Path("s.onx") + " --view " +
                                Path("view.bmp") + " --buffer " + Path("buffer.bmp") + " --frames 7 --out " +
                                Path("r.apng");
    // The renderer runs as a process of its own, and system waits for it, so its file is complete
    // when it is read below.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<char> mine = Bytes(Path("w.apng")), theirs = Bytes(Path("r.apng"));
    // Bytes gives an empty vector for a file that cannot be opened, so without this check two
    // missing files would pass as equal.
    EXPECT_FALSE(mine.empty());
    EXPECT_TRUE(mine == theirs) << "the window's APNG differs from the renderer's";

    // A bad field: its usual message, and no file.
    window->Field(FieldId::fxBothUDInc)->setText("abc");
    Answer(Path("bad.apng"), 7);
    window->ExportAnimation1->trigger();
    // The list was empty after the good export above, so this is the one message the bad field
    // caused.
    EXPECT_EQ(errors, QStringList{"'abc' is not a valid integer value."});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("bad.apng"))));
}

TEST_F(ExportWindowTest, ExportingDuringAPreviewLeavesThePreviewAsItWouldHaveBeen) {
    // The preview is started first, so the export has to work beside a sweep that is already under
    // way.
    window->bAnimateClick();
    // The test ticks the preview itself: the window's timer must not tick
    // while the export's progress runs its event loop.
    window->Timer1->SetInterval(1000000000);
    std::vector<FastDIB> shown;
    // Advances the preview by one frame and keeps what the view then shows, so shown[i] is frame i
    // + 1 of the preview.
    const auto tick = [&] {
        TickFrame(*window);
        shown.push_back(ToPixels24(window->iView->Picture()));
    };
    // Three frames are shown before the export and three after it, so a sweep disturbed by the
    // export would show in the last three.
    for (int i = 0; i < 3; ++i) tick();
    const Shown before = Snapshot();
    // Six frames cover both halves of the preview, those already shown and those still to come.
    Answer(Path("p.apng"), 6);
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    EXPECT_TRUE(Running());
    // Compared before the preview ticks again, as a tick changes the frame and the sweep by
    // itself.
    ExpectSame(before, Snapshot());
    for (int i = 0; i < 3; ++i) tick();

    // The file holds the preview's frames from its first.
    const DecodedAnimation file = DecodeAnimation(Path("p.apng"), 45, 31);
    ASSERT_EQ(file.frames.size(), 6u);
    // The first three frames show that the export began at the preview's start and not where it
    // stood; the last three show that the preview went on without a skip or a repeat.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(SameFrame(file.frames[i], shown[i])) << "frame " << i + 1;
}

TEST_F(ExportWindowTest, NumberedFramesAndASeamlessLoop) {
    TickOnly({BoxId::cbBoth});
    // With -4 in place of the clamped -300 the sweep is short enough for a loop of 24 frames.
    window->Field(FieldId::fxBothUDF)->setText("-4");
    // The hook is also given the defaults the dialog would open with, so the period and interval
    // worked out by the window are checked here.
    window->exportHooks.answer = [this](ExportChoice& choice, const ExportDefaults& defaults) {
        EXPECT_EQ(defaults.period, std::optional<std::int64_t>(24));  // Up Down 12 frames, Left Right 8
        EXPECT_EQ(defaults.interval, 40);
        // A plain picture name stands for numbered files, so the frames become n0001.bmp onwards.
        choice.path = Path("n.bmp");
        choice.seamlessLoop = true;
        return true;
    };
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    // The last frame of the loop must exist and the one after it must not, which fixes the count
    // at 24.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("n0024.bmp"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("n0025.bmp"))));
}

TEST_F(ExportWindowTest, ATypedNameOfAnExistingFileAsksBeforeReplacingIt) {
    QStringList questions;
    bool yes = false;
    // The hook reads yes at the time of the question, so each round below can change the answer
    // without setting the hook again.
    window->exportHooks.replace = [&](const QString& question) {
        questions << question;
        return yes;
    };
    const std::vector<char> old = {'o', 'l', 'd'};
    // Numbered frames ask about their first.
    for (const auto& [typed, first] :
         {std::pair<const char*, const char*>{"w.apng", "w.apng"}, {"n.bmp", "n0001.bmp"}}) {
        SCOPED_TRACE(typed);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the export looks at the file.
        std::ofstream(Path(first), std::ios::binary).write(old.data(), 3);
        // No comes first, because it must leave the old file in place for the Yes round to ask
        // about again.
        for (const bool answer : {false, true}) {
            questions.clear();
            yes = answer;
            bool stillOpen = false;
            const QString name = QString::fromStdString(Path(typed));  // clang 14 captures no bindings
            ThroughTheDialog([&](QDialog& d) {
                FileField(d)->setText(name);
                CountFrames(d, 3);
                PressOk(d);
                // This has to be read here, since ThroughTheDialog cancels a dialog that is still
                // open once this function ends.
                stillOpen = d.isVisible();
            });
            ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
            // The question names the file that would be replaced, not the name typed: n.bmp asks
            // about n0001.bmp. Exactly one question is allowed.
            EXPECT_EQ(questions, QStringList{QString(first) + " already exists.\nDo you want to replace it?"});
            // No: back in the dialog, nothing written.
            EXPECT_EQ(stillOpen, !answer);
            // After No the file still holds its three old bytes; after Yes it must hold something
            // else.
            EXPECT_EQ(Bytes(Path(first)) == old, !answer);
        }
    }
    // The frames after the first were written in the Yes round without a question of their own.
    EXPECT_TRUE(Exists("n0003.bmp"));
    // A new name asks nothing.
    questions.clear();
    ThroughTheDialog([&](QDialog& d) {
        FileField(d)->setText(QString::fromStdString(Path("new.gif")));
        CountFrames(d, 2);
        PressOk(d);
    });
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(Exists("new.gif"));
}

TEST_F(ExportWindowTest, TheDialogFollowsItsFileField) {
    QDir(dir.path()).mkdir("sub");
    QString folder, filter;
    QStringList files;
    // Takes the place of the file dialog: it notes how the dialog was prepared and returns an
    // empty name, as if the user had picked nothing.
    window->runFileDialog = [&](QFileDialog& save) {
        folder = save.directory().absolutePath();
        files = save.selectedFiles();
        filter = save.selectedNameFilter();
        return QString();
    };
    ThroughTheDialog([&](QDialog& d) {
        // Numbered frames have no frame rate.
        for (const auto& [name, rated] : {std::pair<const char*, bool>{"x.png", false},
                                          {"x.JPG", false},
                                          {"x.bmp", false},
                                          {"x.gif", true},
                                          {"x.mp4", true},
                                          {"x", true}}) {
            // The dialog answers each change of text at once, so no event loop is needed before
            // the check. A name without an extension, "x", keeps the rate open.
            FileField(d)->setText(name);
            EXPECT_EQ(d.findChild<QLineEdit*>("rate")->isEnabled(), rated) << name;
        }
        // Browse... starts where the field points.
        FileField(d)->setText(dir.path() + "/sub/clip.webp");
        d.findChild<QPushButton*>("browse")->click();
    });
    // These are checked after the dialog has closed; nothing was accepted, so no export ran.
    EXPECT_EQ(folder, dir.path() + "/sub");
    EXPECT_EQ(files, QStringList{dir.path() + "/sub/clip.webp"});
    EXPECT_TRUE(filter.endsWith("(*.webp)")) << filter.toStdString();
}

TEST_F(ExportWindowTest, TheDialogPassesItsSizeAndEncodingOn) {
    std::vector<ExportChoice> chosen;
    // Each choice that leaves the dialog is kept, so the length of the list also tells whether an
    // OK was accepted.
    window->exportHooks.chosen = [&](const ExportChoice& choice) { chosen.push_back(choice); };
    const auto choose = [](QComboBox* box, const QString& text) {
        // Selecting index -1 would clear the box without a word, so a missing entry fails here.
        // The ASSERT leaves only this lambda, not the test.
        ASSERT_NE(box->findText(text), -1) << text.toStdString();
        box->setCurrentIndex(box->findText(text));
    };
    const auto shown = [](QDialog& d) {
        return std::pair(d.findChild<QSpinBox*>("width")->value(), d.findChild<QSpinBox*>("height")->value());
    };
    // The picture's own size and Balanced at first; the encoding only for
    // the formats whose encoders have a speed.
    ThroughTheDialog([&](QDialog& d) {
        auto* encoding = d.findChild<QComboBox*>("encoding");
        EXPECT_EQ(encoding->currentText(), "Balanced");
        EXPECT_EQ(d.findChild<QComboBox*>("size")->currentText(), "Picture's size");
        // The fields show the picture's size while they are locked, so the user sees what will be
        // written without being able to edit it.
        EXPECT_EQ(shown(d), std::pair(45, 31));
        EXPECT_FALSE(d.findChild<QSpinBox*>("width")->isEnabled());
        for (const auto& [name, speeds] : {std::pair<const char*, bool>{"x.gif", false},
                                           {"x.mp4", true},
                                           {"x.webm", true},
                                           {"x.webp", true},
                                           {"x.apng", true},
                                           {"x.png", false},
                                           {"x.jpg", false}}) {
            FileField(d)->setText(name);
            EXPECT_EQ(encoding->isEnabled(), speeds) << name;
        }
        // A speed that would write another one's file is not offered, and
        // the note says why; the one chosen comes back where it is offered.
        auto* note = d.findChild<QLabel*>("encodingNote");
        auto* quality = d.findChild<QSpinBox*>("quality");
        const auto offered = [&](const QString& text) {
            // An entry that is not offered stays in the list but is disabled in the box's model,
            // so it can still be found by its text.
            return qobject_cast<QStandardItemModel*>(encoding->model())->item(encoding->findText(text))->isEnabled();
        };
        FileField(d)->setText("x.gif");
        EXPECT_EQ(note->text(), "GIF has no encoding speed: its time goes to the palette, not the file's size");
        FileField(d)->setText("x.webp");
        choose(encoding, "Small");
        // Quality 100 makes WebP lossless, where Small has nothing to add, so the box moves to
        // Balanced by itself.
        quality->setValue(100);
        EXPECT_EQ(encoding->currentText(), "Balanced");
        EXPECT_FALSE(offered("Small"));
        EXPECT_TRUE(offered("Balanced"));
        EXPECT_EQ(note->text(),
                  "Small writes what Balanced does: lossless WebP has no smaller file to give for more time");
        quality->setValue(90);
        // The user's own choice was remembered while Balanced stood in for it, and returns as soon
        // as the quality drops below lossless.
        EXPECT_EQ(encoding->currentText(), "Small");
        EXPECT_TRUE(offered("Small"));
        EXPECT_TRUE(note->text().isEmpty());
        // Small would otherwise go along with the export, and the check on the first choice
        // expects Balanced.
        choose(encoding, "Balanced");
        FileField(d)->setText(QString::fromStdString(Path("own.apng")));
        CountFrames(d, 2);
        PressOk(d);
    });
    ASSERT_EQ(chosen.size(), 1u);
    // The picture's own size is passed on as no size at all, not as 45 x 31.
    EXPECT_FALSE(chosen[0].size);
    EXPECT_EQ(chosen[0].speed, EncodingSpeed::Balanced);
    EXPECT_EQ(DecodeAnimation(Path("own.apng"), 45, 31).width, 45);

    // A share of the picture, and Small.
    ThroughTheDialog([&](QDialog& d) {
        FileField(d)->setText(QString::fromStdString(Path("half.webm")));
        CountFrames(d, 2);
        choose(d.findChild<QComboBox*>("size"), "50 %");
        EXPECT_EQ(shown(d), std::pair(23, 16));  // 22.5 x 15.5, rounded
        choose(d.findChild<QComboBox*>("encoding"), "Small");
        PressOk(d);
    });
    ASSERT_EQ(chosen.size(), 2u);
    // The share itself is passed on, not the rounded 23 x 16 that the dialog shows.
    EXPECT_EQ(chosen[1].size, OutputSize::Scale(50, 100));
    EXPECT_EQ(chosen[1].speed, EncodingSpeed::Small);
    // Both sides are odd or even as they come: WebM keeps the 23, where an MP4 would be padded to
    // an even width.
    const DecodedAnimation half = DecodeAnimation(Path("half.webm"), 23, 16);
    EXPECT_EQ(std::pair(half.width, half.height), std::pair(23, 16));
    EXPECT_EQ(half.frames.size(), 2u);

    // A custom width: the height follows with the aspect kept, and back.
    ThroughTheDialog([&](QDialog& d) {
        FileField(d)->setText(QString::fromStdString(Path("c.png")));
        CountFrames(d, 1);
        choose(d.findChild<QComboBox*>("size"), "Custom");
        // 93 is three times 31, so the width becomes three times 45, which is 135.
        d.findChild<QSpinBox*>("height")->setValue(93);
        EXPECT_EQ(shown(d), std::pair(135, 93));
        // Now the width leads: 90 is twice 45, so the height falls from 93 to 62. Each side has to
        // drive the other without the two chasing each other.
        d.findChild<QSpinBox*>("width")->setValue(90);
        EXPECT_EQ(shown(d), std::pair(90, 62));
        PressOk(d);
    });
    ASSERT_EQ(chosen.size(), 3u);
    // A custom size carries both sides as shown, not one side and a 0.
    EXPECT_EQ(chosen[2].size, OutputSize::Sides(90, 62));
    const FastDIB frame = LoadPictureFile(Path("c0001.png"));
    EXPECT_EQ(std::pair(frame.Width(), frame.Height()), std::pair(90, 62));

    // A size the format cannot take is told in the dialog, which stays open.
    QString warning;
    bool stillOpen = false;
    ThroughTheDialog([&](QDialog& d) {
        FileField(d)->setText(QString::fromStdString(Path("big.webp")));
        choose(d.findChild<QComboBox*>("size"), "Custom");
        // 16384 is one pixel beyond what WebP takes; the height follows as 16384 * 31 / 45, about
        // 11286.8, shown as 11287.
        d.findChild<QSpinBox*>("width")->setValue(16384);
        // The warning is a modal box that opens inside PressOk, so the timer that reads and closes
        // it has to be queued first; otherwise PressOk would not return.
        QTimer::singleShot(0, &d, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                warning = box->text();
                box->close();
            }
        });
        PressOk(d);
        stillOpen = d.isVisible();
    });
    EXPECT_EQ(warning,
              "WebP takes pictures of at most 16383 pixels a side; this one is 16384 x 11287 pixels. Choose another "
              "format or a smaller picture");
    EXPECT_TRUE(stillOpen);
    // Still three: the refused size was stopped in the dialog and never handed on as a choice.
    EXPECT_EQ(chosen.size(), 3u);
    EXPECT_FALSE(Exists("big.webp"));
}

TEST_F(ExportWindowTest, GifProgressShowsEachOfItsPasses) {
    QStringList texts;  // written on the export's thread, read once it has ended
    // The hook runs on another thread than this test. Reading texts is sound because trigger
    // returns only when the export has ended.
    window->exportHooks.progress = [&](const QString& text) { texts << text; };
    Answer(Path("p.gif"), 3);
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    // GIF first goes through all frames for its colours and then again to write them, so 3 frames
    // give 6 texts.
    const QStringList expected = {"Colours: frame 1 of 3", "Colours: frame 2 of 3", "Colours: frame 3 of 3",
                                  "Writing: frame 1 of 3", "Writing: frame 2 of 3", "Writing: frame 3 of 3"};
    ASSERT_EQ(texts.size(), expected.size()) << texts.join(" | ").toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Only the start is compared, as the time that follows differs from one run to the next.
        EXPECT_TRUE(texts[i].startsWith(expected[i] + ", about ")) << texts[i].toStdString();
        // The time left is the colours' own until they are done.
        EXPECT_EQ(texts[i].endsWith(" left in this pass"), i < 3) << texts[i].toStdString();
    }
    // One pass: frames only.
    texts.clear();
    Answer(Path("p.apng"), 2);
    window->ExportAnimation1->trigger();
    // The index used on the next line needs two texts, so a shorter list has to stop the test
    // here.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].startsWith("Frame 2 of 2, about ")) << texts[1].toStdString();
}

// A termination signal during an export (a logout, kill) stops it as Cancel
// does: the earlier file stays as it was and no hidden new file is left.
TEST_F(ExportWindowTest, ATerminationSignalStopsAnExportAsCancelDoes) {
    // The old content is plain text and no picture, so any write to the file would be noticed.
    std::ofstream(Path("t.apng"), std::ios::binary) << "the earlier file";
    window->exportHooks.progress = [](const QString& text) {
        // Asked for at frame 3 of 40, long before the file would be finished and put in its place.
        // The request is made directly, without raising a real signal.
        if (text.startsWith("Frame 3 of")) RequestTermination(SIGTERM);
    };
    Answer(Path("t.apng"), 40);
    window->ExportAnimation1->trigger();
    // The request belongs to the program and not to this window, so it is cleared before it can
    // stop exports in later tests.
    ClearTerminationRequest();
    // Being stopped is no error, so no message may appear.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    std::ifstream old(Path("t.apng"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the earlier file");
    // The new file is written beside the old one under a name that starts with a dot, and such
    // names are listed only with QDir::Hidden.
    EXPECT_EQ(QDir(dir.path()).entryList({".t.apng.tmp-*"}, QDir::Hidden | QDir::Files).size(), 0);
    // The label may not have been made at all, so it is looked up first; an existing one must be
    // hidden.
    EXPECT_FALSE(window->findChild<QLabel*>("exportSummary") != nullptr &&
                 window->findChild<QLabel*>("exportSummary")->isVisibleTo(window.get()));
}

// The dialog starts from the last choices, in this run and (through the
// settings) the next; a file that cannot be written shows why and brings the
// dialog back with the choices as they were, so that the name can be changed.
TEST_F(ExportWindowTest, TheDialogKeepsTheLastChoicesAndComesBackOnAnError) {
    const auto choose = [](QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); };
    ThroughTheDialog([&](QDialog& d) {
        // With no earlier choice there is no file name to offer.
        EXPECT_TRUE(FileField(d)->text().isEmpty());
        FileField(d)->setText(QString::fromStdString(Path("kept.webm")));
        CountFrames(d, 3);
        choose(d.findChild<QComboBox*>("size"), "50 %");
        choose(d.findChild<QComboBox*>("encoding"), "Small");
        PressOk(d);
    });
    ASSERT_TRUE(Exists("kept.webm")) << errors.join(" ").toStdString();

    // A second window stands for the next run of the program. It has not seen the dialog above, so
    // what it shows can only have come from the saved settings.
    window = std::make_unique<TfMain>();  // the next run
    // Hooks belong to a window, so the new one needs its file dialog replaced again.
    window->runFileDialog = [this](QFileDialog&) { return nextFileName; };
    bool cameBack = false;
    // The timer lives outside the dialog's function because the dialog returns only after that
    // function has ended.
    QTimer poll;
    ThroughTheDialog([&](QDialog& d) {
        EXPECT_EQ(FileField(d)->text().toStdString(), Path("kept.webm"));
        EXPECT_EQ(d.findChild<QSpinBox*>("frames")->value(), 3);
        EXPECT_EQ(d.findChild<QComboBox*>("size")->currentText(), "50 %");
        EXPECT_EQ(d.findChild<QComboBox*>("encoding")->currentText(), "Small");
        // The folder "missing" does not exist, so the dialog accepts the name and the failure
        // comes from the export itself.
        FileField(d)->setText(QString::fromStdString(Path("missing/x.webm")));
        // Marks this dialog, so that the timer below can tell it from the one that opens after the
        // error.
        d.setProperty("first", true);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* again = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Until the second dialog is up the timer finds no dialog, or the marked one, and
            // tries again 10 milliseconds later.
            if (again == nullptr || again->property("first").toBool()) return;
            // Stopped before the checks, so that they run once.
            poll.stop();
            cameBack = true;
            EXPECT_EQ(FileField(*again)->text().toStdString(), Path("missing/x.webm"));
            EXPECT_EQ(again->findChild<QComboBox*>("encoding")->currentText(), "Small");
            // The second dialog has to be closed from here, or trigger would wait for it for ever.
            again->reject();
        });
        poll.start(10);
        PressOk(d);
    });
    // Without this check a dialog that never came back would pass, as the checks inside the timer
    // would not have run.
    EXPECT_TRUE(cameBack);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Cannot create file")) << errors[0].toStdString();
}

// A custom size that would take minutes says so before the export starts;
// No goes back to the dialog. Sizes that take seconds ask nothing.
TEST_F(ExportWindowTest, ALongCustomExportSaysSoFirst) {
    QStringList questions;
    bool yes = false;
    // The answerer holds this test's variables by reference, which is why it is taken out again at
    // the end of the test.
    SetQuestionBoxAnswerer([&](QWidget*, const QString& question) {
        questions << question;
        return yes;
    });
    // Fills the dialog for a custom size by its width alone; the height follows with the aspect
    // kept.
    const auto custom = [&](QDialog& d, const char* name, int width, int frames) {
        FileField(d)->setText(QString::fromStdString(Path(name)));
        CountFrames(d, frames);
        auto* size = d.findChild<QComboBox*>("size");
        size->setCurrentIndex(size->findText("Custom"));
        d.findChild<QSpinBox*>("width")->setValue(width);
        PressOk(d);
    };
    bool stayed = false;
    ThroughTheDialog([&](QDialog& d) {
        custom(d, "huge.png", 16000, 1000);
        // The answer is No, so the dialog must still be open at this point.
        stayed = d.isVisible();
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(questions.size(), 1);
    // The height is 16000 * 31 / 45, about 11022.2. The time itself depends on the machine, so the
    // text is compared only up to it.
    EXPECT_TRUE(questions[0].startsWith("At 16000 x 11022 pixels, these 1000 frames may take about "))
        << questions[0].toStdString();
    EXPECT_FALSE(Exists("huge0001.png"));

    questions.clear();
    // The answer is still set to No, so this file could not appear if a question had been asked.
    ThroughTheDialog([&](QDialog& d) { custom(d, "small.mp4", 90, 2); });
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(Exists("small.mp4")) << errors.join(" ").toStdString();
    SetQuestionBoxAnswerer(nullptr);
}

// Nothing on the screen may show that a mask holds part of every frame
// still: the summary says so.
TEST_F(ExportWindowTest, TheSummaryNamesAnActiveMask) {
    // A mask of the view's size filled with 0 holds the whole picture still, hence 100% still in
    // the summary.
    window->MaskArrived(GreyPicture(45, 31, 0));
    Answer(Path("m.apng"), 1);
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    auto* summary = window->findChild<QLabel*>("exportSummary");
    // The summary label is made by the export, so it is checked before its text is read.
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().endsWith("; Mask: 100% still, 0% moving")) << summary->text().toStdString();
}

TEST_F(ExportWindowTest, AFinishedExportSaysWhatItWroteInTheStatusBar) {
    QStringList opened;
    bool canOpen = true;
    // Takes the place of the file manager, and canOpen decides whether starting it succeeds.
    window->exportHooks.openFolder = [&](const QString& folder) {
        opened << folder;
        return canOpen;
    };
    // Measured before the first export, as the status bar appears only with the first summary.
    const int height = window->height();
    Answer(Path("n.bmp"), 2);
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    // The window grows by its new status bar, once.
    const int grown = height + window->statusBar()->sizeHint().height();
    // The window grows so that the status bar takes no room from what was already there.
    EXPECT_EQ(window->height(), grown);
    auto* summary = window->findChild<QLabel*>("exportSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isVisibleTo(window.get()));
    // Two BMP frames of 45 x 31: 4270 bytes each, 8540 in all.
    EXPECT_TRUE(QRegularExpression(R"(^Exported "n0001\.bmp" to "n0002\.bmp": 2 frames, 8\.3 KiB in \d+\.\d s$)")
                    .match(summary->text())
                    .hasMatch())
        << summary->text().toStdString();
    window->findChild<QPushButton*>("exportOpenFolder")->click();
    // The button opens the folder that holds the files, not the first file in it.
    EXPECT_EQ(opened, QStringList{dir.path()});
    EXPECT_TRUE(notices.isEmpty());
    // With no file manager to open it, a notice says so and where the files are.
    canOpen = false;
    window->findChild<QPushButton*>("exportOpenFolder")->click();
    // The first click succeeded and left no notice, so the list holds just the one from this
    // click.
    EXPECT_EQ(notices, QStringList{"No file manager could be started to open the folder \"" +
                                   QDir::toNativeSeparators(dir.path()) + "\"."});

    Answer(Path("one.apng"), 1);
    window->ExportAnimation1->trigger();
    // The size is taken from the file on disk and formatted with the same one decimal, since the
    // length of a compressed file is not fixed here.
    const QString size = QLocale::c().formattedDataSize(QFileInfo(QString::fromStdString(Path("one.apng"))).size(), 1);
    // One frame gives one name and "1 frame", where the numbered export gave a range of names and
    // a plural.
    EXPECT_TRUE(summary->text().startsWith("Exported \"one.apng\": 1 frame, " + size + " in "))
        << summary->text().toStdString();
    // The bar is already there at the second export, so the height must not grow again.
    EXPECT_EQ(window->height(), grown);

    // An export that fails leaves no summary of an earlier one.
    Answer(Path("none/x.apng"), 2);
    window->ExportAnimation1->trigger();
    EXPECT_EQ(errors.size(), 1);
    // The label still exists, so it must have been hidden; an old text left standing would read as
    // if the failed export had worked.
    EXPECT_FALSE(summary->isVisibleTo(window.get()));
}

}  // namespace
}  // namespace ondulix::testing
