#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "spinuntil.h"
#include "Cp1252.h"
#include "modalforms.h"
#include "openfixture.h"
#include "qtprint.h"
#include "settingskeys.h"
#include "submission.h"
#include "submitform.h"
#include "uplinkmfc.h"

namespace {

QByteArray bytesOf(const QString &path_)
{
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray textBytes(const std::vector<std::string> &lines_)
{
    QByteArray bytes;
    for (const std::string &line : lines_)
        bytes += QByteArray::fromStdString(line) + "\r\n";
    return bytes;
}

// A small project file for the library alone, or one of size_ bytes: the
// library sends what it is given.
QString writeProbeProject(const QTemporaryDir &folder_, qint64 size_ = 0)
{
    const QString projectFile = folder_.filePath("scv1.tmp");
    QFile file(projectFile);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    if (size_ > 0) {
        QByteArray bytes(size_, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 4096) & 0xFF);
        EXPECT_EQ(file.write(bytes), size_);
        return projectFile;
    }
    const Bytes image = image::build(image::basicItems("Probe"));
    file.write(reinterpret_cast<const char *>(image.data()), qint64(image.size()));
    return projectFile;
}

// One HTTP request as it arrived.
struct Request {
    QByteArray requestLine;
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QString modalWindow; // the client's modal window meanwhile
};

// The request at the start of buffer_ once all of it is there: its headers
// and as many bytes as they announce.
std::optional<Request> wholeRequest(const QByteArray &buffer_)
{
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    Request request;
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    request.requestLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = request.headers[QByteArray("content-length")].toLongLong();
    if (buffer_.size() < end + 4 + length)
        return std::nullopt;
    request.body = buffer_.mid(end + 4, length);
    return request;
}

// An upload service on the loopback address: takes each request whole and
// answers it as told.
class UploadServer : public QObject {
public:
    enum class Answer {
        Ok,
        Error,
        Never,
        NotHttp,      // bytes of another protocol, the connection left open
        Close,        // the connection closed without a word
        Unauthorized, // 401 with a challenge for a password
        Raw,          // the bytes given, then the connection closed
        Reset,        // the connection reset once the request is in
        ResetOnHead,  // the connection reset once the request's head is in
        ResetOnData,  // the connection reset once any bytes came, such as a TLS greeting
        RawOnData,    // the bytes given once any bytes came, then the connection closed
        RawHeld,      // the bytes given, the connection left open
        Endless,      // the bytes given over and over, as fast as the client takes them
        Trickle,      // the bytes given over and over, a byte every 50 ms
    };

    explicit UploadServer(Answer answer_ = Answer::Ok, QByteArray raw_ = {},
                          const QHostAddress &address_ = QHostAddress(QHostAddress::LocalHost))
        : answer(answer_), raw(std::move(raw_))
    {
        EXPECT_TRUE(server.listen(address_, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                take(socket);
        });
    }

    quint16 port() const { return server.serverPort(); }
    QString host() const
    {
        const QHostAddress address = server.serverAddress();
        return (address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + address.toString() + ']'
                                                                    : address.toString()) +
               ':' + QString::number(port());
    }

    // Once the client's call has ended: runs the event loop until every
    // connection that came in is taken and closed, so that a late second
    // post is counted before the test looks.
    void waitUntilIdle()
    {
        EXPECT_TRUE(spinUntil([&] {
            // Takes a connection the event loop has not been told of yet.
            if (server.waitForNewConnection(0))
                return false;
            return std::none_of(sockets.begin(), sockets.end(), [](const QPointer<QTcpSocket> &s_) {
                return s_ && s_->state() != QAbstractSocket::UnconnectedState;
            });
        })) << "the server is still busy";
    }

    std::vector<Request> requests;
    int connections = 0;
    // As a proxy: a CONNECT is answered with a tunnel, and what comes
    // through it is answered as told, or passed on to the relay port.
    bool grantsTunnel = false;
    QByteArray tunnelAnswer = "HTTP/1.1 200 Connection established\r\n\r\n";
    quint16 relayPort = 0;
    QByteArray relayed; // what the client sent through the tunnel
    // Called once each request is answered, while the client waits for the answer.
    std::function<void()> answered;

private:
    void take(QTcpSocket *socket_)
    {
        ++connections;
        sockets.emplace_back(socket_);
        auto buffer = std::make_shared<QByteArray>();
        auto tunnelled = std::make_shared<bool>(false);
        connect(socket_, &QTcpSocket::readyRead, this, [this, socket_, buffer, tunnelled] {
            buffer->append(socket_->readAll());
            const bool connecting = grantsTunnel && !*tunnelled;
            if (answer == Answer::ResetOnData && !connecting) {
                reset(socket_);
                return;
            }
            if (answer == Answer::RawOnData && !connecting) {
                disconnect(socket_, &QTcpSocket::readyRead, this, nullptr);
                socket_->write(raw);
                socket_->flush();
                socket_->disconnectFromHost();
                return;
            }
            if (answer == Answer::ResetOnHead && buffer->contains("\r\n\r\n")) {
                reset(socket_);
                return;
            }
            std::optional<Request> request = wholeRequest(*buffer);
            if (!request)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            request->modalWindow = modal ? modal->objectName() : QString();
            requests.push_back(*request);
            if (connecting) {
                *tunnelled = true;
                buffer->clear();
                socket_->write(tunnelAnswer);
                if (relayPort != 0) {
                    disconnect(socket_, &QTcpSocket::readyRead, this, nullptr);
                    relay(socket_);
                }
                return;
            }
            disconnect(socket_, &QTcpSocket::readyRead, this, nullptr);
            switch (answer) {
            case Answer::Never:
            case Answer::ResetOnHead:
            case Answer::ResetOnData:
            case Answer::RawOnData:
                return;
            case Answer::RawHeld:
                socket_->write(raw);
                return;
            case Answer::Endless:
                connect(socket_, &QTcpSocket::bytesWritten, socket_, [this, socket_] {
                    if (socket_->bytesToWrite() < 4 * raw.size())
                        socket_->write(raw);
                });
                socket_->write(raw);
                return;
            case Answer::Trickle: {
                auto *timer = new QTimer(socket_);
                connect(timer, &QTimer::timeout, socket_, [this, socket_, at = qsizetype(0)]() mutable {
                    socket_->write(raw.mid(at++ % raw.size(), 1));
                });
                connect(socket_, &QAbstractSocket::disconnected, timer, &QTimer::stop);
                timer->start(50);
                return;
            }
            case Answer::Reset:
                reset(socket_);
                return;
            case Answer::NotHttp:
                socket_->write("SSH-2.0-OpenSSH_9.2p1\r\n\r\n");
                return;
            case Answer::Close:
                break;
            case Answer::Ok:
                socket_->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
                               "Connection: close\r\n\r\nOK");
                break;
            case Answer::Error:
                socket_->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                break;
            case Answer::Unauthorized:
                socket_->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"results\"\r\n"
                               "Content-Length: 0\r\nConnection: close\r\n\r\n");
                break;
            case Answer::Raw:
                socket_->write(raw);
                break;
            }
            socket_->flush();
            if (answered)
                answered();
            socket_->disconnectFromHost();
        });
    }

    // Passes what comes through the tunnel on to the relay port and back.
    void relay(QTcpSocket *socket_)
    {
        auto *target = new QTcpSocket(socket_);
        sockets.emplace_back(target);
        target->connectToHost(QHostAddress::LocalHost, relayPort);
        connect(socket_, &QTcpSocket::readyRead, target, [this, socket_, target] {
            const QByteArray bytes = socket_->readAll();
            relayed += bytes;
            target->write(bytes);
        });
        connect(target, &QTcpSocket::readyRead, socket_, [socket_, target] { socket_->write(target->readAll()); });
        connect(target, &QTcpSocket::disconnected, socket_, &QTcpSocket::disconnectFromHost);
        connect(socket_, &QTcpSocket::disconnected, target, &QTcpSocket::disconnectFromHost);
    }

    // Closed at once, with what the client sent still unread: the system
    // answers the client with a reset.
    static void reset(QTcpSocket *socket_)
    {
        const linger now{1, 0};
        setsockopt(int(socket_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        socket_->abort();
    }

    Answer answer;
    QByteArray raw;
    QTcpServer server;
    std::vector<QPointer<QTcpSocket>> sockets;
};

// One part of a multipart form.
struct FormPart {
    QList<QByteArray> headers;
    QByteArray body;
};

// The parts of a multipart/form-data body; empty when it is not one. The
// body is then rebuilt from them, so nothing may stand outside the parts.
std::vector<FormPart> formParts(const QByteArray &body_, const QByteArray &boundary_)
{
    std::vector<FormPart> parts;
    const QByteArray opening = "--" + boundary_ + "\r\n";
    const QByteArray delimiter = "\r\n--" + boundary_;
    if (boundary_.isEmpty() || !body_.startsWith(opening))
        return {};
    QByteArray rest = body_.mid(opening.size());
    for (;;) {
        const qsizetype at = rest.indexOf(delimiter);
        if (at < 0)
            return {};
        const QByteArray chunk = rest.left(at);
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        if (split < 0)
            return {};
        parts.push_back({chunk.left(split).split('\n'), chunk.mid(split + 4)});
        for (QByteArray &header : parts.back().headers)
            header = header.trimmed();
        rest = rest.mid(at + delimiter.size());
        if (rest == "--\r\n")
            break;
        if (!rest.startsWith("\r\n"))
            return {};
        rest = rest.mid(2);
    }
    QByteArray rebuilt;
    for (const FormPart &part : parts)
        rebuilt += "--" + boundary_ + "\r\n" + part.headers.join("\r\n") + "\r\n\r\n" + part.body + "\r\n";
    rebuilt += "--" + boundary_ + "--\r\n";
    EXPECT_EQ(rebuilt, body_);
    return parts;
}

QByteArray boundaryOf(const Request &request_)
{
    const QByteArray type = request_.headers.count("content-type") ? request_.headers.at("content-type") : QByteArray();
    const QByteArray key = "multipart/form-data; boundary=";
    if (!type.startsWith(key))
        return {};
    QByteArray boundary = type.mid(key.size());
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

std::vector<QByteArray> sorted(QList<QByteArray> lines_)
{
    std::sort(lines_.begin(), lines_.end());
    return {lines_.begin(), lines_.end()};
}

// The submission library's windows that are up: its boxes by their texts.
QStringList libraryMessages()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == "UplinkMessage" && box->isVisible())
            texts << box->text();
    return texts;
}

template <typename T>
T *libraryWindow(const char *name_)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name_ && w->isVisible())
            if (auto *window = qobject_cast<T *>(w))
                return window;
    return nullptr;
}

// The user presses Cancel in the upload's progress dialog; false when there
// is none to press.
bool pressCancel()
{
    auto *progress = libraryWindow<QProgressDialog>("UplinkProgress");
    auto *cancel = progress ? progress->findChild<QPushButton *>() : nullptr;
    EXPECT_TRUE(cancel) << "no progress dialog with its Cancel button";
    if (!cancel)
        return false;
    cancel->click();
    return true;
}

void closeLibraryWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith("Uplink") && w->isVisible())
            w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What is left in a folder, below it too.
