#include <gtest/gtest.h>

#include <QRect>
#include <QStringList>

// A failure shows Qt's texts as their letters and its rectangles, points
// and sizes as their figures in every test file, also in one that includes
// nothing to print them.
TEST(QtPrinters, ValuesPrintAsWhatTheyHold)
{
    struct Case {
        std::string printed;
        const char *expected;
    };
    const Case cases[] = {
        {testing::PrintToString(QString("Testing")), "\"Testing\""},
        {testing::PrintToString(QStringList{"Rig", "Other"}), "{\"Rig\", \"Other\"}"},
        {testing::PrintToString(QStringList{}), "{}"},
        {testing::PrintToString(QRect(498, 16, 280, 210)), "QRect(498,16 280x210)"},
        {testing::PrintToString(QRect(-4, 2, -1, 0)), "QRect(-4,2 -1x0)"},
        {testing::PrintToString(QRect()), "QRect(0,0 0x0)"},
        {testing::PrintToString(QPoint(20, -40)), "QPoint(20,-40)"},
        {testing::PrintToString(QSize(40, 30)), "QSize(40, 30)"},
        {testing::PrintToString(QSize()), "QSize(-1, -1)"},
        {testing::PrintToString(std::vector<QRect>{QRect(0, 0, 1, 2), QRect(3, 4, 5, 6)}),
         "{ QRect(0,0 1x2), QRect(3,4 5x6) }"},
        {testing::PrintToString(QList<QPoint>{QPoint(1, 2)}), "{ QPoint(1,2) }"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.printed, c.expected);
}
