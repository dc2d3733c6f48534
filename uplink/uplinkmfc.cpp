// The library's three exports.
#include "uplinkmfc.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "Cp1252.h"
#include "upload.h"
#include "uplinkui.h"
#include "uploadhost.h"

// The exports get C linkage and default visibility, so the host finds them by their plain names
// even when the library's other symbols are hidden.
#define UPLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Set for the length of one IC_submitFile call by its Running guard. A second call that arrives
// before the first returns, for instance from the event loop a modal box runs, gets
// UplinkNotRunning instead of starting a second upload.
bool submitting = false;

// The calls need the host's widgets application and its GUI thread.
bool haveApplication(const char *call_)
{
    // qobject_cast yields null when there is no application or only a QCoreApplication or
    // QGuiApplication, so widget calls are refused and the reason goes to stderr.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app && QThread::currentThread() == app->thread())
        return true;
    std::fprintf(stderr, "%s: %s\n", call_, app ? "not called on the GUI thread" : "the host has no QApplication");
    return false;
}

QString where(const QUrl &address_)
{
    // Built from the parsed host and port, not the text as written, so no user name or password
    // reaches the messages.
    return shownHost(address_.host(), address_.port());
}

QString seconds(int ms_)
{
    // Three significant digits: 60000 ms gives "60", 1500 gives "1.5", 123456 gives "123".
    return QString::number(ms_ / 1000.0, 'g', 3);
}

bool readFile(const char *path_, QByteArray &bytes_)
{
    QFile file(QFile::decodeName(path_));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes_ = file.readAll();
    // The error is checked after readAll, so a read that stops partway counts as unreadable rather
    // than uploading a shortened file.
    return file.error() == QFileDevice::NoError;
}

// Where the address's host, port and user name stand: from just after
// "://" up to the path. from == end when there is no "://".
struct Authority {
    qsizetype from = 0;
    qsizetype end = 0;
};

Authority authorityOf(const QString &address_)
{
    const qsizetype scheme = address_.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return {};
    Authority authority{scheme + 3, scheme + 3};
    while (authority.end < address_.size() && !QStringView(u"/?#").contains(address_[authority.end]))
        ++authority.end;
    return authority;
}

// The address as the user is shown it: as written, but for a password.
QString shownAddress(const QString &address_)
{
    const Authority authority = authorityOf(address_);
    const qsizetype at = address_.left(authority.end).lastIndexOf(QLatin1Char('@'));
    return at >= authority.from && authority.end > authority.from ? address_.left(authority.from) + address_.mid(at + 1)
                                                                  : address_;
}

// The host name as written, without user name and port; empty for an
// address in brackets.
QString hostNameOf(const QString &address_)
{
    const Authority authority = authorityOf(address_);
    QString host = address_.mid(authority.from, authority.end - authority.from);
    // With no "@", lastIndexOf gives -1, and +1 keeps the whole authority.
    host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
    if (host.startsWith(QLatin1Char('[')))
        return {};
    // The last colon splits off the port: "h:8443" gives "h". Without "://" the authority is
    // empty, and so is the result.
    if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0)
        host.truncate(colon);
    return host;
}

// Longer than DNS allows: 63 characters between dots, 253 in all. Qt lets
// the second pass, and fails the first as if the name held a wrong character.
bool hostTooLong(const QString &address_)
{
    QString host = hostNameOf(address_);
    // A trailing dot marks the root and counts toward no label.
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    qsizetype total = 0;
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        // A name of other letters goes out in its ASCII form, which is longer.
        const qsizetype length = std::max(label.size(), QUrl::toAce(label).size());
        if (length > 63)
            return true;
        total += length;
    }
    // The dots count too: four labels of 63 give 252 + 3 = 255, over 253. An empty host is one
    // empty label: 0 + 1 - 1 = 0, not too long.
    return total + labels.size() - 1 > 253;
}

// Why the address cannot be used for an upload; empty when it can.
QString unusableBecause(const QString &text_, const QUrl &address_)
{
    const QString scheme = address_.scheme().toLower();
    if (scheme.isEmpty())
        return QStringLiteral("it does not begin with http:// or https://");
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("it is not an http or https address");
    if (hostTooLong(text_))
        return QStringLiteral("its host name is longer than a host name can be (63 characters between dots, 253 in "
                              "all)");
    // After a failed parse, the host alone is tried in StrictMode to give a host-specific reason.
    // Otherwise Qt's message is used. Bracketed and missing hosts skip that try.
    if (!address_.isValid()) {
        if (const QString host = hostNameOf(text_); !host.isEmpty()) {
            QUrl check;
            check.setHost(host, QUrl::StrictMode);
            if (!check.isValid())
                return QStringLiteral("its host name holds a character that a host name cannot hold");
        }
        // Qt's first clause is the reason; the rest repeats the address, password and all.
        QString reason = address_.errorString().section(QLatin1Char(';'), 0, 0).trimmed();
        // The first letter is lowered so the reason reads on after "cannot be used: ".
        if (!reason.isEmpty())
            reason[0] = reason[0].toLower();
        return reason.isEmpty() ? QStringLiteral("it is not a valid address") : reason;
    }
    if (address_.host().isEmpty())
        return QStringLiteral("it names no host");
    // QUrl::port() gives -1 when no port is written, so only an explicit port 0 lands here.
    if (address_.port() == 0)
        return QStringLiteral("invalid port or port number out of range");
    return {};
}