QStringList filesIn(const QString &folder_)
{
    QStringList found;
    QDirIterator it(folder_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// A project whose text export is too short to be sent.
class ShortTextProject : public CPolyraProject {
public:
    bool exportText(std::vector<std::string> &lines_) override
    {
        lines_ = {"POLYRA2001 PROJECT FILE", ""};
        return true;
    }
};

// A project whose text file cannot be written: a folder takes its name
// once the project file is there.
class BlockedTextProject : public CPolyraProject {
public:
    explicit BlockedTextProject(QString temporaryFolder_) : temporaryFolder(std::move(temporaryFolder_)) {}
    bool exportText(std::vector<std::string> &lines_) override
    {
        const QStringList saved = filesIn(temporaryFolder).filter(QRegularExpression("/scv[^/]*\\.tmp$"));
        projectFileSaved = saved.size() == 1 && QFileInfo(saved.value(0)).size() > 0;
        if (!saved.isEmpty())
            QDir().mkdir(saved.front() + "t");
        return CPolyraProject::exportText(lines_);
    }
    QString temporaryFolder;
    bool projectFileSaved = false;
};

template <typename P>
P *loaded(P *project_, const Bytes &image_)
{
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[image_.size()]);
    std::copy(image_.begin(), image_.end(), buffer.get());
    EXPECT_TRUE(parseProjectImage(*project_, std::move(buffer), image_.size()));
    return project_;
}

// A main window with a database of one project selected in the tree, the
// settings shared by the program and the submission library, and a
// temporary folder of its own.
class Submission : public OpenFixture {
protected:
    void SetUp() override
    {
        OpenFixture::SetUp();
        // The library keeps its settings where the platform keeps them; the
        // program's store is pointed at that same place.
        RegistryStore::setRoot(settings.path() + "/config");
        database = new CPolyraDatabase;
        database->addProject(project = makeProject("R\xE9sultat"));
        database->setModified(false);
        select(project->getTreeNode());
        sink.requests.clear();
    }
    void TearDown() override
    {
        closeLibraryWindows();
        OpenFixture::TearDown();
    }

    void setHost(const QString &host_)
    {
        RegistryStore(programKey()).writeString(uplinkSettingsSection, uplinkHostValue, host_);
    }
    void submit() { main->findChild<QAction *>("Bonline")->trigger(); }
    // Nothing changed but what the library said.
    void expectAsItWas()
    {
        ASSERT_EQ(CBasicDatabase::openDatabases().size(), 1u);
        EXPECT_EQ(namesIn(database), std::vector<std::string>{"R\xE9sultat"});
        EXPECT_FALSE(database->isModified());
        EXPECT_EQ(main->tree()->currentItem(), project->getTreeNode());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(SubmitDialogOpen());
        EXPECT_EQ(filesIn(temporary.path()), QStringList());
    }

    QTemporaryDir temporary;
    ScopedEnvironment tmpdir{"TMPDIR", temporary.path().toUtf8()};
    ScopedEnvironment timeout{uplinkTimeoutVariable, "10000"};
    CPolyraDatabase *database = nullptr;
    CPolyraProject *project = nullptr;
};

TEST_F(Submission, SendsTheProjectAndItsTextAsOneForm)
{
    UploadServer server;
    setHost(server.host());
    // Every road of the command: menu, CorvalinSoft menu, popup, toolbar.
    for (const char *command : {"MSubmit", "GlobalCompare1", "PSubmit", "Bonline"}) {
        SCOPED_TRACE(command);
        // The library's box had the focus; the tree gets it back.
        main->activateWindow();
        select(project->getTreeNode());
        main->TreePopupPopup();
        main->findChild<QAction *>(command)->trigger();
        EXPECT_EQ(libraryMessages(), QStringList{"The project was submitted to " + server.host() + "."});
        closeLibraryWindows();
        expectAsItWas();
    }
    // One post a click.
    server.waitUntilIdle();
    EXPECT_EQ(server.connections, 4);
    ASSERT_EQ(server.requests.size(), 4u);
    EXPECT_TRUE(sink.requests.empty());

    const QString saved = files.filePath("expected.prp");
    ASSERT_TRUE(project->save(ToFilePath(saved), false, true).done());
    std::vector<std::string> lines;
    ASSERT_TRUE(project->exportText(lines));
    const QByteArray text = textBytes(lines);
    // Windows-1252 bytes, not UTF-8.
    ASSERT_TRUE(text.contains("R\xE9sultat"));

    for (const Request &request : server.requests) {
        EXPECT_EQ(request.requestLine, "POST /servlets/upload_pr2001 HTTP/1.1");
        // Nothing else can be done in the program while it goes.
        EXPECT_EQ(request.modalWindow, "UplinkProgress");
        EXPECT_EQ(request.headers.at("host"), server.host().toUtf8());
        const std::vector<FormPart> parts = formParts(request.body, boundaryOf(request));
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(sorted(parts[0].headers), sorted({"Content-Disposition: form-data; name=\"kind\""}));
        EXPECT_EQ(parts[0].body, "2");

        const QRegularExpression projectName("^Content-Disposition: form-data; name=\"project\"; "
                                             "filename=\"(scv[A-Za-z0-9]+\\.tmp)\"$");
        const std::vector<QByteArray> projectHeaders = sorted(parts[1].headers);
        ASSERT_EQ(projectHeaders.size(), 2u);
        const QRegularExpressionMatch name = projectName.match(QString::fromLatin1(projectHeaders[0]));
        ASSERT_TRUE(name.hasMatch()) << projectHeaders[0].toStdString();
        EXPECT_EQ(projectHeaders[1], "Content-Type: application/octet-stream");
        EXPECT_EQ(parts[1].body, bytesOf(saved));

        EXPECT_EQ(sorted(parts[2].headers),
                  sorted({"Content-Disposition: form-data; name=\"text\"; filename=\"" + name.captured(1).toLatin1() +
                              "t\"",
                          "Content-Type: text/plain; charset=windows-1252"}));
        EXPECT_EQ(parts[2].body, text);
    }
}

TEST_F(Submission, AShortTextIsNotSent)
{
    UploadServer server;
    setHost(server.host());
    auto *shortText = loaded(new ShortTextProject, image::build(image::basicItems("Short")));
    database->addProject(shortText);
    database->setModified(false);
    select(shortText->getTreeNode());
    submit();
    server.waitUntilIdle();
    ASSERT_EQ(server.requests.size(), 1u);
    const std::vector<FormPart> parts = formParts(server.requests[0].body, boundaryOf(server.requests[0]));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].body, "2");
    EXPECT_TRUE(parts[1].headers.join(' ').contains("name=\"project\""));
    EXPECT_EQ(libraryMessages(), QStringList{"The project was submitted to " + server.host() + "."});
    EXPECT_EQ(filesIn(temporary.path()), QStringList());
}

TEST_F(Submission, ACancelSaysTheServerMayHaveTheProject)
{
    UploadServer server;
    setHost(server.host());
    // The user gives up just as the server has taken the whole form and said OK.
    bool pressed = false;
    server.answered = [&] { pressed = pressCancel(); };
    submit();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(libraryMessages(), QStringList{"The submission to " + server.host() +
                                             " was cancelled. The server may have received the project all the same."});
    server.waitUntilIdle();
    EXPECT_EQ(server.connections, 1);
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(formParts(server.requests[0].body, boundaryOf(server.requests[0])).size(), 3u);
    closeLibraryWindows();
    expectAsItWas();
}

// Until the proxy has opened the tunnel of an https upload, nothing can
// have gone to the server.
TEST_F(Submission, ACancelBeforeTheProxyOpensTheTunnelSaysTheServerCannotHaveTheProject)
{
    struct Case {
        const char *name;
        UploadServer::Answer answer;
        QByteArray raw;
    };
    const Case cases[] = {
        {"a proxy that says nothing", UploadServer::Answer::Never, {}},
        {"a proxy that gave an interim answer", UploadServer::Answer::RawHeld, "HTTP/1.1 100 Continue\r\n\r\n"},
    };
    setHost("https://upload.invalid");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UploadServer proxy(c.answer, c.raw);
        RegistryStore store(programKey());
        store.writeString(uplinkSettingsSection, uplinkProxyHostValue, "127.0.0.1");
        store.writeInteger(uplinkSettingsSection, uplinkProxyPortValue, proxy.port());
        // The user gives up while the proxy keeps the upload waiting.
        bool pressed = false;
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [&] { pressed = pressCancel(); });
        press.start(1000);
        submit();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(libraryMessages(), QStringList{"The submission to upload.invalid was cancelled before the proxy " +
                                                 proxy.host() +
                                                 " had connected to the server, so the server cannot have received "
                                                 "the project."});
        closeLibraryWindows();
        proxy.waitUntilIdle();
        EXPECT_EQ(proxy.connections, 1);
        ASSERT_EQ(proxy.requests.size(), 1u);
        EXPECT_EQ(proxy.requests[0].requestLine, "CONNECT upload.invalid:443 HTTP/1.1");
        expectAsItWas();
    }
}

struct FailureCase {
    const char *name;
    // Connected: the server took a connection and read no request on it.
    enum { NoHost, Refused, Served, Connected, Unusable } kind;
    UploadServer::Answer answer; // the server's, when it is reached
    QString message;             // %1: host and port, %2: where the settings are
    QString setting = "%1";      // the Host setting; %1: host and port
    QByteArray raw = {};         // the server's bytes, for Answer::Raw
};

// The box about an unusable address; %2 in it: where the settings are.
QString unusable(const QString &address_, const QString &why_)
{
    return "The upload address \"" + address_ + "\" cannot be used: " + why_ +
           ". Nothing was uploaded.\n\nCorrect the upload host in the network settings (the \"Settings\" button of "
           "the \"Submit Project\" dialog), or as the value \"Host\" in %2.";
}

// A good answer's head, then a body whose one chunk has the size given.
QByteArray chunkedAnswer(const QByteArray &size_)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + size_ + "\r\nabcde\r\n0\r\n\r\n";
}

void PrintTo(const FailureCase &c_, std::ostream *os_) { *os_ << c_.name; }

