// The controls to and from the lines of a settings file: the 57 frozen lines,
// the named lines after them, and the check of a file's shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/engine/int_text.h"
#include "app/engine/settings.h"
#include "engine_fixture.h"

namespace ondulix::testing {
namespace {

const std::vector<std::string> kDefaults = {
    "1",    "2",   "3",    "4",   "5",  "6",    "7", "2",    "2",    "-128", "128", "2",   "128", "-128", "2",
    "-200", "100", "3",    "1",   "0",  "6",    "2", "-180", "-80",  "1",    "-20", "128", "1",   "28",   "-100",
    "2",    "12",  "-200", "128", "20", "-100", "2", "1",    "-150", "1",    "85",  "64",  "2",   "-100", "-64",
    "150",  "2",   "50",   "0",   "1",  "0",    "0", "0",    "1",    "1",    "0",   "0"};

// The 57 lines, then each named setting's line.
SettingsLines WithNamedDefaults(SettingsLines lines) {
    lines.push_back("smooth=0");
    return lines;
}

TEST_F(EngineTest, DefaultsCollectInFileOrder) {
    ASSERT_EQ(kDefaults.size(), 57u);
    EXPECT_EQ(CollectSettings(panel), WithNamedDefaults(kDefaults));
}

TEST_F(EngineTest, ApplyingTheCurrentSettingsRunsNoHandler) {
    ApplySettings(panel, CollectSettings(panel));
    EXPECT_TRUE(spinChanges.empty());
    EXPECT_TRUE(boxChanges.empty());
}

TEST_F(EngineTest, BoxIsCheckedOnlyByExactlyOne) {
    for (const char* line : {"0", "01", "true", "", "1 "}) {
        auto lines = kDefaults;
        lines[49] = line;  // cbBoth
        ApplySettings(panel, lines);
        EXPECT_FALSE(panel.BoxChecked(BoxId::cbBoth)) << "'" << line << "'";
        lines[49] = "1";
        ApplySettings(panel, lines);
        EXPECT_TRUE(panel.BoxChecked(BoxId::cbBoth));
    }
}

TEST_F(EngineTest, SpinLinesFollowTheSpinRules) {
    auto lines = kDefaults;
    lines[0] = "9";
    lines[6] = "1";
    ApplySettings(panel, lines);
    EXPECT_EQ(panel.SpinValue(1), 7);
    EXPECT_EQ(panel.SpinText(1), "7");
    EXPECT_EQ(panel.SpinValue(7), 1);

    lines = kDefaults;
    lines[6] = "0";
    ApplySettings(panel, lines);
    EXPECT_EQ(panel.SpinValue(7), 1);
    EXPECT_EQ(panel.SpinValue(1), 7);

    lines = CollectSettings(panel);
    lines[6] = "q";  // not a number: the position stays
    spinChanges.clear();
    ApplySettings(panel, lines);
    EXPECT_EQ(panel.SpinValue(7), 1);
    EXPECT_EQ(panel.SpinText(7), "1");
    EXPECT_TRUE(spinChanges.empty());
}

struct OrderCase {
    std::vector<std::string> lines;
    std::vector<int> positions;
};

class OrderLinesTest : public EngineTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderLinesTest, LeavesAPermutation) {
    auto lines = kDefaults;
    std::copy(GetParam().lines.begin(), GetParam().lines.end(), lines.begin());
    ApplySettings(panel, lines);
    std::vector<int> positions, order;
    for (int e = 1; e <= 7; ++e) {
        positions.push_back(panel.SpinValue(e));
        order.push_back(engine.order[static_cast<std::size_t>(e)]);
    }
    EXPECT_EQ(positions, GetParam().positions);
    EXPECT_EQ(order, GetParam().positions);
}

INSTANTIATE_TEST_SUITE_P(Settings, OrderLinesTest,
                         ::testing::Values(OrderCase{{"7", "6", "5", "4", "3", "2", "1"}, {7, 6, 5, 4, 3, 2, 1}},
                                           OrderCase{{"2", "2", "3", "4", "5", "6", "7"}, {1, 2, 3, 4, 5, 6, 7}},
                                           OrderCase{{"3", "3", "3", "4", "5", "6", "7"}, {2, 1, 3, 4, 5, 6, 7}}));

TEST_F(EngineTest, ShortFileEmptiesTheRest) {
    std::vector<std::string> lines(kDefaults.begin(), kDefaults.begin() + 50);
    panel.SetBoxChecked(BoxId::cbSwizzle, true);
    ApplySettings(panel, lines);
    EXPECT_TRUE(panel.BoxChecked(BoxId::cbBoth));  // line 50
    for (int b = 2; b < 9; ++b) EXPECT_FALSE(panel.BoxChecked(static_cast<BoxId>(b))) << b;

    // Only spin lines: the fields become empty, the spin edits keep their values.
    ApplySettings(panel, {"2"});
    EXPECT_EQ(panel.SpinValue(1), 2);
    EXPECT_EQ(panel.SpinText(3), "");
    EXPECT_EQ(panel.SpinValue(3), 3);
    EXPECT_EQ(panel.FieldText(FieldId::fxInterval), "");
}

// Lines past the 57th that name nothing this program knows change nothing:
// as a program of today reads a file from a later one.
TEST_F(EngineTest, LongFileLoadsAsItsFirst57Lines) {
    auto lines = kDefaults;
    lines[53] = "0";
    auto longer = lines;
    longer.insert(longer.end(), {"1", "1", "1", "mask=waves.mask.png", "cbWaves=1", "=1", ""});
    ApplySettings(panel, longer);
    EXPECT_EQ(CollectSettings(panel), WithNamedDefaults(lines));
}

TEST_F(EngineTest, FieldLinesAreTakenUnchecked) {
    auto lines = kDefaults;
    lines[7] = "two";
    ApplySettings(panel, lines);
    EXPECT_EQ(panel.FieldText(FieldId::fxBothUpDown), "two");
    EXPECT_THROW(Preview(), ConversionError);
}

// A file saved by the program before any setting was named: the order
// changed (one emptied), fields with odd texts, boxes changed. It must load
// into the same controls (Smooth Motion off, as before it existed) and save
// again as the same 57 lines, byte for byte, with the named lines after them.
const std::string kSavedFile =
    "7\r\n2\r\n5\r\n\r\n3\r\n6\r\n1\r\n"                        // order
    "3\r\n2\r\n-128\r\n128\r\n2\r\n128\r\n-128\r\n2\r\n"        // SineWave Both
    "-200\r\n100\r\n3\r\ntwo\r\n"                               // SineWave Up/Down
    "0\r\n6\r\n2\r\n\r\n"                                       // SineWave Left/Right
    "-80\r\n1\r\n-20\r\n 64\r\n1\r\n28\r\n-100\r\n2\r\n12\r\n"  // Waves
    "-200\r\n128\r\n20\r\n-100\r\n2\r\n1\r\n"                   // Water Self
    "-150\r\n1\r\n85\r\n64\r\n2\r\n-100\r\n"                    // Water Buffer
    "-64\r\n150\r\n-0\r\n"                                      // QuibSwizzle
    "20\r\n"                                                    // step interval
    "1\r\n0\r\n0\r\n0\r\n1\r\n1\r\n1\r\n0\r\n1\r\n";            // check boxes

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The bytes "Save Settings" writes for the lines.
std::string SavedBytes(const SettingsLines& lines) {
    const std::string path = ::testing::TempDir() + "ondulix-settings-test.onx";
    WriteSettingsFile(path, lines);
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

TEST_F(EngineTest, AFileSavedBeforeNamedSettingsLoadsIntoTheSameControls) {
    const SettingsLines lines = ParseSettingsLines(Bytes(kSavedFile));
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(CheckSettingsShape(lines), std::nullopt);
    ApplySettings(panel, lines);

    std::vector<int> positions;
    for (int e = 1; e <= 7; ++e) positions.push_back(panel.SpinValue(e));
    EXPECT_EQ(positions, (std::vector<int>{7, 2, 5, 4, 3, 6, 1}));
    EXPECT_EQ(engine.order, (std::array<std::int32_t, 8>{0, 7, 2, 5, 4, 3, 6, 1}));
    EXPECT_EQ(panel.SpinText(4), "");
    EXPECT_EQ(Text(FieldId::fxBothUpDown), "3");
    EXPECT_EQ(Text(FieldId::fxUDPks), "two");
    EXPECT_EQ(Text(FieldId::fxLRT), "");
    EXPECT_EQ(Text(FieldId::fxWvlF), " 64");
    EXPECT_EQ(Text(FieldId::fxSwzInc), "-0");
    EXPECT_EQ(Text(FieldId::fxInterval), "20");
    std::string boxes;
    for (int b = 0; b < kBoxCount; ++b) boxes += panel.BoxChecked(static_cast<BoxId>(b)) ? '1' : '0';
    EXPECT_EQ(boxes, "1000111010");

    // Saved again: the same bytes, then the named lines.
    EXPECT_EQ(SavedBytes(CollectSettings(panel)), kSavedFile + "smooth=0\r\n");
}

// The frozen lines name every control the control tables hold, once.
TEST(FrozenSettingsLines, NameEachControlOnce) {
    std::vector<std::string> names;
    for (const SettingsControl& c : kFrozenSettingsLines) {
        switch (c.kind) {
            case SettingsControl::Kind::Order:
                names.push_back("se" + std::to_string(c.id));
                break;
            case SettingsControl::Kind::Field:
                names.push_back(Info(static_cast<FieldId>(c.id)).name);
                break;
            case SettingsControl::Kind::Box:
                names.push_back(Info(static_cast<BoxId>(c.id)).name);
                break;
            case SettingsControl::Kind::None:
                names.push_back("?");
                break;
        }
    }
    EXPECT_EQ(names.front(), "se1");
    EXPECT_EQ(names[7], "fxBothUpDown");
    EXPECT_EQ(names[42], "fxBfrLRinc");
    EXPECT_EQ(names[47], "fxInterval");
    EXPECT_EQ(names[48], "cbReflect");
    EXPECT_EQ(names.back(), "cbBfrShow");
    // A control added since has its line by name only.
    EXPECT_FALSE(settings_checks::EveryControlHasOneLine({}));
    EXPECT_TRUE(settings_checks::EveryControlHasOneLine(kNamedSettings));
}

// A panel with one setting the control tables do not hold, as a motion mask's
// file name would be.
struct MaskPanel : MemoryPanel {
    std::string mask = "start.mask.png";
    int maskWrites = 0;
};

std::string MaskOf(const ControlPanel& panel) { return static_cast<const MaskPanel&>(panel).mask; }
void PutMask(ControlPanel& panel, const std::string& value) {
    auto& p = static_cast<MaskPanel&>(panel);
    p.mask = value;
    ++p.maskWrites;
}

constexpr std::array<NamedSetting, 2> kTestNamed{{
    {.name = "mask", .initial = "", .read = MaskOf, .write = PutMask},
    // A table control given a named line, as a field added later would be.
    {.name = "interval", .control = ControlOf(FieldId::fxInterval)},
}};
static_assert(settings_checks::NamedRowsAreWellFormed(kTestNamed));
static_assert(!settings_checks::NamedRowsAreWellFormed(std::array<NamedSetting, 2>{
    {{.name = "a", .control = ControlOf(FieldId::fxInterval)}, {.name = "a", .control = ControlOf(BoxId::cbBoth)}}}));
static_assert(!settings_checks::NamedRowsAreWellFormed(std::array<NamedSetting, 1>{
    {{.name = "a=b", .control = ControlOf(FieldId::fxInterval)}}}));
static_assert(!settings_checks::NamedRowsAreWellFormed(std::array<NamedSetting, 1>{{{.name = "mask"}}}));

TEST(NamedSettings, AreWrittenAfterThe57LinesAndReadBackByName) {
    MaskPanel panel;
    panel.mask = "waves.mask.png";
    panel.SetFieldText(FieldId::fxInterval, "20");
    const SettingsLines lines = CollectSettings(panel, kTestNamed);
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(SettingsLines(lines.begin(), lines.begin() + 57), CollectSettings(panel, {}));
    EXPECT_EQ(lines[57], "mask=waves.mask.png");
    EXPECT_EQ(lines[58], "interval=20");

    // Through a file into a panel at start-up: the same lines again.
    const std::string path = ::testing::TempDir() + "ondulix-named-settings.onx";
    WriteSettingsFile(path, lines);
    MaskPanel loaded;
    ApplySettings(loaded, ReadSettingsLines(path), kTestNamed);
    std::filesystem::remove(path);
    EXPECT_EQ(loaded.mask, "waves.mask.png");
    EXPECT_EQ(CollectSettings(loaded, kTestNamed), lines);

    // Loading what the panel holds writes nothing.
    loaded.maskWrites = 0;
    ApplySettings(loaded, lines, kTestNamed);
    EXPECT_EQ(loaded.maskWrites, 0);
}

TEST(NamedSettings, ReadRules) {
    struct Case {
        const char* name;
        SettingsLines named;  // the lines after the 57th
        std::string mask;
        std::string interval;
    };
    // The 57th line gives the interval "20"; a missing "interval" line puts its start-up "50".
    const Case cases[] = {
        {"no named lines: the defaults", {}, "", "50"},
        {"unknown names and lines without a name pass",
         {"motion=1", "mask", "=x.png", "", "mask=a.png"},
         "a.png",
         "50"},
        {"the last line of a name counts", {"mask=a.png", "interval=7", "mask=b.png"}, "b.png", "7"},
        {"a value keeps its \"=\" and blanks", {"mask= a=b.png "}, " a=b.png ", "50"},
        {"names are exact", {"Mask=a.png", "mask =b.png", " mask=c.png"}, "", "50"},
        {"an empty value", {"mask="}, "", "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsLines lines = kDefaults;
        lines[47] = "20";
        lines.insert(lines.end(), c.named.begin(), c.named.end());
        MaskPanel panel;
        ApplySettings(panel, lines, kTestNamed);
        EXPECT_EQ(panel.mask, c.mask);
        EXPECT_EQ(panel.FieldText(FieldId::fxInterval), c.interval);
    }

    // A named line among the first 57 is the text of that line's control.
    SettingsLines lines = kDefaults;
    lines[7] = "mask=a.png";
    MaskPanel panel;
    ApplySettings(panel, lines, kTestNamed);
    EXPECT_EQ(panel.mask, "");
    EXPECT_EQ(panel.FieldText(FieldId::fxBothUpDown), "mask=a.png");

    // A file cut short still gives the named settings their defaults.
    panel.mask = "old.mask.png";
    ApplySettings(panel, {"1", "2"}, kTestNamed);
    EXPECT_EQ(panel.mask, "");
}

// Smooth Motion's line "smooth=1" or "smooth=0" after the 57 lines: saved
// and loaded back through a file.
TEST(SmoothMotionSetting, RoundTripsThroughAFile) {
    const std::string path = ::testing::TempDir() + "ondulix-smooth.onx";
    for (const bool smooth : {true, false}) {
        MemoryPanel saved;
        saved.SetBoxChecked(BoxId::cbSmooth, smooth);
        const SettingsLines lines = CollectSettings(saved);
        ASSERT_EQ(lines.size(), 58u);
        EXPECT_EQ(lines[57], smooth ? "smooth=1" : "smooth=0");
        WriteSettingsFile(path, lines);
        MemoryPanel loaded;
        loaded.SetBoxChecked(BoxId::cbSmooth, !smooth);
        EXPECT_TRUE(ApplySettings(loaded, ReadSettingsLines(path)).empty());
        EXPECT_EQ(loaded.BoxChecked(BoxId::cbSmooth), smooth);
    }
    std::filesystem::remove(path);
}

// A file without the line (every file from before it) loads as off. A value
// other than "0" or "1" is told and leaves the box as it was, and the rest of
// the file loads all the same; the file still has the shape of a settings
// file, so loading it asks nothing first.
TEST(SmoothMotionSetting, ReadRules) {
    struct Case {
        const char* name;
        SettingsLines named;  // the lines after the 57th
        bool before;          // the box before loading
        bool after;
        const char* value;  // the value told as not loaded, if any
    };
    const Case cases[] = {
        {"no line: off", {}, true, false, nullptr},
        {"on", {"smooth=1"}, false, true, nullptr},
        {"off", {"smooth=0"}, true, false, nullptr},
        {"the last line counts", {"smooth=1", "mask=a.png", "smooth=0"}, true, false, nullptr},
        {"a bad line before a good one", {"smooth=2", "smooth=1"}, false, true, nullptr},
        {"names are exact", {"Smooth=1", "smooth =1", " smooth=1"}, true, false, nullptr},
        {"a word", {"smooth=yes"}, true, true, "yes"},
        {"a word, off before", {"smooth=true"}, false, false, "true"},
        {"a leading zero", {"smooth=01"}, true, true, "01"},
        {"a blank after the 1", {"smooth=1 "}, false, false, "1 "},
        {"an empty value", {"smooth="}, true, true, ""},
        {"a good line before a bad one", {"smooth=1", "smooth=x"}, false, false, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsLines lines = kDefaults;
        lines[47] = "20";  // the step interval
        lines[55] = "1";   // QuibSwizzle ticked
        lines.insert(lines.end(), c.named.begin(), c.named.end());
        MemoryPanel panel;
        panel.SetBoxChecked(BoxId::cbSmooth, c.before);
        const std::vector<NamedSettingProblem> problems = ApplySettings(panel, lines);
        EXPECT_EQ(panel.BoxChecked(BoxId::cbSmooth), c.after);
        EXPECT_EQ(panel.FieldText(FieldId::fxInterval), "20");
        EXPECT_TRUE(panel.BoxChecked(BoxId::cbSwizzle));
        EXPECT_EQ(CheckSettingsShape(lines), std::nullopt);
        if (c.value == nullptr) {
            EXPECT_TRUE(problems.empty());
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].Message("/notes/scene.onx"),
                      "The setting \"smooth\" in \"scene.onx\" was not loaded: its value \"" + std::string(c.value) +
                          "\" is not a check box state, 0 or 1.");
        }
    }
}

// Every named line of a table control is held to what its control can show,
// an order spin edit's as the 57th lines are; a field's takes any text. Each
// bad one is told, in table order, and quoted as the shape question quotes.
TEST(NamedSettings, BadValuesAreToldAndLeaveTheirControl) {
    constexpr std::array<NamedSetting, 3> named{{
        {.name = "place", .control = OrderOf(Effect::Waves)},
        {.name = "interval", .control = ControlOf(FieldId::fxInterval)},
        {.name = "reflect", .control = ControlOf(BoxId::cbReflect)},
    }};
    SettingsLines lines = kDefaults;
    lines.insert(lines.end(), {"reflect=on\t", "place=8", "interval=fast"});
    MemoryPanel panel;
    const std::vector<NamedSettingProblem> problems = ApplySettings(panel, lines, named);
    EXPECT_EQ(panel.SpinValue(4), 4);
    EXPECT_EQ(panel.FieldText(FieldId::fxInterval), "fast");
    EXPECT_FALSE(panel.BoxChecked(BoxId::cbReflect));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].Message("p.onx"),
              "The setting \"place\" in \"p.onx\" was not loaded: its value \"8\" is not an order position 1..7.");
    EXPECT_EQ(problems[1].Message("p.onx"),
              "The setting \"reflect\" in \"p.onx\" was not loaded: its value \"on?\" is not a check box state, 0 "
              "or 1.");
}

