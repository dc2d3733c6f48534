#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// The test program's own runtime folder, for Qt and for the sockets of the
// program's copies the tests start, which inherit it. Without one (as under
// CI, where no login session names one) both would make folders in the
// temporary folder that nobody removes. Removed with all it holds at the end.
class TestRuntimeFolder {
public:
    TestRuntimeFolder()
    {
        if (folder_.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder_.path()));
    }

private:
    // Short, so the sockets' paths fit into a socket address.
    QTemporaryDir folder_{QDir(QDir::tempPath()).filePath(QStringLiteral("runtime-XXXXXX"))};
};