class SubmissionFailure : public Submission, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SubmissionFailure, EndsWithTheLibrarysMessage)
{
    const FailureCase &c = GetParam();
    UploadServer server(c.answer, c.raw);
    ScopedEnvironment shortTimeout(uplinkTimeoutVariable, "500");
    QString host = server.host();
    if (c.kind == FailureCase::Refused) {
        // A port nobody listens on any more.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    }
    setHost(QString(c.setting).replace("%1", host));
    submit();

    QString expected = c.message;
    expected.replace("%1", host);
    expected.replace("%2", RegistryStore(programKey()).location(uplinkSettingsSection));
    EXPECT_EQ(libraryMessages(), QStringList{expected});
    EXPECT_TRUE(sink.requests.empty());
    // One click, one post, whatever became of it.
    const int posts = c.kind == FailureCase::Served ? 1 : 0;
    server.waitUntilIdle();
    EXPECT_EQ(server.connections, c.kind == FailureCase::Connected ? 1 : posts);
    EXPECT_EQ(server.requests.size(), std::size_t(posts));
    // A password in the address goes nowhere.
    for (const Request &request : server.requests) {
        EXPECT_EQ(request.headers.count("authorization"), 0u);
        EXPECT_FALSE(request.requestLine.contains("secret"));
    }
    closeLibraryWindows();
    expectAsItWas();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubmissionFailure,
    ::testing::Values(
        FailureCase{"NoHost", FailureCase::NoHost, UploadServer::Answer::Error,
                    "No upload host is set, so nothing was uploaded.\n\nSet the upload host in the network settings "
                    "(the \"Settings\" button of the \"Submit Project\" dialog), or as the value \"Host\" in %2.",
                    ""},
        FailureCase{"Refused", FailureCase::Refused, UploadServer::Answer::Error,
                    "The upload to %1 failed: Connection refused."},
        FailureCase{"ErrorAnswer", FailureCase::Served, UploadServer::Answer::Error,
                    "The upload to %1 failed: the server answered 500 Internal Server Error."},
        FailureCase{"Timeout", FailureCase::Served, UploadServer::Answer::Never,
                    "The upload to %1 failed: nothing moved for 0.5 seconds."},
        FailureCase{"NotHttp", FailureCase::Served, UploadServer::Answer::NotHttp,
                    "The upload to %1 failed: the server's answer could not be read (Received HTTP/0.9 when not "
                    "allowed)."},
        FailureCase{"Closed", FailureCase::Served, UploadServer::Answer::Close,
                    "The upload to %1 failed: the connection ended without a readable answer."},
        FailureCase{"Unauthorized", FailureCase::Served, UploadServer::Answer::Unauthorized,
                    "The upload to %1 failed: the server answered 401 Unauthorized."},
        FailureCase{"UnauthorizedWithAPassword", FailureCase::Served, UploadServer::Answer::Unauthorized,
                    "The upload to %1 failed: the server answered 401 Unauthorized.", "http://user:secret@%1"},
        FailureCase{"FileAddress", FailureCase::Unusable, UploadServer::Answer::Ok,
                    "The upload address \"file:///srv/upload/servlets/upload_pr2001\" cannot be used: it is not an "
                    "http or https address. Nothing was uploaded.\n\nCorrect the upload host in the network settings "
                    "(the \"Settings\" button of the \"Submit Project\" dialog), or as the value \"Host\" in %2.",
                    "file:///srv/upload"},
        FailureCase{"HostNameTooLong", FailureCase::Unusable, UploadServer::Answer::Ok,
                    "The upload address \"https://" + QString(64, 'r') +
                        ".example/servlets/upload_pr2001\" cannot be used: its host name is longer than a host name "
                        "can be (63 characters between dots, 253 in all). Nothing was uploaded.\n\nCorrect the "
                        "upload host in the network settings (the \"Settings\" button of the \"Submit Project\" "
                        "dialog), or as the value \"Host\" in %2.",
                    "https://user:secret@" + QString(64, 'r') + ".example"},
        // A head that never ends is no answer, whatever its status.
        FailureCase{"StatusLineThenClose", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the connection ended without a readable answer.", "%1",
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"},
        FailureCase{"InterimAnswerThenClose", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the connection ended without a readable answer.", "%1",
                    "HTTP/1.1 100 Continue\r\n\r\n"},
        FailureCase{"ChunkSizeOfLetters", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server's answer could not be read (Illegal or missing hexadecimal "
                    "sequence in chunked-encoding).",
                    "%1", chunkedAnswer("zz")},
        FailureCase{"NegativeChunkSize", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server's answer could not be read (Illegal or missing hexadecimal "
                    "sequence in chunked-encoding).",
                    "%1", chunkedAnswer("-5")},
        FailureCase{"ChunkSizeBeyond64Bits", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server's answer could not be read (Too long hexadecimal number in "
                    "chunked-encoding).",
                    "%1", chunkedAnswer(QByteArray(18, 'f'))},
        // Only the first line of an answer is its status line, whatever a
        // later one begins with.
        FailureCase{"NotFoundWithAStatusLikeHeader", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server answered 404 Not Found.", "%1",
                    "HTTP/1.1 404 Not Found\r\nHTTP/2: 200 OK\r\nContent-Length: 0\r\n\r\n"},
        FailureCase{"ErrorWithAStatusLikeHeader", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server answered 500 Internal Server Error.", "%1",
                    "HTTP/1.1 500 Internal Server Error\r\nHTTP/1.1 200 OK: x\r\nContent-Length: 0\r\n\r\n"},
        // Two blanks after the version, which libcurl reads as one.
        FailureCase{"TwoBlanksInTheStatusLine", FailureCase::Served, UploadServer::Answer::Raw,
                    "The project was submitted to %1.", "%1", "HTTP/1.1  200 OK\r\nContent-Length: 0\r\n\r\n"},
        FailureCase{"TwoBlanksInAnErrorStatusLine", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server answered 503 Busy.", "%1",
                    "HTTP/1.1  503  Busy\r\nContent-Length: 0\r\n\r\n"},
        // libcurl says it is out of memory when a line passes its limit.
        FailureCase{"AHeaderLineOfAMegabyte", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server's answer is too long.", "%1",
                    "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(1000000, 'b') + "\r\n\r\n"},
        FailureCase{"AStatusLineOfAMegabyte", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server's answer is too long.", "%1",
                    "HTTP/1.1 200 " + QByteArray(1000000, 'k') + "\r\n\r\n"},
        // Shown with a stand-in, so the box holds no bell or terminal colour.
        FailureCase{"ControlCharactersInTheReason", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server answered 503 Busy\uFFFD\uFFFD[31m.", "%1",
                    "HTTP/1.1 503 Busy\x07\x1b[31m\r\nContent-Length: 0\r\n\r\n"},
        FailureCase{"FormatCharacterInTheReason", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server answered 503 Bu\uFFFDsy.", "%1",
                    "HTTP/1.1 503 Bu\xADsy\r\nContent-Length: 0\r\n\r\n"},
        FailureCase{"ControlCharactersInTheRedirect", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server answered 302 Found and points to /else\uFFFDwhere\uFFFD.",
                    "%1", "HTTP/1.1 302 Found\r\nLocation: /else\x1bwhere\x7f\r\nContent-Length: 0\r\n\r\n"},
        // Not followed, so the form is posted once.
        FailureCase{"Redirect", FailureCase::Served, UploadServer::Answer::Raw,
                    "The upload to %1 failed: the server answered 302 Found and points to http://%1/elsewhere.", "%1",
                    "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n"},
        // The server shut the door in the TLS greeting.
        FailureCase{"ResetInTheTlsHandshake", FailureCase::Connected, UploadServer::Answer::ResetOnData,
                    "The upload to %1 failed: the server closed the connection (Connection reset by peer).",
                    "https://%1"},
        FailureCase{"ClosedInTheTlsHandshake", FailureCase::Connected, UploadServer::Answer::RawOnData,
                    "The upload to %1 failed: the server closed the connection during the secure handshake.",
                    "https://%1"},
        // A plain http server at an https address.
        FailureCase{"NoTlsFromTheServer", FailureCase::Connected, UploadServer::Answer::RawOnData,
                    "The upload to %1 failed: the server did not speak TLS, which an https address calls for.",
                    "https://%1", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        FailureCase{"SchemeOnly", FailureCase::Unusable, UploadServer::Answer::Ok,
                    unusable("http:///servlets/upload_pr2001", "it names no host"), "http://"},
        FailureCase{"HttpsSchemeOnly", FailureCase::Unusable, UploadServer::Answer::Ok,
                    unusable("https:///servlets/upload_pr2001", "it names no host"), "https:// "},
        FailureCase{"OneSlash", FailureCase::Unusable, UploadServer::Answer::Ok,
                    unusable("http:/%1/servlets/upload_pr2001", "it names no host"), "http:/%1"},
        FailureCase{"PortZero", FailureCase::Unusable, UploadServer::Answer::Ok,
                    unusable("http://127.0.0.1:0/servlets/upload_pr2001", "invalid port or port number out of range"),
                    "127.0.0.1:0"}),
    [](const ::testing::TestParamInfo<FailureCase> &info_) { return std::string(info_.param.name); });

TEST_F(Submission, StopsBeforeTheLibraryWhenTheFilesCannotBeMade)
{
    UploadServer server;
    setHost(server.host());
    {
        ScopedEnvironment missing("TMPDIR", (temporary.path() + "/missing").toUtf8());
        submit();
        EXPECT_EQ(messages(), QStringList{"Unable to get tmp-directory"});
    }
    sink.requests.clear();
    auto *blocked = loaded(new BlockedTextProject(temporary.path()), image::build(image::basicItems("Blocked")));
    database->addProject(blocked);
    database->setModified(false);
    select(blocked->getTreeNode());
    submit();
    EXPECT_TRUE(blocked->projectFileSaved);
    // Both files go, and nothing is sent without its text.
    EXPECT_EQ(messages(), QStringList{"Unable to save project data"});
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(libraryMessages(), QStringList());
    EXPECT_EQ(filesIn(temporary.path()), QStringList());
}

TEST_F(Submission, WithoutAProjectSelectedOnlyAsksForOne)
{
    UploadServer server;
    setHost(server.host());
    struct Case {
        const char *name;
        QTreeWidgetItem *node;
        bool treeShown;
    };
    for (const Case &c : {Case{"database", database->getTreeNode(), true}, Case{"root", main->rootNode(), false}}) {
        SCOPED_TRACE(c.name);
        sink.requests.clear();
        select(c.node);
        main->tree()->setVisible(c.treeShown);
        submit();
        EXPECT_EQ(messages(), QStringList{"Please select the project you want to use\nfrom the Result tree on the left."});
        EXPECT_EQ(sink.requests[0].kind, MessageRequest::Kind::ShowMessage);
        EXPECT_TRUE(main->tree()->isVisibleTo(main.get()));
    }
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(libraryMessages(), QStringList());
    EXPECT_EQ(filesIn(temporary.path()), QStringList());
}

TEST_F(Submission, TheAddressIsTheHostAndTheServicePath)
{
    struct Case {
        QString host;
        QString address;
    };
    for (const Case &c : {Case{"", "/servlets/upload_pr2001"},
                          Case{"results.example", "http://results.example/servlets/upload_pr2001"},
                          Case{" https://results.example:8443/ ", "https://results.example:8443/servlets/upload_pr2001"},
                          Case{"127.0.0.1:8080", "http://127.0.0.1:8080/servlets/upload_pr2001"},
                          Case{"localhost:8080/", "http://localhost:8080/servlets/upload_pr2001"},
                          Case{"[::1]:8080", "http://[::1]:8080/servlets/upload_pr2001"},
                          // A scheme keeps its slashes: these name no host, which the library says.
                          Case{"http://", "http:///servlets/upload_pr2001"},
                          Case{"https:// ", "https:///servlets/upload_pr2001"},
                          Case{"http:/results.example/", "http:/results.example/servlets/upload_pr2001"}}) {
        SCOPED_TRACE(c.host.toStdString());
        // As kept in the settings file, and as typed into the Settings dialog.
        setHost(c.host);
        EXPECT_EQ(UploadAddress(), c.address);
        setHost("");
        main->findChild<QAction *>("CorvalincomSettings1")->trigger();
        auto *dialog = libraryWindow<QDialog>("UplinkNetSettings");
        ASSERT_TRUE(dialog);
        auto *host = dialog->findChild<QLineEdit *>("Host");
        ASSERT_TRUE(host);
        QTest::keyClicks(host, c.host);
        QTest::keyClick(host, Qt::Key_Return);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(libraryWindow<QDialog>("UplinkNetSettings"), nullptr);
        EXPECT_EQ(UploadAddress(), c.address);
    }
}

TEST_F(Submission, TheSettingsAreWrittenAndReadBack)
{
    main->findChild<QAction *>("CorvalincomSettings1")->trigger();
    auto *dialog = libraryWindow<QDialog>("UplinkNetSettings");
    ASSERT_TRUE(dialog);
    auto *host = dialog->findChild<QLineEdit *>("Host");
    auto *proxyHost = dialog->findChild<QLineEdit *>("ProxyHost");
    auto *proxyPort = dialog->findChild<QSpinBox *>("ProxyPort");
    ASSERT_TRUE(host && proxyHost && proxyPort);
    EXPECT_EQ(host->text(), "");
    EXPECT_EQ(proxyHost->text(), "");
    EXPECT_EQ(proxyPort->value(), uplinkDefaultProxyPort);
    host->setText(" upload.invalid/ ");
    proxyHost->setText("127.0.0.1");
    UploadServer proxy;
    proxyPort->setValue(proxy.port());
    dialog->findChild<QDialogButtonBox *>("Buttons")->button(QDialogButtonBox::Ok)->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(libraryWindow<QDialog>("UplinkNetSettings"), nullptr);
    EXPECT_EQ(UploadAddress(), "http://upload.invalid/servlets/upload_pr2001");

    // Shown again with what was kept; a cancel keeps it.
    IC_showNetSettings();
    dialog = libraryWindow<QDialog>("UplinkNetSettings");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLineEdit *>("Host")->text(), "upload.invalid");
    EXPECT_EQ(dialog->findChild<QLineEdit *>("ProxyHost")->text(), "127.0.0.1");
    EXPECT_EQ(dialog->findChild<QSpinBox *>("ProxyPort")->value(), proxy.port());
    dialog->findChild<QLineEdit *>("Host")->setText("other.invalid");
    dialog->findChild<QDialogButtonBox *>("Buttons")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(UploadAddress(), "http://upload.invalid/servlets/upload_pr2001");
    const QString file = settings.path() + "/config/CorvalinSoft/Scorvista2001 SE.ini";
    EXPECT_EQ(RegistryStore(programKey()).location(uplinkSettingsSection), file + ", section [Network]");
    EXPECT_TRUE(bytesOf(file).contains("[Network]"));

    // The upload goes through the proxy.
    submit();
    ASSERT_EQ(proxy.requests.size(), 1u);
    EXPECT_EQ(proxy.requests[0].requestLine, "POST http://upload.invalid/servlets/upload_pr2001 HTTP/1.1");
    EXPECT_EQ(libraryMessages(), QStringList{"The project was submitted to upload.invalid."});
}

// What the settings cannot use is refused with the reason, and the dialog
// stays open with what was typed.
TEST_F(Submission, TheSettingsRefuseWhatCannotBeUsed)
{
    struct Case {
        const char *name;
        QString host;
        QString proxyHost;
        QString message;
    };
    const Case cases[] = {
        {"a host too long", "results.example/" + QString(1100, 'h'), "",
         "The upload host is longer than an upload host can be (1024 characters). The settings were not saved."},
        {"a proxy host with its port", "results.example", "127.0.0.1:18888",
         "The proxy host \"127.0.0.1:18888\" cannot be used: it ends with a port, which is set apart as the proxy "
         "port. The settings were not saved."},
        {"a proxy host in brackets with its port", "results.example", "[::1]:18888",
         "The proxy host \"[::1]:18888\" cannot be used: it ends with a port, which is set apart as the proxy port. "
         "The settings were not saved."},
        {"a proxy host with a scheme", "results.example", " http://127.0.0.1 ",
         "The proxy host \"http://127.0.0.1\" cannot be used: it begins with a scheme, and only the proxy's host "
         "name or address goes there. The settings were not saved."},
        {"a proxy address", "results.example", "proxy.example/path",
         "The proxy host \"proxy.example/path\" cannot be used: it is not a host name or address. The settings were "
         "not saved."},
        // U+202E would turn the rest of the box around.
        {"a proxy host with a format character", "results.example", QString::fromUtf8("proxy\u202Eelpmaxe"),
         "The proxy host \"proxy\uFFFDelpmaxe\" cannot be used: it is not a host name or address. The settings "
         "were not saved."},
        {"a proxy host with control characters", "results.example", "proxy\r\n\x1b[31m.example",
         "The proxy host \"proxy\uFFFD\uFFFD\uFFFD[31m.example\" cannot be used: it is not a host name or address. "
         "The settings were not saved."},
        {"a proxy host too long", "results.example", QString(300, 'p'),
         "The proxy host \"" + QString(100, 'p') +
             "...\" cannot be used: it is longer than a host name can be (253 characters). The settings were not "
             "saved."},
    };
    setHost("results.example");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        main->findChild<QAction *>("CorvalincomSettings1")->trigger();
        auto *dialog = libraryWindow<QDialog>("UplinkNetSettings");
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit *>("Host")->setText(c.host);
        dialog->findChild<QLineEdit *>("ProxyHost")->setText(c.proxyHost);
        dialog->findChild<QDialogButtonBox *>("Buttons")->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(libraryMessages(), QStringList{c.message});
        EXPECT_EQ(libraryWindow<QDialog>("UplinkNetSettings"), dialog);
        EXPECT_EQ(dialog->findChild<QLineEdit *>("Host")->text(), c.host);
        closeLibraryWindows();
        const RegistryStore store(programKey());
        EXPECT_EQ(store.readString(uplinkSettingsSection, uplinkHostValue), "results.example");
        EXPECT_EQ(store.readString(uplinkSettingsSection, uplinkProxyHostValue), "");
    }
    // A host name or address alone is kept.
    for (const QString &proxyHost : QStringList{"proxy.example", "127.0.0.1", "::1", "[::1]"}) {
        SCOPED_TRACE(proxyHost.toStdString());
        IC_showNetSettings();
        auto *dialog = libraryWindow<QDialog>("UplinkNetSettings");
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit *>("ProxyHost")->setText(proxyHost);
        dialog->findChild<QDialogButtonBox *>("Buttons")->button(QDialogButtonBox::Ok)->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(libraryMessages(), QStringList());
        EXPECT_EQ(libraryWindow<QDialog>("UplinkNetSettings"), nullptr);
        EXPECT_EQ(RegistryStore(programKey()).readString(uplinkSettingsSection, uplinkProxyHostValue), proxyHost);
    }
}

// The settings file may be written by hand: a proxy host that the dialog
// would refuse sends nothing, and says why.
TEST_F(Submission, AProxyHostWithAPortOrASchemeSendsNothing)
{
    UploadServer server;
    setHost(server.host());
    UploadServer proxy;
    const QString port = QString::number(proxy.port());
    for (const QString &proxyHost : QStringList{"127.0.0.1:" + port, "http://127.0.0.1"}) {
        SCOPED_TRACE(proxyHost.toStdString());
        RegistryStore store(programKey());
        store.writeString(uplinkSettingsSection, uplinkProxyHostValue, proxyHost);
        store.writeInteger(uplinkSettingsSection, uplinkProxyPortValue, proxy.port());
        main->activateWindow();
        select(project->getTreeNode());
        submit();
        const QStringList shown = libraryMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith("The proxy host \"" + proxyHost + "\" cannot be used: it "))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(". Nothing was uploaded.\n\nCorrect the proxy host in the network settings "
                                      "(the \"Settings\" button of the \"Submit Project\" dialog), or as the value "
                                      "\"ProxyHost\" in " +
                                      store.location(uplinkSettingsSection) + "."))
            << shown[0].toStdString();
        closeLibraryWindows();
        expectAsItWas();
    }
    server.waitUntilIdle();
    proxy.waitUntilIdle();
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(proxy.connections, 0);
}

TEST_F(Submission, OnlyTheProxyOfTheSettingsIsUsed)
{
    UploadServer server;
    setHost(server.host());
    UploadServer proxy;
    quint16 deadPort = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        deadPort = closed.serverPort();
    }
    const QByteArray proxyAddress = "http://127.0.0.1:" + QByteArray::number(proxy.port());
    struct Case {
        const char *name;
        int proxyPort; // 0: no proxy set
        std::vector<std::pair<const char *, QByteArray>> environment;
        QString message; // %1: the upload host
        std::size_t direct;
        std::size_t proxied;
    };
    const Case cases[] = {
        {"none set, one in the environment",
         0,
         {{"http_proxy", proxyAddress}, {"https_proxy", proxyAddress}, {"all_proxy", proxyAddress},
          {"ALL_PROXY", proxyAddress}},
         "The project was submitted to %1.",
         1,
         0},
        {"set, the environment bypasses it",
         proxy.port(),
         {{"no_proxy", "*"}, {"NO_PROXY", "*"}},
         "The project was submitted to %1.",
         0,
         1},
        {"set, and nobody listens there",
         deadPort,
         {},
         "The upload to %1 failed: the proxy 127.0.0.1:" + QString::number(deadPort) +
             " cannot be reached: Connection refused.",
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ScopedEnvironment>> environment;
        for (const auto &[name, value] : c.environment)
            environment.push_back(std::make_unique<ScopedEnvironment>(name, value));
        RegistryStore store(programKey());
        store.writeString(uplinkSettingsSection, uplinkProxyHostValue, c.proxyPort ? "127.0.0.1" : "");
        store.writeInteger(uplinkSettingsSection, uplinkProxyPortValue, c.proxyPort ? c.proxyPort : 8080);
        server.requests.clear();
        proxy.requests.clear();
        main->activateWindow();
        select(project->getTreeNode());
        submit();
        EXPECT_EQ(libraryMessages(), QStringList{c.message.arg(server.host())});
        closeLibraryWindows();
        EXPECT_EQ(server.requests.size(), c.direct);
        EXPECT_EQ(proxy.requests.size(), c.proxied);
    }
}

struct ProxyCase {
    const char *name;
    const char *scheme; // of the upload address
    UploadServer::Answer answer;
    QByteArray raw;            // the proxy's bytes, for the answers that take them
    QString message;           // after "The upload to upload.invalid failed: "; %1: the proxy's host and port
    bool grantsTunnel = false; // the answer is what comes through the tunnel
    bool interimFirst = false; // the tunnel opens after an interim answer
};

void PrintTo(const ProxyCase &c_, std::ostream *os_) { *os_ << c_.name; }

class SubmissionThroughAProxy : public Submission, public ::testing::WithParamInterface<ProxyCase> {};

// Through a proxy, the proxy is the other end of the connection. An https
// upload goes through its tunnel, and until it is open the server has heard
// nothing. Over http the proxy passes the request on, and any answer may be
// its own.
TEST_P(SubmissionThroughAProxy, IsToldAsThroughTheProxy)
{
    const ProxyCase &c = GetParam();
    UploadServer proxy(c.answer, c.raw);
    proxy.grantsTunnel = c.grantsTunnel;
    if (c.interimFirst)
        proxy.tunnelAnswer.prepend("HTTP/1.1 100 Continue\r\n\r\n");
    ScopedEnvironment shortTimeout(uplinkTimeoutVariable, "2000");
    setHost(QString::fromLatin1(c.scheme) + "://upload.invalid");
    RegistryStore store(programKey());
    store.writeString(uplinkSettingsSection, uplinkProxyHostValue, "127.0.0.1");
    store.writeInteger(uplinkSettingsSection, uplinkProxyPortValue, proxy.port());
    submit();
    EXPECT_EQ(libraryMessages(), QStringList{"The upload to upload.invalid failed: " +
                                             QString(c.message).replace("%1", proxy.host()) + '.'});
    closeLibraryWindows();
    proxy.waitUntilIdle();
    EXPECT_EQ(proxy.connections, 1);
    ASSERT_EQ(proxy.requests.size(), 1u);
    EXPECT_EQ(proxy.requests[0].requestLine, QByteArray(c.scheme) == "https"
                                                 ? "CONNECT upload.invalid:443 HTTP/1.1"
                                                 : "POST http://upload.invalid/servlets/upload_pr2001 HTTP/1.1");
    expectAsItWas();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubmissionThroughAProxy,
    ::testing::Values(
        // A proxy that will not open the tunnel has said no for itself.
        ProxyCase{"TunnelForbidden", "https", UploadServer::Answer::Raw,
                  "HTTP/1.1 403 Access violation\r\nContent-Length: 0\r\n\r\n",
                  "the proxy %1 answered 403 Access violation and did not connect to the server"},
        ProxyCase{"TunnelPasswordAskedFor", "https", UploadServer::Answer::Raw,
                  "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
                  "Content-Length: 0\r\n\r\n",
                  "the proxy %1 answered 407 Proxy Authentication Required and did not connect to the server"},
        // Its verdict, not the interim answer before it.
        ProxyCase{"TunnelRefusedAfterAnInterimAnswer", "https", UploadServer::Answer::Raw,
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
                  "the proxy %1 answered 403 Forbidden and did not connect to the server"},
        // Whatever ends the answer after an interim one is told as it is.
        ProxyCase{"TunnelInterimAnswerThenClose", "https", UploadServer::Answer::Raw,
                  "HTTP/1.1 100 Continue\r\n\r\n",
                  "the proxy %1 closed the connection after 100 Continue and did not connect to the server"},
        ProxyCase{"TunnelInterimAnswerThenSilence", "https", UploadServer::Answer::RawHeld,
                  "HTTP/1.1 100 Continue\r\n\r\n", "nothing moved for 2 seconds"},
        ProxyCase{"TunnelInterimAnswersTrickling", "https", UploadServer::Answer::Trickle,
                  "HTTP/1.1 100 Continue\r\n\r\n", "it did not end within 4 seconds"},
        ProxyCase{"TunnelInterimAnswersWithoutEnd", "https", UploadServer::Answer::Endless,
                  "HTTP/1.1 100 Continue\r\n\r\n",
                  "the answer of the proxy %1 is too long, and the proxy did not connect to the server"},
        ProxyCase{"TunnelRefusedAtLengthAfterAnInterimAnswer", "https", UploadServer::Answer::Raw,
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 403 " + QByteArray(1 << 20, 'f') + "\r\n\r\n",
                  "the answer of the proxy %1 is too long, and the proxy did not connect to the server"},
        ProxyCase{"TunnelGarbageAfterAnInterimAnswer", "https", UploadServer::Answer::Raw,
                  "HTTP/1.1 100 Continue\r\n\r\n\x01\x02garbage\r\n\r\n",
                  "the proxy %1 gave no readable answer and did not connect to the server"},
        ProxyCase{"TunnelRefusedAtLength", "https", UploadServer::Answer::Raw,
                  "HTTP/1.1 403 " + QByteArray(1000000, 'f') + "\r\nContent-Length: 0\r\n\r\n",
                  "the answer of the proxy %1 is too long, and the proxy did not connect to the server"},
        ProxyCase{"TunnelRefusedInGarbage", "https", UploadServer::Answer::Raw, "\x01\x02garbage\r\n\r\n",
                  "the proxy %1 gave no readable answer and did not connect to the server"},
        ProxyCase{"TunnelResetByTheProxy", "https", UploadServer::Answer::Reset, {},
                  "the proxy %1 closed the connection (Connection reset by peer) and did not connect to the server"},
        ProxyCase{"TunnelClosedWithoutAWord", "https", UploadServer::Answer::Close, {},
                  "the proxy %1 gave no readable answer and did not connect to the server"},
        // The tunnel is open: what comes through it may be the server's or,
        // in its place, the proxy's.
        ProxyCase{"TunnelToPlainHttp", "https", UploadServer::Answer::RawOnData,
                  "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                  "the server behind the proxy %1 did not speak TLS, which an https address calls for, or the proxy "
                  "spoke in its place",
                  true},
        ProxyCase{"TunnelResetInTheTlsHandshake", "https", UploadServer::Answer::ResetOnData, {},
                  "the connection through the proxy %1 was closed (Connection reset by peer)", true},
        ProxyCase{"TunnelClosedInTheTlsHandshake", "https", UploadServer::Answer::RawOnData, {},
                  "the server behind the proxy %1, or the proxy, closed the connection during the secure handshake",
                  true},
        // A tunnel opened after an interim answer is a tunnel all the same:
        // the upload goes on through it.
        ProxyCase{"TunnelAfterAnInterimAnswerToPlainHttp", "https", UploadServer::Answer::RawOnData,
                  "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                  "the server behind the proxy %1 did not speak TLS, which an https address calls for, or the proxy "
                  "spoke in its place",
                  true, true},
        ProxyCase{"TunnelAfterAnInterimAnswerResetInTheTlsHandshake", "https", UploadServer::Answer::ResetOnData, {},
                  "the connection through the proxy %1 was closed (Connection reset by peer)", true, true},
        ProxyCase{"TunnelAfterAnInterimAnswerThenSilence", "https", UploadServer::Answer::Never, {},
                  "nothing moved for 2 seconds", true, true},
        ProxyCase{"TunnelAfterAnInterimAnswerClosedInTheTlsHandshake", "https", UploadServer::Answer::RawOnData, {},
                  "the server behind the proxy %1, or the proxy, closed the connection during the secure handshake",
                  true, true},
        // Over http, a password asked for is the proxy's own.
        ProxyCase{"PasswordAskedFor", "http", UploadServer::Answer::Raw,
                  "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
                  "Content-Length: 0\r\n\r\n",
                  "the proxy %1 answered 407 Proxy Authentication Required and did not pass the project on to the "
                  "server"},
        ProxyCase{"Forbidden", "http", UploadServer::Answer::Raw, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
                  "the proxy %1, or the server through it, answered 403 Forbidden"},
        ProxyCase{"Redirect", "http", UploadServer::Answer::Raw,
                  "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n",
                  "the proxy %1, or the server through it, answered 302 Found and points to "
                  "http://upload.invalid/elsewhere"},
        ProxyCase{"AnswerTooLong", "http", UploadServer::Answer::Raw,
                  "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(1000000, 'b') + "\r\n\r\n",
                  "the answer through the proxy %1 is too long"},
        ProxyCase{"NotHttp", "http", UploadServer::Answer::NotHttp, {},
                  "the answer through the proxy %1 could not be read (Received HTTP/0.9 when not allowed)"},
        ProxyCase{"Reset", "http", UploadServer::Answer::Reset, {},
                  "the connection through the proxy %1 was closed (Connection reset by peer)"},
        ProxyCase{"ClosedWithoutAWord", "http", UploadServer::Answer::Close, {},
                  "the connection through the proxy %1 ended without a readable answer"},
        ProxyCase{"StatusLineThenClose", "http", UploadServer::Answer::Raw,
                  "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
                  "the connection through the proxy %1 ended without a readable answer"}),
    [](const ::testing::TestParamInfo<ProxyCase> &info_) { return std::string(info_.param.name); });

TEST_F(Submission, AnIpv6HostIsNamedInBrackets)
{
    if (QTcpServer loopback; !loopback.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback here";
    UploadServer server(UploadServer::Answer::Ok, {}, QHostAddress(QHostAddress::LocalHostIPv6));
    ASSERT_EQ(server.host(), "[::1]:" + QString::number(server.port()));
    setHost(server.host());
    submit();
    EXPECT_EQ(libraryMessages(), QStringList{"The project was submitted to " + server.host() + "."});
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].headers.at("host"), server.host().toUtf8());
}