QString whereToSetTheHost(const QString &verb_)
{
    // verb_ is "Set" when no host was given and "Correct" when the given one was refused.
    return QStringLiteral("%1 the upload host in the network settings (the \"Settings\" button of the \"Submit "
                          "Project\" dialog), or as the value \"%2\" in %3.")
        .arg(verb_, QString::fromLatin1(uplinkHostValue), uplinkSettingsLocation());
}

QString whereToSetTheProxy()
{
    return QStringLiteral("Correct the proxy host in the network settings (the \"Settings\" button of the \"Submit "
                          "Project\" dialog), or as the value \"%1\" in %2.")
        .arg(QString::fromLatin1(uplinkProxyHostValue), uplinkSettingsLocation());
}

int submit(const char *address_, const char *projectFile_, int kind_, const char *textFile_)
{
    // From the Submit on: reading the files is part of the time it takes.
    const int deadlineMs = uplinkDeadlineMs();
    const QDeadlineTimer deadline(deadlineMs, Qt::PreciseTimer);
    const QString text = QString::fromUtf8(address_ ? address_ : "").trimmed();
    // The program hands over the service's path alone when no host is set.
    if (text.isEmpty() || (text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//")))) {
        uplinkMessage(QStringLiteral("No upload host is set, so nothing was uploaded.\n\n")
                          + whereToSetTheHost(QStringLiteral("Set")),
                      true);
        return UplinkNoHost;
    }
    // This check comes before parsing, and shownSetting cuts what is quoted to 100 characters.
    if (text.size() > uploadAddressLimit) {
        // Its beginning is enough to know it by.
        uplinkMessage(QStringLiteral("The upload address \"%1\" cannot be used: it is longer than an upload address "
                                     "can be (%2 characters). Nothing was uploaded.\n\n")
                              .arg(shownSetting(shownAddress(text)))
                              .arg(uploadAddressLimit)
                          + whereToSetTheHost(QStringLiteral("Correct")),
                      true);
        return UplinkRefused;
    }
    const QUrl address(text, QUrl::StrictMode);
    if (const QString why = unusableBecause(text, address); !why.isEmpty()) {
        // Qt's reason quotes the character it stopped at.
        uplinkMessage(QStringLiteral("The upload address \"%1\" cannot be used: %2. Nothing was uploaded.\n\n")
                              .arg(withStandIns(shownAddress(text)), withStandIns(why))
                          + whereToSetTheHost(QStringLiteral("Correct")),
                      true);
        return UplinkRefused;
    }

    // The settings file may have been written by hand.
    const UplinkSettings settings = readUplinkSettings();
    // Only the proxy is checked here. The address comes from the caller, not from the settings.
    if (const QString why = proxyHostProblem(settings.proxyHost); !why.isEmpty()) {
        uplinkMessage(QStringLiteral("The proxy host \"%1\" cannot be used: %2. Nothing was uploaded.\n\n")
                              .arg(shownSetting(settings.proxyHost), why)
                          + whereToSetTheProxy(),
                      true);
        return UplinkRefused;
    }

    UploadRequest request;
    request.address = address;
    request.kind = kind_;
    request.project = {QStringLiteral("project"), QString(), QStringLiteral("application/octet-stream"), {}};
    request.text = {QStringLiteral("text"), QString(), QStringLiteral("text/plain; charset=windows-1252"), {}};
    // Without a text file the text part keeps only its name and type, and the loop below skips it.
    request.hasText = textFile_ != nullptr;
    for (auto [path, file] : {std::pair{projectFile_, &request.project}, {textFile_, &request.text}}) {
        if (file == &request.text && !request.hasText)
            continue;
        // A null project path counts as unreadable and is shown as empty quotes. Any failure here
        // returns before runUpload, so nothing is sent.
        if (!path || !readFile(path, file->bytes)) {
            uplinkMessage(QStringLiteral("The file \"%1\" cannot be read, so nothing was uploaded.")
                              .arg(path ? QFile::decodeName(path) : QString()),
                          true);
            return UplinkRefused;
        }
        file->fileName = uploadFileName(QFile::decodeName(path));
    }

    const int timeoutMs = uplinkTimeoutMs();
    const UploadOutcome outcome = runUpload(request, settings, timeoutMs, deadline);
    const QString failed = QStringLiteral("The upload to %1 failed: ").arg(where(address));
    // Submitted and Cancelled return their own codes. Every other result breaks out to
    // UplinkFailed. With the default 60000 ms a TimedOut message says 60 seconds and TookTooLong
    // says 120, the doubled deadline.
    switch (outcome.result) {
    case UploadResult::Submitted:
        uplinkMessage(QStringLiteral("The project was submitted to %1.").arg(where(address)), false);
        return UplinkSubmitted;
    case UploadResult::Cancelled:
        // The form may be all out and the answer on its way: only the
        // waiting for it has stopped.
        uplinkMessage(outcome.serverMayHaveIt
                          ? QStringLiteral("The submission to %1 was cancelled. The server may have received the "
                                           "project all the same.")
                                .arg(where(address))
                          : QStringLiteral("The submission to %1 was cancelled before the proxy %2 had connected to "
                                           "the server, so the server cannot have received the project.")
                                .arg(where(address), shownHost(settings.proxyHost, settings.proxyPort)),
                      false);
        return UplinkCancelled;
    case UploadResult::TimedOut:
        uplinkMessage(failed + QStringLiteral("nothing moved for %1 seconds.").arg(seconds(timeoutMs)), true);
        break;
    case UploadResult::TookTooLong:
        uplinkMessage(failed + QStringLiteral("it did not end within %1 seconds.").arg(seconds(deadlineMs)), true);
        break;
    case UploadResult::ServerSaidNo:
    case UploadResult::AnsweredEarly:
    case UploadResult::AnswerTooLong:
    case UploadResult::Failed:
        uplinkMessage(failed + outcome.what + QLatin1Char('.'), true);
        break;
    }
    return UplinkFailed;
}

int showNetSettings()
{
    // In no-wait mode the dialog is left open and deletes itself on close. 0 is returned because
    // nothing has been saved yet.
    if (uplinkNoWait()) {
        auto *dialog = new TNetSettingsDialog(uplinkHostWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return 0;
    }
    TNetSettingsDialog dialog(uplinkHostWindow());
    dialog.exec();
    // saved() is set only after accept has written the settings, so Cancel or closing the window
    // gives 0.
    return dialog.saved() ? 1 : 0;
}

int showDetails(const char *text_, int length_)
{
    // A negative length, or a null pointer with a positive length, gives 1. A null pointer with
    // length 0 shows empty text.
    if (length_ < 0 || (!text_ && length_ > 0))
        return 1;
    // The string is built from exactly length_ bytes, so no terminator is needed and embedded zero
    // bytes are kept.
    const QString text = fromCp1252(std::string(text_ ? text_ : "", std::size_t(length_)));
    if (uplinkNoWait()) {
        auto *dialog = new TDetailsDialog(text, uplinkHostWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return 0;
    }
    TDetailsDialog dialog(text, uplinkHostWindow());
    dialog.exec();
    return 0;
}

void reportEscaped(const char *call_)
{
    try {
        // The bare throw rethrows the exception being handled, so this is only called from inside
        // a catch handler. With no active exception, C++ calls std::terminate.
        throw;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", call_, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown error\n", call_);
    }
}

} // namespace

// Nothing may leave for the host, whatever its language.

UPLINK_EXPORT int IC_submitFile(const char *address_, const char *projectFile_, int kind_, const char *textFile_)
{
    try {
        if (!haveApplication("IC_submitFile") || submitting)
            return UplinkNotRunning;
        // The destructor clears the flag on every way out of the try block, throwing or returning.
        struct Running {
            Running() { submitting = true; }
            ~Running() { submitting = false; }
        } running;
        return submit(address_, projectFile_, kind_, textFile_);
    } catch (...) {
        reportEscaped("IC_submitFile");
        return UplinkNotRunning;
    }
}

UPLINK_EXPORT int IC_showNetSettings(void)
{
    try {
        // 0 here means, as after a cancelled dialog, that nothing was saved.
        return haveApplication("IC_showNetSettings") ? showNetSettings() : 0;
    } catch (...) {
        reportEscaped("IC_showNetSettings");
        return 0;
    }
}

UPLINK_EXPORT int IC_showDetailsData(const char *text_, int length_)
{
    try {
        // 1 is the same value showDetails returns for bad arguments: not shown.
        return haveApplication("IC_showDetailsData") ? showDetails(text_, length_) : 1;
    } catch (...) {
        reportEscaped("IC_showDetailsData");
        return 1;
    }
}
