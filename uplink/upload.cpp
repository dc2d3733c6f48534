#include "upload.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace {

// The service answers with a short confirmation; anything longer is not it.
// The limit holds for the body and, apart, for the heads with the trailers.
constexpr qint64 answerLimit = 1024 * 1024;
// How often the transfer's thread looks at the clock and for a Cancel while
// nothing happens.
constexpr int pollMs = 50;
// The dialog's bar counts tenths of a percent of the form.
constexpr int barSteps = 1000;
// The most of a reason phrase or a redirect's target that a box shows.
constexpr qsizetype shownLimit = 200;

// A random boundary, as the odds of it turning up inside a file are nil.
QByteArray newBoundary()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return "uplink" + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

// The multipart form as libcurl reads it: the parts' heads and ends, and
// between them the files' bytes as they were read, shared, not copied.
class Form {
public:
    Form(const UploadRequest &request_, const QByteArray &boundary_) : boundary(boundary_)
    {
        part("form-data; name=\"kind\"", QString(), QByteArray::number(request_.kind));
        file(request_.project);
        if (request_.hasText)
            file(request_.text);
        pieces << "--" + boundary + "--\r\n";
        for (const QByteArray &piece : pieces)
            total += piece.size();
    }

    qint64 size() const { return total; }

    // On the transfer's thread.
    static size_t onRead(char *buffer_, size_t size_, size_t count_, void *self_)
    {
        auto &self = *static_cast<Form *>(self_);
        const size_t room = size_ * count_;
        size_t filled = 0;
        while (filled < room && self.piece < self.pieces.size()) {
            const QByteArray &piece = self.pieces[self.piece];
            const size_t take = std::min(room - filled, size_t(piece.size() - self.offset));
            std::memcpy(buffer_ + filled, piece.constData() + self.offset, take);
            filled += take;
            self.offset += qsizetype(take);
            if (self.offset == piece.size()) {
                ++self.piece;
                self.offset = 0;
            }
        }
        return filled;
    }
    // libcurl rewinds when it has to send the form again from the start.
    static int onSeek(void *self_, curl_off_t offset_, int origin_)
    {
        auto &self = *static_cast<Form *>(self_);
        if (origin_ != SEEK_SET || offset_ < 0 || offset_ > self.total)
            return CURL_SEEKFUNC_CANTSEEK;
        self.piece = 0;
        self.offset = 0;
        for (curl_off_t left = offset_; left > 0;) {
            const qsizetype size = self.pieces[self.piece].size();
            if (left < size) {
                self.offset = qsizetype(left);
                break;
            }
            left -= size;
            ++self.piece;
        }
        return CURL_SEEKFUNC_OK;
    }

private:
    void part(const QByteArray &disposition_, const QString &contentType_, const QByteArray &body_)
    {
        QByteArray head = "--" + boundary + "\r\nContent-Disposition: " + disposition_ + "\r\n";
        if (!contentType_.isEmpty())
            head += "Content-Type: " + contentType_.toLatin1() + "\r\n";
        pieces << head + "\r\n" << body_ << QByteArray("\r\n");
    }
    void file(const UploadFile &file_)
    {
        part("form-data; name=\"" + file_.field.toLatin1() + "\"; filename=\"" + file_.fileName.toLatin1() + '"',
             file_.contentType, file_.bytes);
    }

    const QByteArray boundary;
    QList<QByteArray> pieces;
    qint64 total = 0;
    qsizetype piece = 0;
    qsizetype offset = 0;
};

using Clock = std::chrono::steady_clock;

// The bytes a socket took from the other end and got through to it, as the
// system counts them: also those of a status or header line that libcurl
// holds until it is whole.
struct SocketBytes {
    quint64 received = 0;
    quint64 sent = 0;
};