TEST_F(Submission, DetailsShowTheProjectsText)
{
    main->action("PDetails")->trigger();
    auto *details = libraryWindow<QDialog>("UplinkDetails");
    ASSERT_TRUE(details);
    std::vector<std::string> lines;
    ASSERT_TRUE(project->exportText(lines));
    QStringList expected;
    for (const std::string &line : lines)
        expected << fromCp1252(line);
    QString shown = details->findChild<QPlainTextEdit *>("Text")->toPlainText();
    shown.remove('\r');
    EXPECT_EQ(shown, expected.join('\n') + '\n');
    EXPECT_TRUE(shown.contains(QString::fromUtf8("Résultat")));
}

// The values of the details stand in one column, apart from their labels.
TEST_F(Submission, DetailsSetTheValuesInAColumnPastTheLabels)
{
    main->action("PDetails")->trigger();
    auto *details = libraryWindow<QDialog>("UplinkDetails");
    ASSERT_TRUE(details);
    auto *text = details->findChild<QPlainTextEdit *>("Text");
    ASSERT_TRUE(text);
    const int space = text->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    std::set<int> columns;
    int lines = 0;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        const qsizetype tab = block.text().indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + int(tab));
        const int labelEnd = text->cursorRect(cursor).left();
        cursor.setPosition(block.position() + int(tab) + 1);
        const int valueStart = text->cursorRect(cursor).left();
        EXPECT_GE(valueStart - labelEnd, space) << block.text().toStdString();
        columns.insert(valueStart);
        ++lines;
    }
    EXPECT_GT(lines, 20);
    EXPECT_EQ(columns.size(), 1u);
}

