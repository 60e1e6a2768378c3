#include <gtest/gtest.h>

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

TEST_F(EngineTest, DefaultsCollectInFileOrder) {
    ASSERT_EQ(kDefaults.size(), 57u);
    EXPECT_EQ(CollectSettings(panel), kDefaults);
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

TEST_F(EngineTest, LongFileLoadsAsItsFirst57Lines) {
    auto lines = kDefaults;
    lines[53] = "0";
    auto longer = lines;
    longer.insert(longer.end(), {"1", "1", "1"});
    ApplySettings(panel, longer);
    EXPECT_EQ(CollectSettings(panel), lines);
}

TEST_F(EngineTest, FieldLinesAreTakenUnchecked) {
    auto lines = kDefaults;
    lines[7] = "two";
    ApplySettings(panel, lines);
    EXPECT_EQ(panel.FieldText(FieldId::fxBothUpDown), "two");
    EXPECT_THROW(Preview(), ConversionError);
}

}  // namespace
}  // namespace ondulix::testing
