#pragma once

#include <ostream>

// Readable failures. Every source of app_tests is compiled with this header
// first (see tests/CMakeLists.txt): a gtest printer instantiated without it
// prints a value as bytes, and the linker keeps any one of the instances.
// It names Qt's types without including Qt, whose keywords would come before
// headers that use them as names.
class QString;
template <typename T>
class QList;
class QRect;
class QPoint;
class QSize;

void PrintTo(const QString &text_, std::ostream *os_);
void PrintTo(const QList<QString> &texts_, std::ostream *os_);
// As Qt's debug stream writes them: QRect(x,y wxh), QPoint(x,y), QSize(w, h).
void PrintTo(const QRect &rect_, std::ostream *os_);
void PrintTo(const QPoint &point_, std::ostream *os_);
void PrintTo(const QSize &size_, std::ostream *os_);