TEST(UplinkLibrary, RefusesWhatItCannotSend)
{
    QTemporaryDir folder;
    QFile present(folder.filePath("present.tmp"));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.write("data");
    present.close();
    UploadServer server;
    const QByteArray address = ("http://" + server.host() + "/servlets/upload_pr2001").toUtf8();
    const QByteArray presentPath = QFile::encodeName(present.fileName());
    const QByteArray missingPath = QFile::encodeName(folder.filePath("missing.tmp"));
    const QByteArray longLabel = "http://" + QByteArray(64, 'a') + ".example/servlets/upload_pr2001";
    QByteArray longName = "http://";
    for (int i = 0; i < 5; ++i)
        longName += QByteArray(60, 'a') + '.';
    longName += "example/servlets/upload_pr2001";
    struct Case {
        QByteArray address;
        const char *project;
        const char *text;
        int result;
        QString message;  // the box's first paragraph
        const char *then; // how its second one begins: where to set the host
    };
    const QString tooLong = " cannot be used: its host name is longer than a host name can be (63 characters between "
                            "dots, 253 in all). Nothing was uploaded.";
    // Longer than libcurl's request line holds, and than its option takes.
    const QByteArray twoMiB = "http://" + server.host().toLatin1() + '/' + QByteArray(2 << 20, 'a');
    const QByteArray nineMiB = "http://" + server.host().toLatin1() + '/' + QByteArray(9 << 20, 'a');
    const QString longAddress = "The upload address \"" + QString::fromLatin1(twoMiB.left(100)) +
                                "...\" cannot be used: it is longer than an upload address can be (2048 characters). "
                                "Nothing was uploaded.";
    // Shown with stand-ins: no line break or terminal colour of the address's own.
    const QByteArray controlPath = "http://results.example/a\r\nX-Evil: 1\x1b[31m/servlets/upload_pr2001";
    const QByteArray controlHost = "http://user:secret@results\x1b[31m.example/servlets/upload_pr2001";
    const QByteArray controlLong = "http://results.example/\r\n\x1b[31m" + QByteArray(3000, 'a');
    // Format characters: U+202E, which shows what follows it the other way
    // round, and a tag beyond the first plane, U+E0041.
    const QByteArray formatHost =
        QString::fromUtf8("http://results\u202Eelpmaxe\U000E0041/servlets/upload_pr2001").toUtf8();
    const Case cases[] = {
        {"", presentPath.constData(), nullptr, UplinkNoHost, "No upload host is set, so nothing was uploaded.",
         "Set the upload host"},
        {"/servlets/upload_pr2001", presentPath.constData(), nullptr, UplinkNoHost,
         "No upload host is set, so nothing was uploaded.", "Set the upload host"},
        {"ftp://results.example/servlets/upload_pr2001", presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"ftp://results.example/servlets/upload_pr2001\" cannot be used: it is not an http or "
         "https address. Nothing was uploaded.",
         "Correct the upload host"},
        {"file:///srv/upload/servlets/upload_pr2001", presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"file:///srv/upload/servlets/upload_pr2001\" cannot be used: it is not an http or "
         "https address. Nothing was uploaded.",
         "Correct the upload host"},
        {"results.example/servlets/upload_pr2001", presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"results.example/servlets/upload_pr2001\" cannot be used: it does not begin with "
         "http:// or https://. Nothing was uploaded.",
         "Correct the upload host"},
        {"http:///servlets/upload_pr2001", presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"http:///servlets/upload_pr2001\" cannot be used: it names no host. Nothing was "
         "uploaded.",
         "Correct the upload host"},
        {longLabel, presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"" + QString::fromLatin1(longLabel) + '"' + tooLong, "Correct the upload host"},
        {longName, presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"" + QString::fromLatin1(longName) + '"' + tooLong, "Correct the upload host"},
        {twoMiB, presentPath.constData(), nullptr, UplinkRefused, longAddress, "Correct the upload host"},
        {nineMiB, presentPath.constData(), nullptr, UplinkRefused, longAddress, "Correct the upload host"},
        {controlPath, presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"http://results.example/a\uFFFD\uFFFDX-Evil: 1\uFFFD[31m/servlets/upload_pr2001\" "
         "cannot be used: invalid path (character '\uFFFD' not permitted). Nothing was uploaded.",
         "Correct the upload host"},
        {controlHost, presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"http://results\uFFFD[31m.example/servlets/upload_pr2001\" cannot be used: its host "
         "name holds a character that a host name cannot hold. Nothing was uploaded.",
         "Correct the upload host"},
        {formatHost, presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"http://results\uFFFDelpmaxe\uFFFD/servlets/upload_pr2001\" cannot be used: its host "
         "name holds a character that a host name cannot hold. Nothing was uploaded.",
         "Correct the upload host"},
        {controlLong, presentPath.constData(), nullptr, UplinkRefused,
         "The upload address \"http://results.example/\uFFFD\uFFFD\uFFFD[31m" + QString(70, 'a') +
             "...\" cannot be used: it is longer than an upload address can be (2048 characters). Nothing was "
             "uploaded.",
         "Correct the upload host"},
        // The password stays out of the box.
        {"http://user:secret@results.example:99999/servlets/upload_pr2001", presentPath.constData(), nullptr,
         UplinkRefused,
         "The upload address \"http://results.example:99999/servlets/upload_pr2001\" cannot be used: invalid port "
         "or port number out of range. Nothing was uploaded.",
         "Correct the upload host"},
        {address, missingPath.constData(), nullptr, UplinkRefused,
         "The file \"" + folder.filePath("missing.tmp") + "\" cannot be read, so nothing was uploaded.", ""},
        {address, presentPath.constData(), missingPath.constData(), UplinkRefused,
         "The file \"" + folder.filePath("missing.tmp") + "\" cannot be read, so nothing was uploaded.", ""},
        {address, nullptr, nullptr, UplinkRefused, "The file \"\" cannot be read, so nothing was uploaded.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(IC_submitFile(c.address.constData(), c.project, 2, c.text), c.result);
        const QStringList shown = libraryMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].section("\n\n", 0, 0), c.message);
        const QString rest = shown[0].section("\n\n", 1);
        EXPECT_TRUE(*c.then ? rest.startsWith(c.then) : rest.isEmpty()) << shown[0].toStdString();
        closeLibraryWindows();
    }
    server.waitUntilIdle();
    EXPECT_EQ(server.connections, 0);
    // Texts it cannot take are refused without a window.
    EXPECT_EQ(IC_showDetailsData(nullptr, 3), 1);
    EXPECT_EQ(IC_showDetailsData("abc", -1), 1);
    EXPECT_EQ(libraryWindow<QDialog>("UplinkDetails"), nullptr);
}

