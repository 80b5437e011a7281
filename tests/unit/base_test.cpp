// The two containers the program uses instead of the C++ runtime's: held to what std::vector and
// std::wstring would give for the same steps.

#include "base/growing_array.h"
#include "base/wide_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Entry {
    int id;
    std::uint64_t value;
};

TEST(GrowingArrayTest, KeepsEveryItemInOrderAcrossGrowth)
{
    GrowingArray<Entry> array;
    std::vector<Entry> expected;
    // Past several doublings of the room, one item and several at a time.
    for (int i = 0; i < 300; ++i) {
        // Multiplying by i gives each entry its own 64-bit value, so a misplaced or half-copied
        // item shows up.
        Entry entry = {i, std::uint64_t{0x9E3779B97F4A7C15} * static_cast<std::uint64_t>(i)};
        // Every third step appends a pair through Append, the second entry with id -i, so the 300
        // steps make 100 pairs and 200 singles, 400 items in all.
        if (i % 3 == 0) {
            Entry pair[2] = {entry, {-i, entry.value + 1}};
            array.Append(pair, 2);
            expected.insert(expected.end(), pair, pair + 2);
        } else {
            array.push_back(entry);
            expected.push_back(entry);
        }
    }
    ASSERT_EQ(array.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(array[i].id, expected[i].id) << i;
        EXPECT_EQ(array[i].value, expected[i].value) << i;
    }
}

TEST(GrowingArrayTest, ResizeZeroesNewItemsAndClearKeepsNothing)
{
    GrowingArray<int> array;
    array.push_back(7);
    array.Resize(20);
    ASSERT_EQ(array.size(), 20u);
    EXPECT_EQ(array[0], 7);
    for (size_t i = 1; i < 20; ++i)
        EXPECT_EQ(array[i], 0) << i;
    // The array shrinks to one item and then grows back to three, and index 1 must read as zero
    // after regrowing.
    array.Resize(1);
    array.Resize(3); // what was cut off does not come back
    EXPECT_EQ(array[1], 0);
    array.clear();
    EXPECT_TRUE(array.empty());
    // An empty array must have begin equal to end.
    EXPECT_EQ(array.begin(), array.end());
}

TEST(GrowingArrayTest, MovingHandsTheItemsOver)
{
    GrowingArray<int> from;
    from.push_back(1);
    from.push_back(2);
    GrowingArray<int> to = std::move(from);
    // The moved-from array must be left empty, not sharing the items.
    EXPECT_TRUE(from.empty());
    ASSERT_EQ(to.size(), 2u);
    EXPECT_EQ(to[1], 2);
    // Assigning a fresh empty array drops the two items.
    to = GrowingArray<int>();
    EXPECT_TRUE(to.empty());
}

TEST(WideTextTest, AppendsAsWstringDoesAndStaysNullTerminated)
{
    const std::wstring long_piece(1000, L'字');
    // The empty pieces check that appending nothing still keeps the terminator. The total comes to
    // 0+6+0+2+1000+1 = 1009 characters.
    const std::vector<std::wstring> pieces = {L"", L"运行时出错!", L"", L"\r\n", long_piece, L"x"};
    WideText text;
    std::wstring expected;
    EXPECT_EQ(text.view(), expected);
    // Even before any append, c_str points at a terminator.
    EXPECT_EQ(text.c_str()[0], L'\0');
    for (const std::wstring& piece : pieces) {
        text.Append(piece);
        expected += piece;
        EXPECT_EQ(text.view(), expected);
        EXPECT_EQ(text.size(), expected.size());
        // The terminator one past size() is checked after every append, including after growth.
        EXPECT_EQ(text.c_str()[text.size()], L'\0');
    }
    EXPECT_TRUE(text == expected);
}

TEST(WideTextTest, ResizeGivesRoomAndTruncateKeepsWhatWasWritten)
{
    WideText text;
    wchar_t* buffer = text.Resize(5);
    ASSERT_EQ(text.size(), 5u);
    // Resize(5) gives five zeroed characters plus the terminator at index 5.
    for (size_t i = 0; i <= 5; ++i)
        EXPECT_EQ(buffer[i], L'\0') << i;
    buffer[0] = L'4';
    buffer[1] = L'2';
    // Truncate(2) keeps "42" and puts the terminator at index 2.
    text.Truncate(2);
    EXPECT_EQ(text.view(), L"42");
    EXPECT_EQ(text.c_str()[2], L'\0');
    text.Truncate(7); // longer than it is: nothing changes
    EXPECT_EQ(text.view(), L"42");
    text.Truncate(0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.c_str()[0], L'\0');
}

} // namespace
