/*
 * Gives gtest printers for the Qt value types declared in qtprint.h, writing each as readable
 * text. Strings are quoted, lists are braced and comma-separated, and rectangles, points and sizes
 * follow Qt's debug-stream form.
 */
#include "qtprint.h"

#include <QRect>
#include <QString>
#include <QStringList>

void PrintTo(const QString &text_, std::ostream *os_)
{
    *os_ << '"' << text_.toStdString() << '"';
}

void PrintTo(const QStringList &texts_, std::ostream *os_)
{
    *os_ << '{';
    // The first item gets no separator before it, so an empty list prints {}.
    for (qsizetype i = 0; i < texts_.size(); ++i)
        *os_ << (i ? ", \"" : "\"") << texts_.at(i).toStdString() << '"';
    *os_ << '}';
}

void PrintTo(const QRect &rect_, std::ostream *os_)
{
    *os_ << "QRect(" << rect_.x() << ',' << rect_.y() << ' ' << rect_.width() << 'x' << rect_.height() << ')';
}

void PrintTo(const QPoint &point_, std::ostream *os_)
{
    *os_ << "QPoint(" << point_.x() << ',' << point_.y() << ')';
}

void PrintTo(const QSize &size_, std::ostream *os_)
{
    *os_ << "QSize(" << size_.width() << ", " << size_.height() << ')';
}