TEST(UplinkLibrary, LargeUploadsInARowAllArrive)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("scv1.tmp");
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xFF);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    UploadServer server;
    const QByteArray address = ("http://" + server.host() + "/servlets/upload_pr2001").toUtf8();
    const QByteArray file = QFile::encodeName(path);
    constexpr int uploads = 6;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < uploads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(IC_submitFile(address.constData(), file.constData(), 2, nullptr), UplinkSubmitted);
        EXPECT_EQ(libraryMessages(), QStringList{"The project was submitted to " + server.host() + "."});
        closeLibraryWindows();
        ASSERT_EQ(server.requests.size(), std::size_t(i + 1));
        const Request &request = server.requests.back();
        // Sent at once: no waiting for a go-ahead that a server may never give.
        EXPECT_EQ(request.headers.count("expect"), 0u);
        const std::vector<FormPart> parts = formParts(request.body, boundaryOf(request));
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_TRUE(parts[1].body == bytes);
    }
    std::printf("[          ] %d uploads of 1 MiB: %lld ms\n", uploads, static_cast<long long>(clock.elapsed()));
    server.waitUntilIdle();
    EXPECT_EQ(server.connections, uploads);
}

// A server that resets the connection has closed it, whether the client
// was still sending the form or already waiting for the answer.
TEST(UplinkLibrary, AResetIsToldAsTheServerClosingTheConnection)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("scv1.tmp");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(8 << 20, 'r')), 8 << 20);
    }
    const QByteArray file = QFile::encodeName(path);
    for (const UploadServer::Answer answer : {UploadServer::Answer::ResetOnHead, UploadServer::Answer::Reset}) {
        SCOPED_TRACE(answer == UploadServer::Answer::Reset ? "once the request is in" : "while the form is sent");
        UploadServer server(answer);
        const QByteArray address = ("http://" + server.host() + "/servlets/upload_pr2001").toUtf8();
        EXPECT_EQ(IC_submitFile(address.constData(), file.constData(), 2, nullptr), UplinkFailed);
        EXPECT_EQ(libraryMessages(), QStringList{"The upload to " + server.host() +
                                                 " failed: the server closed the connection (Connection reset by "
                                                 "peer)."});
        closeLibraryWindows();
        server.waitUntilIdle();
        EXPECT_EQ(server.connections, 1);
    }
}

// A certificate of its own making for 127.0.0.1, which nobody vouches for.
constexpr char selfSignedCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUeXiObFxF6oM8VYwe/ElbOf45w64wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMTA4NTg1N1oYDzIxMjYxMTE3
MDg1ODU3WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATIHv+DhUvewDCR6bzKt1MVfucQTugC2uoJo3fZ/+6Ra3uIT2QPIsay
fdjFxma/qTl7KFL+9UPOkQEfDHygBMbFo2QwYjAdBgNVHQ4EFgQU8I/6hNZ1KLrN
D4VlYlqvn5zDQc8wHwYDVR0jBBgwFoAU8I/6hNZ1KLrND4VlYlqvn5zDQc8wDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQClVArej5NSKqm0SN148/bUUq8mCfwgADUQh0HiSt+XXwIgYhnQhdfAUd2CFTTs
u8Ld/nnY4gEdJ/cbOkpupbp9vVs=
-----END CERTIFICATE-----
)";
constexpr char selfSignedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg80PiXyDO/mQfrpG6
uF5GzVUAMyvZ6KVSuYm6gDPN3iahRANCAATIHv+DhUvewDCR6bzKt1MVfucQTugC
2uoJo3fZ/+6Ra3uIT2QPIsayfdjFxma/qTl7KFL+9UPOkQEfDHygBMbF
-----END PRIVATE KEY-----
)";

// A server that shows the certificate above.
QSslConfiguration selfSignedServerConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray(selfSignedCertificate)));
    tls.setPrivateKey(QSslKey(QByteArray(selfSignedKey), QSsl::Ec));
    return tls;
}

TEST(UplinkLibrary, AServerWhoseCertificateCannotBeCheckedGetsNothing)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend for the test's server";
    const QSslConfiguration tls = selfSignedServerConfiguration();
    ASSERT_FALSE(tls.localCertificate().isNull());
    ASSERT_FALSE(tls.privateKey().isNull());
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QByteArray received;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&] { ++connections; });
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            QObject::connect(socket, &QIODevice::readyRead, socket, [&, socket] { received += socket->readAll(); });
    });
    const QString host = "127.0.0.1:" + QString::number(server.serverPort());
    const QByteArray address = ("https://" + host + "/servlets/upload_pr2001").toUtf8();
    QTemporaryDir folder;
    const QByteArray project = QFile::encodeName(writeProbeProject(folder));
    EXPECT_EQ(IC_submitFile(address.constData(), project.constData(), 2, nullptr), UplinkFailed);
    EXPECT_EQ(libraryMessages(),
              QStringList{"The upload to " + host + " failed: SSL certificate problem: self-signed certificate."});
    closeLibraryWindows();
    EXPECT_EQ(connections, 1);
    EXPECT_TRUE(received.isEmpty());
}

// A proxy that opens the tunnel after an interim answer has opened it: the
// upload goes on through it, with the handshake for the server's name, and
// the server's certificate is checked as on any other road.
TEST_F(Submission, ATunnelOpenedAfterAnInterimAnswerCarriesTheUpload)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend for the test's server";
    const QSslConfiguration tls = selfSignedServerConfiguration();
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int handshakes = 0;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&] { ++handshakes; });
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    });
    UploadServer proxy;
    proxy.grantsTunnel = true;
    proxy.tunnelAnswer = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 Connection established\r\n\r\n";
    proxy.relayPort = server.serverPort();
    setHost("https://upload.invalid");
    RegistryStore store(programKey());
    store.writeString(uplinkSettingsSection, uplinkProxyHostValue, "127.0.0.1");
    store.writeInteger(uplinkSettingsSection, uplinkProxyPortValue, proxy.port());
    submit();
    EXPECT_EQ(libraryMessages(),
              QStringList{"The upload to upload.invalid failed: SSL certificate problem: self-signed certificate."});
    closeLibraryWindows();
    proxy.waitUntilIdle();
    EXPECT_EQ(proxy.connections, 1);
    ASSERT_EQ(proxy.requests.size(), 1u);
    EXPECT_EQ(proxy.requests[0].requestLine, "CONNECT upload.invalid:443 HTTP/1.1");
    EXPECT_EQ(handshakes, 1);
    // The server's name goes in the greeting, in the clear.
    EXPECT_TRUE(proxy.relayed.contains("upload.invalid"));
    expectAsItWas();
}

// ---- Submission mode ---------------------------------------------------------

class SubmissionMode : public OpenFixture {
protected:
    void TearDown() override
    {
        closeLibraryWindows();
        OpenFixture::TearDown();
    }
};