TEST(SettingsShape, NamesTheFirstLineThatDoesNotFit) {
    struct Case {
        const char* name;
        SettingsLines lines;
        std::optional<SettingsShapeProblem> problem;
        const char* message;
    };
    const auto with = [](std::initializer_list<std::pair<int, const char*>> changes) {
        SettingsLines lines = kDefaults;
        for (const auto& [line, text] : changes) lines[static_cast<std::size_t>(line - 1)] = text;
        return lines;
    };
    const char* order = "an order position 1..7";
    const char* box = "a check box state, 0 or 1";
    const std::string prefix = "The file \"/notes/list.onx\" does not have the shape of a settings file: ";
    const Case cases[] = {
        {"a shopping list",
         {"milk", "2 eggs", "bread"},
         SettingsShapeProblem{1, order, "milk"},
         "line 1 holds \"milk\" where a settings file holds an order position 1..7."},
        {"an empty file",
         {},
         SettingsShapeProblem{1, order, std::nullopt},
         "it is empty, where a settings file has 57 lines."},
        {"cut short", SettingsLines(kDefaults.begin(), kDefaults.begin() + 50),
         SettingsShapeProblem{51, box, std::nullopt}, "it ends after line 50, where a settings file has 57 lines."},
        {"one line short", SettingsLines(kDefaults.begin(), kDefaults.begin() + 56),
         SettingsShapeProblem{57, box, std::nullopt}, "it ends after line 56, where a settings file has 57 lines."},
        {"an order position out of range", with({{3, "8"}}), SettingsShapeProblem{3, order, "8"},
         "line 3 holds \"8\" where a settings file holds an order position 1..7."},
        {"an order line that is no number", with({{7, "seven"}, {50, "x"}}), SettingsShapeProblem{7, order, "seven"},
         "line 7 holds \"seven\" where a settings file holds an order position 1..7."},
        {"a check box line that is no state", with({{52, "true"}}), SettingsShapeProblem{52, box, "true"},
         "line 52 holds \"true\" where a settings file holds a check box state, 0 or 1."},
        {"an empty check box line", with({{57, ""}}), SettingsShapeProblem{57, box, ""},
         "line 57 is empty where a settings file holds a check box state, 0 or 1."},
        {"a long line with control characters", with({{49, "\t1234567890123456789012345678901234567890"}}),
         SettingsShapeProblem{49, box, "\t1234567890123456789012345678901234567890"},
         "line 49 holds \"?123456789012345678901234567890123456789...\" where a settings file holds a check box "
         "state, 0 or 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SettingsShapeProblem> problem = CheckSettingsShape(c.lines);
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->line, c.problem->line);
        EXPECT_EQ(problem->expected, c.problem->expected);
        EXPECT_EQ(problem->found, c.problem->found);
        EXPECT_EQ(problem->Message("/notes/list.onx"), prefix + c.message);
    }
}

TEST(SettingsShape, EveryFileTheProgramWritesFits) {
    const std::vector<std::pair<const char*, SettingsLines>> fitting = {
        {"the start-up settings", kDefaults},
        {"a saved file", ParseSettingsLines(Bytes(kSavedFile))},
        {"emptied order boxes and fields",
         [] {
             SettingsLines lines = kDefaults;
             for (std::size_t i = 0; i < 48; ++i) lines[i] = "";
             return lines;
         }()},
        {"order lines as a spin edit reads them",
         [] {
             SettingsLines lines = kDefaults;
             lines[0] = " 7";
             lines[1] = "+2";
             lines[2] = "03";
             return lines;
         }()},
        {"named lines after the 57th",
         [] {
             SettingsLines lines = kDefaults;
             lines.insert(lines.end(), {"mask=a.png", "anything at all", ""});
             return lines;
         }()},
    };
    for (const auto& [name, lines] : fitting) EXPECT_EQ(CheckSettingsShape(lines), std::nullopt) << name;
}

}  // namespace
}  // namespace ondulix::testing