SocketBytes socketBytes(curl_socket_t socket_)
{
#if defined(__linux__) && defined(TCP_INFO)
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(socket_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
        return {info.tcpi_bytes_received, info.tcpi_bytes_acked};
#else
    (void)socket_;
#endif
    return {};
}

// The reason phrase of a status line: what follows the version and the
// code, each after any number of blanks ("HTTP/1.1  404  Not Found").
QByteArray reasonPhrase(QByteArrayView line_)
{
    QByteArrayView rest = line_.trimmed();
    const auto skip = [&rest](auto part_) {
        qsizetype end = 0;
        while (end < rest.size() && part_(rest[end]))
            ++end;
        rest = rest.sliced(end);
    };
    const auto blank = [](char c_) { return c_ == ' ' || c_ == '\t'; };
    skip([&](char c_) { return !blank(c_); });
    skip(blank);
    skip([](char c_) { return c_ >= '0' && c_ <= '9'; });
    skip(blank);
    return rest.toByteArray();
}

// The code of a status line, 0 when it has none.
int statusCode(QByteArrayView line_)
{
    QByteArrayView rest = line_.trimmed();
    if (!rest.startsWith("HTTP/"))
        return 0;
    qsizetype at = 0;
    while (at < rest.size() && rest[at] != ' ' && rest[at] != '\t')
        ++at;
    while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t'))
        ++at;
    int code = 0;
    for (int digits = 0; digits < 3; ++digits, ++at) {
        if (at >= rest.size() || rest[at] < '0' || rest[at] > '9')
            return 0;
        code = code * 10 + (rest[at] - '0');
    }
    return code;
}

// What the other end wrote, as a box shows it: white space as one blank,
// and any other control or format character as a stand-in, so no bell or
// terminal colour goes on and nothing turns the text around.
QString shortened(QString text_)
{
    for (QChar &c : text_)
        if (QStringView(u"\t\n\v\f\r").contains(c))
            c = QLatin1Char(' ');
    text_ = withStandIns(text_).simplified();
    if (text_.size() > shownLimit)
        text_ = text_.left(shownLimit) + QStringLiteral("...");
    return text_;
}

// libcurl's handles are all void in C++.
struct EasyFree {
    void operator()(CURL *easy_) const { curl_easy_cleanup(easy_); }
};
struct MultiFree {
    void operator()(CURLM *multi_) const { curl_multi_cleanup(multi_); }
};
struct ListFree {
    void operator()(curl_slist *list_) const { curl_slist_free_all(list_); }
};

// Late: the deadline passed while this end read from the proxy itself;
// libcurl tells its own as a time-out.
enum class Stop { No, Idle, Late, TooLong, Cancelled };

// How the proxy ended its answer to the CONNECT after an interim answer,
// when it did not open the tunnel.
enum class AfterInterim { Nothing, Refused, Closed, Unreadable, Failed };

// Where a head ends in bytes_: just past its empty line, looked for from
// from_ on; -1 when it does not end there yet.
qsizetype headEnd(const QByteArray &bytes_, qsizetype from_)
{
    const qsizetype bare = bytes_.indexOf("\n\n", from_);
    const qsizetype full = bytes_.indexOf("\n\r\n", from_);
    if (full >= 0 && (bare < 0 || full < bare))
        return full + 3;
    return bare >= 0 ? bare + 2 : -1;
}

// One post, run by libcurl on a thread of its own. The window thread sets
// it up, may ask it to stop and reads the rest once the thread has ended;
// the thread shows its progress on the bar by queued calls only. Its end
// stops and joins the thread and frees libcurl's handles, which close the
// connection.
class Transfer {
public:
    Transfer(int idleMs_, const QDeadlineTimer &deadline_, qint64 formSize_, int serverPort_, QProgressBar *bar_)
        : idle(std::chrono::milliseconds(idleMs_)), deadline(deadline_), formSize(formSize_), serverPort(serverPort_),
          bar(bar_), multi(curl_multi_init()), easy(curl_easy_init())
    {
        if (!ready())
            return;
        curl_easy_setopt(handle(), CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(handle(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle(), CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(handle(), CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle(), CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(handle(), CURLOPT_HEADERDATA, this);
        curl_easy_setopt(handle(), CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(handle(), CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle(), CURLOPT_SOCKOPTFUNCTION, &Transfer::onSocket);
        curl_easy_setopt(handle(), CURLOPT_SOCKOPTDATA, this);
        curl_easy_setopt(handle(), CURLOPT_CLOSESOCKETFUNCTION, &Transfer::onClose);
        curl_easy_setopt(handle(), CURLOPT_CLOSESOCKETDATA, this);
    }
    ~Transfer()
    {
        if (worker.joinable()) {
            cancel();
            worker.join();
        }
        if (added)
            curl_multi_remove_handle(multi.get(), handle());
        easy.reset();
        multi.reset();
        for (const curl_socket_t left : {held, tunnel})
            if (left != CURL_SOCKET_BAD)
                close(left);
    }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    bool ready() const { return multi && easy; }
    CURL *handle() const { return easy.get(); }

    // Runs the transfer on its thread, which then queues ended_ to context_.
    template <typename Ended>
    void start(QObject *context_, Ended ended_)
    {
        added = curl_multi_add_handle(multi.get(), handle()) == CURLM_OK;
        worker = std::thread([this, context_, ended_] {
            if (added)
                run();
            QMetaObject::invokeMethod(context_, ended_, Qt::QueuedConnection);
        });
    }
    // From the window thread.
    void cancel()
    {
        cancelled = true;
        curl_multi_wakeup(multi.get());
    }
    void wait() { worker.join(); }

    // Read once the thread has ended.
    Stop stopped = Stop::No;
    bool done = false; // libcurl ended the transfer, with code
    CURLcode code = CURLE_OK;
    bool heard = false;        // a byte came from the other end
    bool headersEnded = false; // the last header of the final answer came
    bool endedByPeer = false;  // the other end had closed the connection when libcurl closed it
    QByteArray reason;         // of the final answer's status line
    QByteArray proxyReason;    // of the proxy's answer to the tunnel's CONNECT
    // The proxy opened the tunnel after an interim answer, which libcurl
    // took for a refusal: the transfer went on through it all the same.
    bool tunnelOpened = false;
    // Otherwise, when the proxy gave an interim answer: how it ended.
    AfterInterim afterInterim = AfterInterim::Nothing;
    int interimStatus = 0;    // of its last interim answer
    QByteArray interimReason; // of its last interim answer
    int proxyStatus = 0;      // of its refusal
    int proxyError = 0;       // the system's error that ended its connection
    char error[CURL_ERROR_SIZE] = {};

private:
    // On the transfer's thread.
    void run()
    {
        perform();
        if (held == CURL_SOCKET_BAD)
            return;
        const curl_socket_t proxied = std::exchange(held, CURL_SOCKET_BAD);
        if (!readProxysLastWord(proxied)) {
            forget(proxied);
            close(proxied);
            return;
        }
        tunnel = proxied;
        if (carryThrough())
            perform();
        // Not taken by libcurl.
        if (tunnel != CURL_SOCKET_BAD) {
            forget(tunnel);
            close(std::exchange(tunnel, CURL_SOCKET_BAD));
        }
    }

    // Until libcurl is done or a reason to stop.
    void perform()
    {
        lastMoved = Clock::now();
        int running = 1;
        while (running > 0 && check() == Stop::No) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
                break;
            if (running > 0)
                curl_multi_poll(multi.get(), nullptr, 0, pollMs, nullptr);
        }
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &left))
            if (message->msg == CURLMSG_DONE) {
                done = true;
                code = message->data.result;
            }
    }

    // libcurl takes an interim answer to the CONNECT (1xx) for the proxy's
    // last word and gives up, but the proxy's verdict comes after it: read
    // here from the connection libcurl left, head by head, within the
    // limits of any answer. Only the heads are taken from the connection,
    // so that what follows a tunnel's opening is left for the handshake.
    // True when the proxy opened the tunnel.
    bool readProxysLastWord(curl_socket_t socket_)
    {
        QByteArray head;
        lastMoved = Clock::now();
        for (;;) {
            if (cancelled)
                stopped = Stop::Cancelled;
            else if (deadline.hasExpired())
                stopped = Stop::Late;
            else if (Clock::now() - lastMoved >= idle)
                stopped = Stop::Idle;
            if (stopped != Stop::No)
                return false;
            pollfd ready{socket_, POLLIN, 0};
            if (poll(&ready, 1, pollMs) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = recv(socket_, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (got <= 0) {
                proxyError = got < 0 ? errno : 0;
                afterInterim = got < 0         ? AfterInterim::Failed
                               : head.isEmpty() ? AfterInterim::Closed
                                                : AfterInterim::Unreadable;
                return false;
            }
            const qsizetype before = head.size();
            head.append(buffer, qsizetype(got));
            const qsizetype end = headEnd(head, std::max<qsizetype>(0, before - 2));
            const qsizetype take = end >= 0 ? end - before : qsizetype(got);
            if (recv(socket_, buffer, size_t(take), MSG_DONTWAIT) != ssize_t(take)) {
                proxyError = errno;
                afterInterim = AfterInterim::Failed;
                return false;
            }
            head.truncate(before + take);
            lastMoved = Clock::now();
            headerBytes += take;
            if (headerBytes > answerLimit) {
                stopped = Stop::TooLong;
                return false;
            }
            if (end < 0)
                continue;
            const QByteArray line = head.left(head.indexOf('\n'));
            head.clear();
            const int status = statusCode(line);
            if (status >= 100 && status < 200) {
                interimStatus = status;
                interimReason = reasonPhrase(line);
                continue;
            }
            if (status >= 200 && status < 300) {
                tunnelOpened = true;
                return true;
            }
            afterInterim = status >= 300 ? AfterInterim::Refused : AfterInterim::Unreadable;
            proxyStatus = status;
            proxyReason = reasonPhrase(line);
            return false;
        }
    }

    // The tunnel is open: libcurl takes it for a connection to the server
    // that it made itself, and shakes hands through it with the server's
    // name, as through a tunnel of its own. The server's answer has the
    // limits of its own, apart from the proxy's.
    bool carryThrough()
    {
        curl_multi_remove_handle(multi.get(), handle());
        added = false;
        // Any address: nothing is looked up or connected to.
        resolve.reset(curl_slist_append(nullptr, ("*:" + std::to_string(serverPort) + ":127.0.0.1").c_str()));
        if (!resolve)
            return false;
        curl_easy_setopt(handle(), CURLOPT_PROXY, "");
        curl_easy_setopt(handle(), CURLOPT_RESOLVE, resolve.get());
        curl_easy_setopt(handle(), CURLOPT_OPENSOCKETFUNCTION, &Transfer::onOpen);
        curl_easy_setopt(handle(), CURLOPT_OPENSOCKETDATA, this);
        if (!deadline.isForever())
            curl_easy_setopt(handle(), CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, deadline.remainingTime())));
        done = false;
        code = CURLE_OK;
        error[0] = 0;
        progressBytes = headerBytes = seenBytes = received = 0;
        statusLineNext = true;
        headStatus = 0;
        proxyInterim = false;
        reason.clear();
        added = curl_multi_add_handle(multi.get(), handle()) == CURLM_OK;
        return added;
    }

    void forget(curl_socket_t socket_)
    {
        std::erase_if(sockets, [socket_](const Socket &s_) { return s_.handle == socket_; });
    }

    // The first reason to stop holds. Any byte in either direction is
    // progress, so an answer that trickles in ends only at the deadline.
    Stop check()
    {
        if (stopped != Stop::No)
            return stopped;
        const Clock::time_point now = Clock::now();
        if (cancelled)
            stopped = Stop::Cancelled;
        else if (moved())
            lastMoved = now;
        else if (now - lastMoved >= idle)
            stopped = Stop::Idle;
        return stopped;
    }

    bool moved()
    {
        bool moved = progressBytes + headerBytes != seenBytes;
        seenBytes = progressBytes + headerBytes;
        for (Socket &socket : sockets) {
            const SocketBytes bytes = socketBytes(socket.handle);
            const quint64 total = bytes.received + bytes.sent;
            moved = moved || total != socket.bytes;
            socket.bytes = total;
            heard = heard || bytes.received > 0;
        }
        return moved;
    }

    void show(curl_off_t sent_)
    {
        const int step = formSize > 0 ? int(std::min<qint64>(sent_, formSize) * barSteps / formSize) : barSteps;
        if (step == shownStep.exchange(step) || posted.exchange(true))
            return;
        // At most one call waits at a time; it shows the latest step.
        QMetaObject::invokeMethod(
            bar,
            [this] {
                posted = false;
                bar->setValue(shownStep);
            },
            Qt::QueuedConnection);
    }

    static int onProgress(void *self_, curl_off_t, curl_off_t received_, curl_off_t, curl_off_t sent_)
    {
        auto &self = *static_cast<Transfer *>(self_);
        self.progressBytes = received_ + sent_;
        self.show(sent_);
        return self.check() == Stop::No ? 0 : 1;
    }

    // libcurl hands over each line of each head: an interim answer's (1xx),
    // then the final answer's, then the trailers of a chunked body. Only the
    // first line of a head is its status line, whatever a later one begins
    // with; the code is libcurl's own reading of it. libcurl keeps every
    // line, and its own limit does not count the trailers: this one does.
    static size_t onHeader(char *data_, size_t, size_t size_, void *self_)
    {
        auto &self = *static_cast<Transfer *>(self_);
        self.heard = true;
        self.headerBytes += qint64(size_);
        if (self.headerBytes > answerLimit) {
            if (self.stopped == Stop::No)
                self.stopped = Stop::TooLong;
            return 0;
        }
        const QByteArrayView line(data_, qsizetype(size_));
        if (self.headersEnded)
            return size_;
        if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(self.handle(), CURLINFO_RESPONSE_CODE, &code);
            // No code from the server yet: the head was the proxy's.
            if (code == 0) {
                self.proxyReason = self.reason;
                self.proxyInterim = self.headStatus >= 100 && self.headStatus < 200;
                if (self.proxyInterim) {
                    self.interimStatus = self.headStatus;
                    self.interimReason = self.reason;
                }
            }
            self.headersEnded = code >= 200;
            self.statusLineNext = true;
        } else if (self.statusLineNext) {
            self.reason = reasonPhrase(line);
            self.headStatus = statusCode(line);
            self.statusLineNext = false;
        }
        return size_;
    }

    // The answer is counted and dropped.
    static size_t onBody(char *, size_t, size_t size_, void *self_)
    {
        auto &self = *static_cast<Transfer *>(self_);
        self.heard = true;
        self.received += qint64(size_);
        if (self.received <= answerLimit)
            return size_;
        if (self.stopped == Stop::No)
            self.stopped = Stop::TooLong;
        return 0;
    }

    static int onSocket(void *self_, curl_socket_t socket_, curlsocktype)
    {
        auto &self = *static_cast<Transfer *>(self_);
        if (socket_ == self.given)
            return CURL_SOCKOPT_ALREADY_CONNECTED;
        self.sockets.push_back({socket_, 0});
        return CURL_SOCKOPT_OK;
    }

    // Only ever asked for the connection to the server through the tunnel.
    static curl_socket_t onOpen(void *self_, curlsocktype purpose_, curl_sockaddr *)
    {
        auto &self = *static_cast<Transfer *>(self_);
        if (purpose_ != CURLSOCKTYPE_IPCXN || self.tunnel == CURL_SOCKET_BAD)
            return CURL_SOCKET_BAD;
        self.given = std::exchange(self.tunnel, CURL_SOCKET_BAD);
        return self.given;
    }

    static int onClose(void *self_, curl_socket_t socket_)
    {
        auto &self = *static_cast<Transfer *>(self_);
        self.heard = self.heard || socketBytes(socket_).received > 0;
        char byte = 0;
        self.endedByPeer = recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
        // What the proxy says after its interim answer is still to come.
        if (self.proxyInterim && self.held == CURL_SOCKET_BAD) {
            self.held = socket_;
            return 0;
        }
        self.forget(socket_);
        return close(socket_);
    }

    struct Socket {
        curl_socket_t handle;
        quint64 bytes;
    };

    const Clock::duration idle;
    const QDeadlineTimer deadline;
    const qint64 formSize;
    const int serverPort;
    QProgressBar *const bar;
    std::atomic<bool> cancelled = false;
    std::atomic<int> shownStep = 0;
    std::atomic<bool> posted = false;
    // The transfer thread's own.
    Clock::time_point lastMoved;
    // What libcurl told of the bytes moved, and how many of it check() saw.
    qint64 progressBytes = 0;
    qint64 headerBytes = 0;
    qint64 seenBytes = 0;
    qint64 received = 0;
    bool statusLineNext = true;
    int headStatus = 0;        // of the head being read
    bool proxyInterim = false; // the proxy's last head was an interim answer
    curl_socket_t held = CURL_SOCKET_BAD;   // left by libcurl after an interim answer
    curl_socket_t tunnel = CURL_SOCKET_BAD; // opened after it, until libcurl takes it
    curl_socket_t given = CURL_SOCKET_BAD;  // the tunnel, once libcurl took it
    std::unique_ptr<curl_slist, ListFree> resolve;
    std::vector<Socket> sockets;
    std::unique_ptr<CURLM, MultiFree> multi;
    std::unique_ptr<CURL, EasyFree> easy;
    bool added = false;
    std::thread worker;
};

// libcurl's words end some texts with a blank.
QString curlText(const Transfer &transfer_)
{
    return QString::fromLatin1(transfer_.error[0] ? transfer_.error : curl_easy_strerror(transfer_.code)).trimmed();
}

// Who is at the other end of the connection. Through a proxy that is the
// proxy: over http it passes the request on, and any answer may be its own;
// an https upload goes through the proxy's tunnel, and until the proxy has
// opened it nothing reached the server. An answer inside the tunnel's TLS
// is the server's own.
struct FarEnd {
    QString proxy; // as the boxes name it; empty: a direct connection
    bool tunnel = false;
    bool tunnelOpen = false;

    bool direct() const { return proxy.isEmpty(); }
    // Only the proxy has spoken.
    bool proxyAlone() const { return tunnel && !tunnelOpen; }
    // The server, or the proxy in its place.
    bool eitherOne() const { return !direct() && !tunnel; }
};

FarEnd farEnd(const Transfer &transfer_, const QUrl &address_, const UplinkSettings &settings_)
{
    FarEnd far;
    if (settings_.proxyHost.isEmpty())
        return far;
    far.proxy = shownHost(settings_.proxyHost, settings_.proxyPort);
    far.tunnel = address_.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    long status = 0;
    curl_easy_getinfo(transfer_.handle(), CURLINFO_HTTP_CONNECTCODE, &status);
    far.tunnelOpen = status / 100 == 2 || transfer_.tunnelOpened;
    return far;
}

QString answeredBy(const FarEnd &far_)
{
    return far_.eitherOne() ? QStringLiteral("the proxy %1, or the server through it,").arg(far_.proxy)
                            : QStringLiteral("the server");
}

// An answer's status, followed by its reason phrase when it has one.
QString statusText(long status_, const QString &reason_)
{
    return reason_.isEmpty() ? QString::number(status_) : QString::number(status_) + QLatin1Char(' ') + reason_;
}

QString refusal(const FarEnd &far_, long status_, const QString &reason_, const QString &location_)
{
    // Only a proxy asks for its own password, and then passes nothing on.
    if (far_.eitherOne() && status_ == 407)
        return QStringLiteral("the proxy %1 answered %2 and did not pass the project on to the server")
            .arg(far_.proxy, statusText(status_, reason_));
    QString said = answeredBy(far_) + QStringLiteral(" answered ") + statusText(status_, reason_);
    // Not followed: the form is not posted a second time.
    if (!location_.isEmpty())
        said += QStringLiteral(" and points to ") + location_;
    return said;
}

QString tooLong(const FarEnd &far_)
{
    if (far_.proxyAlone())
        return QStringLiteral("the answer of the proxy %1 is too long, and the proxy did not connect to the server")
            .arg(far_.proxy);
    return far_.eitherOne() ? QStringLiteral("the answer through the proxy %1 is too long").arg(far_.proxy)
                            : QStringLiteral("the server's answer is too long");
}

QString unreadable(const FarEnd &far_, const QString &why_)
{
    // libcurl's words for it tell of the tunnel ("response 0"), not of the
    // answer; a proxy that closed at once has given none either.
    if (far_.proxyAlone())
        return QStringLiteral("the proxy %1 gave no readable answer and did not connect to the server").arg(far_.proxy);
    return far_.eitherOne()
               ? QStringLiteral("the answer through the proxy %1 could not be read (%2)").arg(far_.proxy, why_)
               : QStringLiteral("the server's answer could not be read (%1)").arg(why_);
}

// No answer at all, or only part of a head.
QString endedWithoutAnswer(const FarEnd &far_)
{
    if (far_.proxyAlone())
        return QStringLiteral("the proxy %1 gave no readable answer and did not connect to the server").arg(far_.proxy);
    return far_.direct() ? QStringLiteral("the connection ended without a readable answer")
                         : QStringLiteral("the connection through the proxy %1 ended without a readable answer")
                               .arg(far_.proxy);
}

// Through a proxy, the proxy is the one this end is connected to.
QString closed(const FarEnd &far_, const QString &why_)
{
    if (far_.direct())
        return QStringLiteral("the server closed the connection (%1)").arg(why_);
    if (far_.proxyAlone())
        return QStringLiteral("the proxy %1 closed the connection (%2) and did not connect to the server")
            .arg(far_.proxy, why_);
    return QStringLiteral("the connection through the proxy %1 was closed (%2)").arg(far_.proxy, why_);
}

// What went wrong when libcurl said so.
QString failure(const Transfer &transfer_, const FarEnd &far_, const QUrl &address_, const UplinkSettings &settings_)
{
    // A proxy that will not open the tunnel has spoken for itself: after an
    // interim answer as this end read it, before one as libcurl did.
    const auto systemText = [](long error_) {
        return QString::fromStdString(std::generic_category().message(int(error_)));
    };
    switch (transfer_.afterInterim) {
    case AfterInterim::Refused:
        return QStringLiteral("the proxy %1 answered %2 and did not connect to the server")
            .arg(far_.proxy,
                 statusText(transfer_.proxyStatus, shortened(QString::fromLatin1(transfer_.proxyReason))));
    case AfterInterim::Closed:
        return QStringLiteral("the proxy %1 closed the connection after %2 and did not connect to the server")
            .arg(far_.proxy,
                 statusText(transfer_.interimStatus, shortened(QString::fromLatin1(transfer_.interimReason))));
    case AfterInterim::Unreadable:
        return endedWithoutAnswer(far_);
    case AfterInterim::Failed:
        return closed(far_, systemText(transfer_.proxyError));
    case AfterInterim::Nothing:
        break;
    }
    long proxyStatus = 0;
    curl_easy_getinfo(transfer_.handle(), CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    if (proxyStatus != 0 && proxyStatus / 100 != 2)
        return QStringLiteral("the proxy %1 answered %2 and did not connect to the server")
            .arg(far_.proxy, statusText(proxyStatus, shortened(QString::fromLatin1(transfer_.proxyReason))));
    long systemError = 0;
    curl_easy_getinfo(transfer_.handle(), CURLINFO_OS_ERRNO, &systemError);
    // A reset reaches libcurl while it sends, reads or shakes hands, as it
    // happens: the same end each way.
    const bool reset = systemError == ECONNRESET || systemError == EPIPE || systemError == ECONNABORTED;
    switch (transfer_.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("the host %1 was not found").arg(shownHost(address_.host()));
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("the proxy host %1 was not found").arg(shownHost(settings_.proxyHost));
    case CURLE_COULDNT_CONNECT: {
        const QString why = systemError ? systemText(systemError) : curlText(transfer_);
        // Through a proxy, the proxy is all this end connects to.
        return far_.direct() ? why : QStringLiteral("the proxy %1 cannot be reached: %2").arg(far_.proxy, why);
    }
    case CURLE_GOT_NOTHING:
        return endedWithoutAnswer(far_);
    case CURLE_SSL_CONNECT_ERROR:
        if (reset)
            return closed(far_, systemText(systemError));
        // OpenSSL's words for a first record that is no TLS at all. Through
        // the tunnel, the proxy may be the one speaking.
        if (QByteArrayView(transfer_.error).contains("wrong version number"))
            return far_.direct() ? QStringLiteral("the server did not speak TLS, which an https address calls for")
                                 : QStringLiteral("the server behind the proxy %1 did not speak TLS, which an https "
                                                  "address calls for, or the proxy spoke in its place")
                                       .arg(far_.proxy);
        // OpenSSL's words for a handshake that met the end of the connection.
        if (transfer_.endedByPeer && QByteArrayView(transfer_.error).contains("SSL_ERROR_SYSCALL"))
            return far_.direct() ? QStringLiteral("the server closed the connection during the secure handshake")
                                 : QStringLiteral("the server behind the proxy %1, or the proxy, closed the "
                                                  "connection during the secure handshake")
                                       .arg(far_.proxy);
        return curlText(transfer_);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        if (reset)
            return closed(far_, systemText(systemError));
        // libcurl's words for an answer to the CONNECT longer than it takes.
        if (far_.proxyAlone() && QByteArrayView(transfer_.error).contains("response too large"))
            return tooLong(far_);
        if (transfer_.code == CURLE_SEND_ERROR && !far_.proxyAlone())
            return curlText(transfer_);
        return unreadable(far_, curlText(transfer_));
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
        return unreadable(far_, curlText(transfer_));
    default:
        return curlText(transfer_);
    }
}

} // namespace

QString shownHost(const QString &host_, int port_)
{
    const QString host = host_.contains(QLatin1Char(':')) && !host_.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + host_ + QLatin1Char(']')
                             : host_;
    return port_ > 0 ? host + QLatin1Char(':') + QString::number(port_) : host;
}

QString uploadFileName(const QString &path_)
{
    QString name = QFileInfo(path_).fileName();
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("file") : name;
}

UploadOutcome runUpload(const UploadRequest &request_, const UplinkSettings &settings_, int idleMs_,
                        const QDeadlineTimer &deadline_)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    QProgressDialog progress(QStringLiteral("Submitting the project to %1...")
                                 .arg(shownHost(request_.address.host(), request_.address.port())),
                             QStringLiteral("Cancel"), 0, barSteps, uplinkHostWindow());
    progress.setObjectName(QStringLiteral("UplinkProgress"));
    progress.setWindowTitle(QStringLiteral("Submitting"));
    progress.setWindowModality(Qt::ApplicationModal);
    // The bar is set directly: the dialog's own setValue() runs the event
    // loop when the dialog is modal.
    auto *bar = new QProgressBar(&progress);
    bar->setRange(0, barSteps);
    progress.setBar(bar);
    // Kept up until the answer is in, also once every byte is sent.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);

    const QByteArray boundary = newBoundary();
    Form form(request_, boundary);

    UploadOutcome outcome;
    QEventLoop loop;
    bool finished = false;
    Transfer transfer(idleMs_, deadline_, form.size(), request_.address.port(443), bar);
    curl_slist *headerList = nullptr;
    for (const QByteArray &header : {"Content-Type: multipart/form-data; boundary=" + boundary,
                                     // The form goes at once, not after the server's go-ahead.
                                     QByteArray("Expect:"),
                                     // The answer is only counted, never unpacked: a small
                                     // packed answer could unpack to any size.
                                     QByteArray("Accept-Encoding: identity")}) {
        curl_slist *longer = curl_slist_append(headerList, header.constData());
        if (!longer) {
            curl_slist_free_all(headerList);
            headerList = nullptr;
            break;
        }
        headerList = longer;
    }
    const std::unique_ptr<curl_slist, ListFree> headers(headerList);
    if (!transfer.ready() || !headers) {
        outcome.what = QStringLiteral("the transfer could not be started");
        return outcome;
    }

    // Without its user name and password, which go nowhere: answering the
    // server's challenge would post the form a second time, so a 401 is
    // told as the server's answer.
    QUrl target = request_.address;
    target.setUserInfo(QString());
    const QByteArray url = target.toEncoded();
    // Only the proxy of the settings, never one from the environment, and
    // for every host.
    const QByteArray proxy = settings_.proxyHost.isEmpty()
                                 ? QByteArray("")
                                 : "http://" + shownHost(settings_.proxyHost, settings_.proxyPort).toUtf8();
    CURL *const h = transfer.handle();
    // The address and the proxy are checked before the call; libcurl's
    // limits may still refuse them.
    for (const auto &[option, value] : {std::pair{CURLOPT_URL, &url}, {CURLOPT_PROXY, &proxy}})
        if (const CURLcode set = curl_easy_setopt(h, option, value->constData()); set != CURLE_OK) {
            outcome.what = QStringLiteral("the %1 cannot be used (%2)")
                                 .arg(option == CURLOPT_URL ? QStringLiteral("address") : QStringLiteral("proxy"),
                                      QString::fromLatin1(curl_easy_strerror(set)));
            return outcome;
        }
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A form is posted to the address given, not wherever a redirect points.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // One request on a connection of its own, so nothing is sent twice.
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Form::onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &form);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &Form::onSeek);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, &form);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Uplinkmfc/1.0");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The deadline ran from the Submit: what is left of it is the transfer's.
    if (deadline_.hasExpired()) {
        outcome.result = UploadResult::TookTooLong;
        return outcome;
    }
    if (!deadline_.isForever())
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, deadline_.remainingTime())));

    // Cancel stops the waiting, whatever the thread is doing meanwhile;
    // once the end is known here it changes nothing.
    bool cancelled = false;
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] {
        if (!finished) {
            cancelled = true;
            transfer.cancel();
        }
    });
    progress.show();
    transfer.start(&progress, [&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    transfer.wait();
    progress.hide();

    const FarEnd far = farEnd(transfer, request_.address, settings_);
    QString reason;
    if (transfer.headersEnded) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        outcome.status = int(status);
        reason = shortened(QString::fromLatin1(transfer.reason));
    }
    curl_off_t sent = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &sent);
    if (cancelled || transfer.stopped == Stop::Cancelled) {
        outcome.result = UploadResult::Cancelled;
        outcome.serverMayHaveIt = !far.proxyAlone();
    } else if (transfer.stopped == Stop::Idle)
        outcome.result = UploadResult::TimedOut;
    else if (transfer.stopped == Stop::TooLong
             // What libcurl says, without a word more, of a status or
             // header line past its own limits.
             || (transfer.done && transfer.code == CURLE_OUT_OF_MEMORY && transfer.heard)) {
        outcome.result = UploadResult::AnswerTooLong;
        outcome.what = tooLong(far);
    } else if (transfer.stopped == Stop::Late || (transfer.done && transfer.code == CURLE_OPERATION_TIMEDOUT))
        outcome.result = UploadResult::TookTooLong;
    else if (outcome.status != 0 && (outcome.status < 200 || outcome.status > 299)) {
        outcome.result = UploadResult::ServerSaidNo;
        const char *location = nullptr;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        outcome.what = refusal(far, outcome.status, reason,
                               location ? shortened(QString::fromLatin1(location)) : QString());
    } else if (!transfer.done)
        outcome.what = QStringLiteral("the transfer stopped");
    else if (transfer.code != CURLE_OK)
        outcome.what = failure(transfer, far, request_.address, settings_);
    else if (!transfer.headersEnded)
        // A status line, or some headers, then the end of the connection.
        outcome.what = endedWithoutAnswer(far);
    else if (sent < form.size()) {
        // libcurl stops sending once an answer that closes the connection is
        // in, and calls that a success.
        outcome.result = UploadResult::AnsweredEarly;
        outcome.what = answeredBy(far) + QStringLiteral(" answered ") + statusText(outcome.status, reason) +
                       QStringLiteral(" before it had taken the whole project");
    } else
        outcome.result = UploadResult::Submitted;
    return outcome;
}