TEST_F(SubmissionMode, TheDialogShowsTheProjectThenTheRunEnds)
{
    for (const bool hwUpgrade : {false, true}) {
        SCOPED_TRACE(hwUpgrade);
        main->show();
        const QString first = writeProject("first.prp", "First");
        const QString second = writeProject("second.prp", "Second");
        int shown = 0;
        ModalFormAnswerScope answer([&](TFBasicForm &form) {
            auto *dialog = qobject_cast<TFSubmit *>(&form);
            ASSERT_TRUE(dialog);
            ++shown;
            EXPECT_TRUE(SubmitDialogOpen());
            EXPECT_EQ(OpenSubmitDialog(), dialog);
            EXPECT_EQ(dialog->windowTitle(), "Submit Project");
            EXPECT_EQ(dialog->size(), QSize(391, 320));
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            EXPECT_EQ(dialog->Label1->text(), "Internet functionality not implemented");
            EXPECT_TRUE(dialog->Label1->wordWrap());
            EXPECT_EQ(dialog->Label1->alignment(), Qt::AlignCenter);
            EXPECT_EQ(dialog->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
            EXPECT_EQ(dialog->Label1->font().family(), "Arial");
            EXPECT_EQ(dialog->Label1->font().pixelSize(), 27);
            EXPECT_EQ(dialog->BSettings->text(), "Settings");
            EXPECT_EQ(dialog->Button1->text(), "Cancel");
            EXPECT_EQ(dialog->hardwareUpgrade(), hwUpgrade ? 1 : 0);
            ASSERT_TRUE(dialog->project());
            EXPECT_EQ(dialog->project()->getName(), "First");
            EXPECT_EQ(dialog->project()->getDatabase(), nullptr);

            // Settings opens the library's network settings.
            dialog->BSettings->click();
            EXPECT_NE(libraryWindow<QDialog>("UplinkNetSettings"), nullptr);
            closeLibraryWindows();

            // A second project while the dialog is up only raises it.
            gSubmitMode = true;
            EXPECT_EQ(OpenProjectIntoDatabase(second, nullptr), 0);
            EXPECT_EQ(CBasicProject::liveProjects().size(), 1u);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(CBasicDatabase::openDatabases().empty());

            dialog->Button1->click();
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        });
        gSubmitMode = true;
        gHwUpgradeMode = hwUpgrade;
        EXPECT_EQ(OpenProjectIntoDatabase(first, nullptr), 0);
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(SubmitDialogOpen());
        EXPECT_EQ(OpenSubmitDialog(), nullptr);
        EXPECT_TRUE(CBasicProject::liveProjects().empty());
        EXPECT_TRUE(CBasicDatabase::openDatabases().empty());
        EXPECT_FALSE(gSubmitMode);
        // Nothing is left open: the program ends.
        EXPECT_TRUE(spinUntil([&] { return !main->isVisible(); }, 5000));
    }
}

// The program as a process of its own.
struct ProgramRun {
    int exitCode = -1;
    QStringList lines;
};

QProcess *startProgram(const QString &instance_, const QStringList &arguments_, const QProcessEnvironment &env_)
{
    auto *process = new QProcess;
    process->setProcessEnvironment(env_);
    process->setProgram(SCORVISTA_SUBMIT_HELPER);
    process->setArguments(QStringList{instance_} + arguments_);
    process->start();
    return process;
}

ProgramRun finish(QProcess *process_)
{
    ProgramRun run;
    const bool ended = spinUntil([&] { return process_->state() == QProcess::NotRunning; }, 30000);
    EXPECT_TRUE(ended) << "the program did not end";
    if (!ended) {
        process_->kill();
        process_->waitForFinished();
    }
    run.exitCode = process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    run.lines = QString::fromLocal8Bit(process_->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    delete process_;
    return run;
}

QStringList linesStartingWith(const QStringList &lines_, const QString &start_)
{
    QStringList found;
    for (const QString &line : lines_)
        if (line.startsWith(start_))
            found << line;
    return found;
}

// A home of its own for each program run: settings, desktop, temporary folder.
class SubmissionProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = QProcessEnvironment::systemEnvironment();
        for (auto [name, sub] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
                                 {"XDG_CACHE_HOME", "/cache"}, {"TMPDIR", "/tmp"}}) {
            QDir().mkpath(home.path() + sub);
            env.insert(name, home.path() + sub);
        }
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("UPLINKMFC_NO_WAIT", "1");
        project = files.filePath("My Result.prp");
        QFile f(project);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const Bytes image = image::build(image::basicItems("Upgrade Rig"));
        f.write(reinterpret_cast<const char *>(image.data()), qint64(image.size()));
    }
    QString instance() const
    {
        static int counter = 0;
        return QStringLiteral("submit-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }
    QString dialogLine(int hwUpgrade_) const
    {
        return QStringLiteral("submit caption=Submit Project label=Internet functionality not implemented "
                              "settings=Settings cancel=Cancel hw=%1 project=Upgrade Rig open=1 projects=1 databases=0")
            .arg(hwUpgrade_);
    }

    QTemporaryDir home;
    QTemporaryDir files;
    QProcessEnvironment env;
    QString project;
};

TEST_F(SubmissionProcess, AStartInSubmissionModeShowsTheDialogAndEnds)
{
    struct Case {
        const char *submitSwitch;
        int hwUpgrade;
    };
    for (const Case &c : {Case{"-SUBMIT", 0}, Case{"/hwupgrade", 1}}) {
        SCOPED_TRACE(c.submitSwitch);
        const ProgramRun run = finish(startProgram(instance(), {c.submitSwitch, project}, env));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(linesStartingWith(run.lines, "submit "), QStringList{dialogLine(c.hwUpgrade)});
        EXPECT_EQ(linesStartingWith(run.lines, "exception"), QStringList());
        EXPECT_EQ(run.lines.value(run.lines.size() - 1), "exit 0");
        EXPECT_TRUE(QFile::exists(project));
    }
}

TEST_F(SubmissionProcess, ASecondStartPutsTheRunningCopyIntoSubmissionMode)
{
    const QString name = instance();
    QProcess *running = startProgram(name, {}, env);
    // Its event loop runs, so its socket listens.
    ASSERT_TRUE(spinUntil([&] { return QString::fromLocal8Bit(running->peek(1 << 16)).contains("running"); }));
    const ProgramRun second = finish(startProgram(name, {"-SUBMIT", project}, env));
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.lines, QStringList{"exit 0"});
    // The running copy shows the dialog and, with nothing else open, ends.
    const ProgramRun first = finish(running);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(linesStartingWith(first.lines, "submit "), QStringList{dialogLine(0)});
    EXPECT_EQ(first.lines.value(first.lines.size() - 1), "exit 0");
}

// ---- The upload library in a process of its own -------------------------------

// An upload service that takes the request whole and then answers as told.
// It runs in a thread of its own, so that this process's event loop
// neither slows the answer down nor paces it.
class StreamingServer {
public:
    enum class Answer {
        EndlessBody,      // "200 OK" and a chunked body, as fast as the client takes it
        EndlessHeaders,   // "200 OK" and header lines, as fast as the client takes them
        EndlessChunkLine, // "200 OK" and a chunk-size line, as fast as the client takes it
        EndlessTrailers,  // "200 OK", a chunked body's last chunk, then trailer lines, as fast as the client takes them
        Pieces,           // the pieces given, each at its pace, then the connection closed
        OnHead,           // the pieces given once the request's head is in; the rest of it is never read
    };
    // Bytes sent one at a time, msPerByte apart; 0: all at once.
    struct Piece {
        QByteArray bytes;
        int msPerByte = 0;
    };

    explicit StreamingServer(Answer answer_, std::vector<Piece> pieces_ = {})
        : answer(answer_), pieces(std::move(pieces_))
    {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        worker = std::thread([this, &listening] { run(listening); });
        portNumber = port.get();
        EXPECT_NE(portNumber, 0);
    }
    ~StreamingServer()
    {
        stop = true;
        worker.join();
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(portNumber); }
    // Once the client's call has ended: waits until the server's thread,
    // done with every connection, has looked for another one and found
    // none, so that a late second post is counted before the test looks.
    void waitUntilIdle()
    {
        const int asked = ++idleAsked;
        EXPECT_TRUE(spinUntil([&] { return idleSeen >= asked; })) << "the server is still busy";
    }

    std::atomic<int> connections = 0;
    std::atomic<int> requests = 0;
    std::atomic<int> trickled = 0; // bytes sent one at a time

private:
    void run(std::promise<quint16> &listening_)
    {
        QTcpServer server;
        listening_.set_value(server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0);
        while (!stop) {
            // Asked before the look, so that the look is a later one.
            const int asked = idleAsked;
            if (!server.waitForNewConnection(asked > idleSeen ? 0 : 50)) {
                idleSeen = asked;
                continue;
            }
            const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            ++connections;
            serve(*socket);
        }
    }

    bool connected(const QTcpSocket &socket_) const
    {
        return !stop && socket_.state() == QAbstractSocket::ConnectedState;
    }

    void serve(QTcpSocket &socket_)
    {
        QByteArray buffer;
        if (answer == Answer::OnHead) {
            // A byte at a time from the system, as Qt would read all there
            // is, into a buffer whose size the system does not grow.
            const int fd = int(socket_.socketDescriptor());
            const int bufferSize = 64 * 1024;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
            while (!buffer.endsWith("\r\n\r\n")) {
                pollfd readable{fd, POLLIN, 0};
                if (stop || poll(&readable, 1, 50) < 0)
                    return;
                char byte = 0;
                if (readable.revents != 0 && recv(fd, &byte, 1, 0) != 1)
                    return;
                if (readable.revents != 0)
                    buffer += byte;
            }
            ++requests;
            for (const Piece &piece : pieces)
                if (!send(socket_, piece))
                    return;
            // Held open without reading a byte more until the client's call
            // has ended: its end of the connection cannot close while the
            // form fills this one's window.
            while (!stop && idleAsked <= idleSeen)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        while (!wholeRequest(buffer)) {
            if (!connected(socket_))
                return;
            if (socket_.waitForReadyRead(50))
                buffer += socket_.readAll();
        }
        ++requests;
        switch (answer) {
        case Answer::EndlessBody:
            socket_.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n");
            flood(socket_, "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n");
            break;
        case Answer::EndlessHeaders: {
            socket_.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n");
            QByteArray lines;
            while (lines.size() < 0x10000)
                lines += "X-Filler: " + QByteArray(64, 'x') + "\r\n";
            flood(socket_, lines);
            break;
        }
        case Answer::EndlessChunkLine:
            socket_.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n5;x=");
            flood(socket_, QByteArray(0x10000, 'y'));
            break;
        case Answer::EndlessTrailers: {
            socket_.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5\r\nabcde\r\n0\r\n");
            QByteArray lines;
            while (lines.size() < 0x10000)
                lines += "X-T: " + QByteArray(64, 't') + "\r\n";
            flood(socket_, lines);
            break;
        }
        case Answer::OnHead:
        case Answer::Pieces:
            for (const Piece &piece : pieces)
                if (!send(socket_, piece))
                    return;
            socket_.disconnectFromHost();
            if (socket_.state() != QAbstractSocket::UnconnectedState)
                socket_.waitForDisconnected(1000);
            break;
        }
    }

    bool send(QTcpSocket &socket_, const Piece &piece_)
    {
        if (piece_.msPerByte == 0) {
            socket_.write(piece_.bytes);
            return socket_.waitForBytesWritten(1000) || socket_.bytesToWrite() == 0;
        }
        for (const char byte : piece_.bytes) {
            const QDeadlineTimer next(piece_.msPerByte);
            while (!next.hasExpired()) {
                if (!connected(socket_))
                    return false;
                // Also notices the client closing.
                socket_.waitForReadyRead(int(std::min<qint64>(50, next.remainingTime())));
            }
            socket_.write(&byte, 1);
            socket_.waitForBytesWritten(1000);
            ++trickled;
        }
        return connected(socket_);
    }

    void flood(QTcpSocket &socket_, const QByteArray &block_) const
    {
        while (connected(socket_)) {
            while (socket_.bytesToWrite() < 4 * block_.size())
                socket_.write(block_);
            socket_.waitForBytesWritten(50);
        }
    }

    Answer answer;
    std::vector<Piece> pieces;
    quint16 portNumber = 0;
    std::atomic<bool> stop = false;
    std::atomic<int> idleAsked = 0;
    std::atomic<int> idleSeen = 0;
    std::thread worker;
};

TEST(UplinkLibrary, BytesTricklingInAreProgressUntilTheDeadline)
{
    // Any byte is progress to an idle time-out of 2.5 s, also one of a
    // status or header line that is not whole yet; only the deadline, twice
    // that, ends an answer that trickles on.
    constexpr int idleMs = 2500;
    ScopedEnvironment timeout(uplinkTimeoutVariable, QByteArray::number(idleMs));
    using Piece = StreamingServer::Piece;
    struct Case {
        const char *name;
        std::vector<Piece> pieces;
        int result;
        QString message; // %1: host and port
        int atLeastMs;   // how long the answer takes to come
    };
    const Case cases[] = {
        // Its status line alone takes 3.1 s.
        {"a status line", {{"HTTP/1.0 200 OK\r\n\r\n", 180}}, UplinkSubmitted, "The project was submitted to %1.",
         idleMs},
        {"a header line",
         {{"HTTP/1.0 200 OK\r\n", 0}, {"X-Trickle: yes\r\n", 180}, {"\r\n", 0}},
         UplinkSubmitted,
         "The project was submitted to %1.",
         idleMs},
        // Cut off long before the end, so that a client that waits for it
        // fails the test rather than hanging it.
        {"a body, a byte a second",
         {{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n", 0},
          {QByteArray(15, 'x'), 1000}},
         UplinkFailed,
         "The upload to %1 failed: it did not end within 5 seconds.",
         2 * idleMs * 9 / 10},
    };
    QTemporaryDir folder;
    const QByteArray project = QFile::encodeName(writeProbeProject(folder));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamingServer server(StreamingServer::Answer::Pieces, c.pieces);
        const QByteArray address = ("http://" + server.host() + "/servlets/upload_pr2001").toUtf8();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(IC_submitFile(address.constData(), project.constData(), 2, nullptr), c.result);
        const qint64 elapsedMs = clock.elapsed();
        EXPECT_EQ(libraryMessages(), QStringList{c.message.arg(server.host())});
        EXPECT_EQ(libraryWindow<QProgressDialog>("UplinkProgress"), nullptr);
        EXPECT_GE(server.trickled, 3);
        // The margin after the deadline is for a busy machine.
        EXPECT_GE(elapsedMs, c.atLeastMs);
        EXPECT_LT(elapsedMs, 2 * idleMs + 10000);
        server.waitUntilIdle();
        EXPECT_EQ(server.connections, 1);
        EXPECT_EQ(server.requests, 1);
        std::printf("[          ] %s trickled, idle time-out %d ms: done after %lld ms\n", c.name, idleMs,
                    static_cast<long long>(elapsedMs));
        closeLibraryWindows();
    }
}

// The deadline runs from the Submit: the time the project takes to be read
// is part of it, so the call ends by the deadline.
TEST(UplinkLibrary, TheDeadlineRunsFromTheSubmit)
{
    constexpr int idleMs = 2000;
    constexpr int readingMs = 3000;
    ScopedEnvironment timeout(uplinkTimeoutVariable, QByteArray::number(idleMs));
    QTemporaryDir folder;
    const QByteArray project = QFile::encodeName(folder.filePath("scv1.tmp"));
    ASSERT_EQ(mkfifo(project.constData(), 0600), 0);
    // The project comes a byte at a time, as from a slow disk.
    std::thread writer([&] {
        const int fd = open(project.constData(), O_WRONLY);
        for (int i = 0; fd >= 0 && i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(readingMs / 10));
            EXPECT_EQ(write(fd, "p", 1), 1);
        }
        close(fd);
    });
    // The answer trickles on, so only the deadline ends it.
    StreamingServer server(StreamingServer::Answer::Pieces,
                           {{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", 0}, {QByteArray(20, 'x'), 500}});
    const QByteArray address = ("http://" + server.host() + "/servlets/upload_pr2001").toUtf8();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(IC_submitFile(address.constData(), project.constData(), 2, nullptr), UplinkFailed);
    const qint64 elapsedMs = clock.elapsed();
    writer.join();
    EXPECT_EQ(libraryMessages(),
              QStringList{"The upload to " + server.host() + " failed: it did not end within 4 seconds."});
    closeLibraryWindows();
    std::printf("[          ] the project read in %d ms, deadline %d ms: done after %lld ms\n", readingMs, 2 * idleMs,
                static_cast<long long>(elapsedMs));
    EXPECT_GE(elapsedMs, 2 * idleMs * 9 / 10);
    // Counted from the start of the transfer, it would end a reading later.
    EXPECT_LT(elapsedMs, 2 * idleMs + readingMs / 2);
    server.waitUntilIdle();
    EXPECT_EQ(server.connections, 1);
    EXPECT_EQ(server.requests, 1);
}

// libcurl stops sending once an answer that closes the connection is in,
// and the server has then taken part of the form at most.
TEST(UplinkLibrary, AnAnswerBeforeTheWholeFormIsNoSubmission)
{
    struct Case {
        const char *name;
        QByteArray answer;
        QString message; // %1: host and port
    };
    const Case cases[] = {
        {"a good answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK",
         "The upload to %1 failed: the server answered 200 OK before it had taken the whole project."},
        {"an error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         "The upload to %1 failed: the server answered 500 Internal Server Error."},
    };
    // Larger than what the system's buffers on either side take while
    // nobody reads.
    QTemporaryDir folder;
    const QByteArray project = QFile::encodeName(writeProbeProject(folder, 32 << 20));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamingServer server(StreamingServer::Answer::OnHead, {{c.answer, 0}});
        const QByteArray address = ("http://" + server.host() + "/servlets/upload_pr2001").toUtf8();
        EXPECT_EQ(IC_submitFile(address.constData(), project.constData(), 2, nullptr), UplinkFailed);
        EXPECT_EQ(libraryMessages(), QStringList{c.message.arg(server.host())});
        closeLibraryWindows();
        server.waitUntilIdle();
        EXPECT_EQ(server.connections, 1);
        EXPECT_EQ(server.requests, 1);
    }
}

// What the upload probe said.
struct ProbeRun {
    int result = -100;
    QStringList messages;
    qint64 elapsedMs = -1;
    long peakKiB = -1;
    // "rss", "threads" and "sockets", each "before", "after" and "later".
    std::map<QString, long> state;
};

ProbeRun probeUpload(const QString &host_, int timeoutMs_ = 10000, int laterMs_ = 0, qint64 projectBytes_ = 0)
{
    QTemporaryDir home;
    const QString projectFile = writeProbeProject(home, projectBytes_);

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(uplinkTimeoutVariable, QString::number(timeoutMs_));
    probe.setProcessEnvironment(env);
    QStringList arguments{"http://" + host_ + "/servlets/upload_pr2001", projectFile};
    if (laterMs_ > 0)
        arguments << QString::number(laterMs_);
    probe.start(SCORVISTA_UPLOAD_PROBE, arguments);
    // The event loop runs meanwhile: the stand-in server may be in it.
    const bool ended =
        spinUntil([&] { return probe.state() == QProcess::NotRunning; }, 2 * timeoutMs_ + laterMs_ + 30000);
    EXPECT_TRUE(ended) << "the probe did not end";
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
    }
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    ProbeRun run;
    for (const QString &line : QString::fromLocal8Bit(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QString word = line.section(' ', 0, 0);
        if (word == "result")
            run.result = line.section(' ', 1).toInt();
        else if (word == "message")
            run.messages << line.section(' ', 1);
        else if (word == "elapsed")
            run.elapsedMs = line.section(' ', 1).toLongLong();
        else if (word == "peak")
            run.peakKiB = line.section(' ', 1).toLong();
        else
            run.state[line.section(' ', 0, 1)] = line.section(' ', 2).toLong();
    }
    return run;
}

TEST(UplinkLibraryAlone, AnEndlessAnswerIsCutOffWithinAFewMiB)
{
    struct Case {
        const char *name;
        bool endless;
        int result;
        QString message; // %1: host and port
    };
    const Case cases[] = {
        {"good answer", false, UplinkSubmitted, "The project was submitted to %1."},
        {"endless answer", true, UplinkFailed, "The upload to %1 failed: the server's answer is too long."},
    };
    long goodPeakKiB = -1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<UploadServer> good;
        std::optional<StreamingServer> endless;
        if (c.endless)
            endless.emplace(StreamingServer::Answer::EndlessBody);
        else
            good.emplace();
        const QString host = c.endless ? endless->host() : good->host();
        const ProbeRun run = probeUpload(host);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.messages, QStringList{QString(c.message).arg(host)});
        if (c.endless) {
            endless->waitUntilIdle();
            EXPECT_EQ(endless->connections, 1);
            EXPECT_EQ(endless->requests, 1);
        } else {
            good->waitUntilIdle();
            EXPECT_EQ(good->connections, 1);
            EXPECT_EQ(good->requests.size(), 1u);
        }
        ASSERT_GT(run.peakKiB, 0);
        std::printf("[          ] upload probe, %s: peak %.1f MiB (%.1f MiB before the call)\n", c.name,
                    run.peakKiB / 1024.0, run.state.at("rss before") / 1024.0);
        RecordProperty(std::string("peak_kib_") + (c.endless ? "endless" : "good"), int(run.peakKiB));
        if (!c.endless) {
            goodPeakKiB = run.peakKiB;
        } else if (goodPeakKiB > 0) {
            // The answer limit is 1 MiB, and none of it is kept.
            EXPECT_LT(run.peakKiB - goodPeakKiB, 8 * 1024) << "over the good answer's peak";
        }
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(run.peakKiB, 64 * 1024);
#endif
    }
}

// The form goes out of the project's bytes as they were read, not out of
// copies of them.
TEST(UplinkLibraryAlone, ALargeProjectIsHeldOnce)
{
    constexpr qint64 projectBytes = 32 << 20;
    UploadServer server;
    const ProbeRun run = probeUpload(server.host(), 10000, 0, projectBytes);
    EXPECT_EQ(run.result, UplinkSubmitted);
    EXPECT_EQ(run.messages, QStringList{"The project was submitted to " + server.host() + "."});
    server.waitUntilIdle();
    EXPECT_EQ(server.connections, 1);
    ASSERT_EQ(server.requests.size(), 1u);
    const std::vector<FormPart> parts = formParts(server.requests[0].body, boundaryOf(server.requests[0]));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].body.size(), projectBytes);
    ASSERT_GT(run.peakKiB, 0);
    const long aboveKiB = run.peakKiB - run.state.at("rss before");
    std::printf("[          ] upload probe, a project of %lld MiB: peak %.1f MiB, %.1f MiB above the %.1f MiB before "
                "the call, in %lld ms\n",
                static_cast<long long>(projectBytes >> 20), run.peakKiB / 1024.0, aboveKiB / 1024.0,
                run.state.at("rss before") / 1024.0, static_cast<long long>(run.elapsedMs));
    RecordProperty("peak_above_kib_large", int(aboveKiB));
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(aboveKiB, 2 * projectBytes / 1024);
#endif
}

TEST(UplinkLibraryAlone, AnAnswerWithoutEndLeavesNothingBehind)
{
    struct Case {
        const char *name;
        const char *property;
        StreamingServer::Answer answer;
        int idleMs;
        QString message; // how the box begins; %1: host and port
    };
    const Case cases[] = {
        // libcurl's limit on the header lines ends these.
        {"header lines", "headers", StreamingServer::Answer::EndlessHeaders, 8000,
         "The upload to %1 failed: the server's answer could not be read (Too large response headers"},
        // libcurl keeps every trailer, and its limit on the header lines does not count them.
        {"trailer lines", "trailers", StreamingServer::Answer::EndlessTrailers, 2000,
         "The upload to %1 failed: the server's answer is too long."},
        // What stands after a chunk size is dropped as it comes; bytes move, so the deadline ends it.
        {"a chunk-size line", "chunk_line", StreamingServer::Answer::EndlessChunkLine, 2000,
         "The upload to %1 failed: it did not end within 4 seconds."},
    };
    // How long the probe goes on after the call, for anything left behind to show.
    constexpr int laterMs = 3000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamingServer server(c.answer);
        const ProbeRun run = probeUpload(server.host(), c.idleMs, laterMs);
        EXPECT_EQ(run.result, UplinkFailed);
        ASSERT_EQ(run.messages.size(), 1);
        EXPECT_TRUE(run.messages[0].startsWith(c.message.arg(server.host()))) << run.messages[0].toStdString();
        EXPECT_LT(run.elapsedMs, 2 * c.idleMs + 4000);
        server.waitUntilIdle();
        EXPECT_EQ(server.connections, 1);
        EXPECT_EQ(server.requests, 1);
        // No thread, connection or buffer of the call is left.
        for (const char *when : {"after", "later"}) {
            SCOPED_TRACE(when);
            EXPECT_EQ(run.state.at(QStringLiteral("threads ") + when), run.state.at("threads before"));
            EXPECT_EQ(run.state.at(QStringLiteral("sockets ") + when), run.state.at("sockets before"));
        }
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(run.peakKiB, 128 * 1024);
        // AddressSanitizer keeps what is freed for a while, also of the event loop.
        EXPECT_LT(run.state.at("rss later") - run.state.at("rss after"), 1024);
#endif
        std::printf("[          ] %s without end, idle time-out %d ms: failed after %lld ms, peak %.1f MiB, "
                    "%.1f MiB at the return, %.1f MiB %d ms later\n",
                    c.name, c.idleMs, static_cast<long long>(run.elapsedMs), run.peakKiB / 1024.0,
                    run.state.at("rss after") / 1024.0, run.state.at("rss later") / 1024.0, laterMs);
        RecordProperty(std::string("elapsed_ms_") + c.property, int(run.elapsedMs));
    }
}

} // namespace
