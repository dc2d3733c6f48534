#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// A test of a test program, run as ctest runs it.
struct RunCase {
    const char *name;
    const char *program; // none: this one
    const char *filter;
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

QStringList everythingIn(const QString &folder_)
{
    QStringList names;
    QDirIterator it(folder_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder_).relativeFilePath(it.next());
    return names;
}

} // namespace

class TestPrograms : public ::testing::TestWithParam<RunCase> {};

// Where the environment names no runtime folder (as under CI, where no login
// session does), a test leaves the temporary folder and the home folder as it
// found them, also one that starts the program or opens its sockets.
TEST_P(TestPrograms, LeaveTheTemporaryAndHomeFoldersAsTheyFoundThem)
{
    const RunCase &c = GetParam();
    // Short, as the program's sockets go into it when there is no runtime folder.
    QTemporaryDir temporary(QDir(QDir::tempPath()).filePath(QStringLiteral("t-XXXXXX"))), home;
    ASSERT_TRUE(temporary.isValid() && home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.remove(name);
    environment.insert("TMPDIR", temporary.path());
    environment.insert("HOME", home.path());
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(c.program ? QString::fromLocal8Bit(c.program) : QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + c.filter});
    const bool ended = run.waitForFinished(120000);
    if (!ended) {
        run.kill();
        run.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(run.readAll());
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
    EXPECT_EQ(everythingIn(temporary.path()), QStringList());
    EXPECT_EQ(everythingIn(home.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TestPrograms,
    ::testing::Values(
        RunCase{"SocketsOfItsOwn", nullptr, "HandOver.NobodyListening"},
        RunCase{"ASecondStartItRuns", nullptr, "EntrySecondStart.HandsItsFileOverAndEndsWithZero"},
        RunCase{"TheProgramAsAProcessOfItsOwn", nullptr,
                "SubmissionProcess.ASecondStartPutsTheRunningCopyIntoSubmissionMode"},
        RunCase{"TheViewerLibrary", SCORVISTA_VIEWER_TESTS, "ViewerDialog.SampleMachineShowsItsTreeAndSummary"}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });
