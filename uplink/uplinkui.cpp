/*
 * Serves the exports with helpers for settings, messages and dialogs. The no-wait and timeout test
 * variables are read anew at each call, so each box or dialog decides for itself whether to block.
 * Upload host and proxy are read and written through RegistryStore under a key named after the
 * host application, and a proxy host is checked before use. TNetSettingsDialog loads these
 * settings when built; on OK it checks and writes them, and stays open on any refusal.
 * TDetailsDialog shows read-only text in a fixed-width font, with a tab stop fitted to the labels.
 */
#include "uplinkui.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "RegistryStore.h"
#include "uplinkmfc.h"
#include "uploadhost.h"

namespace {

const QString caption = QStringLiteral("CorvalinSoft Online");
// The transfer's no-progress limit when the variable is unset or unusable. The overall deadline is
// twice this.
constexpr int defaultTimeoutMs = 60000;

// The host program's own key, as it keeps its other settings.
QString settingsKey()
{
    // The application's name is part of the key, so each host program keeps its own network
    // settings.
    return QStringLiteral("Software\\CorvalinSoft\\") + QCoreApplication::applicationName();
}

} // namespace

bool uplinkNoWait()
{
    // Only exactly "1" turns the mode on; "true" or "yes" leave it off.
    return qEnvironmentVariable(uplinkNoWaitVariable) == QLatin1String("1");
}

int uplinkTimeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariable(uplinkTimeoutVariable).toInt(&ok);
    // Text that is not a number, zero or negative falls back to 60000 ms.
    return ok && ms > 0 ? ms : defaultTimeoutMs;
}

int uplinkDeadlineMs()
{
    // The doubling is done in 64 bits and then clamped: a timeout of 2000000000 gives 4000000000,
    // cut to INT_MAX rather than overflowing int.
    return int(std::min<qint64>(2 * qint64(uplinkTimeoutMs()), std::numeric_limits<int>::max()));
}

QWidget *uplinkHostWindow()
{
    // An open modal dialog comes first, so a box opened from it stacks above it instead of behind
    // it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void uplinkMessage(const QString &text_, bool failure_)
{
    const QMessageBox::Icon icon = failure_ ? QMessageBox::Warning : QMessageBox::Information;
    if (uplinkNoWait()) {
        auto *box = new QMessageBox(icon, caption, text_, QMessageBox::Ok, uplinkHostWindow());
        // The object name is set in both branches, so tests find the box by it.
        box->setObjectName(QStringLiteral("UplinkMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        return;
    }
    QMessageBox box(icon, caption, text_, QMessageBox::Ok, uplinkHostWindow());
    box.setObjectName(QStringLiteral("UplinkMessage"));
    box.exec();
}

UplinkSettings readUplinkSettings()
{
    const RegistryStore store(settingsKey());
    UplinkSettings settings;
    settings.host = trimmedUploadHost(store.readString(uplinkSettingsSection, uplinkHostValue));
    settings.proxyHost = store.readString(uplinkSettingsSection, uplinkProxyHostValue).trimmed();
    settings.proxyPort = store.readInteger(uplinkSettingsSection, uplinkProxyPortValue, uplinkDefaultProxyPort);
    // A port outside 1 to 65535, perhaps written by hand, becomes 8080 instead of being refused.
    if (settings.proxyPort < 1 || settings.proxyPort > 65535)
        settings.proxyPort = uplinkDefaultProxyPort;
    return settings;
}

QString withStandIns(const QString &text_)
{
    QString shown;
    shown.reserve(text_.size());
    for (qsizetype i = 0; i < text_.size();) {
        // A format character beyond the first plane, such as a tag, is a pair.
        const qsizetype length =
            text_[i].isHighSurrogate() && i + 1 < text_.size() && text_[i + 1].isLowSurrogate() ? 2 : 1;
        const char32_t c = length == 2 ? QChar::surrogateToUcs4(text_[i], text_[i + 1]) : text_[i].unicode();
        const QChar::Category category = QChar::category(c);
        // A tab or newline is replaced too. A format character such as U+200E, or a tag stored as
        // a surrogate pair, becomes one U+FFFD.
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            shown += QChar(QChar::ReplacementCharacter);
        else
            shown += QStringView(text_).mid(i, length);
        i += length;
    }
    return shown;
}

QString shownSetting(const QString &text_)
{
    return withStandIns(text_.size() > 100 ? text_.left(100) + QStringLiteral("...") : text_);
}

QString proxyHostProblem(const QString &host_)
{
    const QString host = host_.trimmed();
    // An empty proxy host means a direct connection, so it is never a problem.
    if (host.isEmpty())
        return {};
    if (host.size() > 253)
        return QStringLiteral("it is longer than a host name can be (253 characters)");
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (scheme.match(host).hasMatch())
        return QStringLiteral("it begins with a scheme, and only the proxy's host name or address goes there");
    QUrl check;
    check.setHost(host, QUrl::StrictMode);
    if (check.isValid() && !check.host().isEmpty())
        return {};
    // Reached only after the strict check failed. It merely picks the message: "proxy:3128" and
    // "[::1]:3128" match and are told that the port belongs in its own field.
    static const QRegularExpression port(QStringLiteral("^([^:\\[\\]]+|\\[[^\\]]*\\]):[0-9]*$"));
    if (port.match(host).hasMatch())
        return QStringLiteral("it ends with a port, which is set apart as the proxy port");
    return QStringLiteral("it is not a host name or address");
}

bool writeUplinkSettings(const UplinkSettings &settings_)
{
    RegistryStore store(settingsKey());
    bool ok = store.writeString(uplinkSettingsSection, uplinkHostValue, trimmedUploadHost(settings_.host));
    // The write comes before "&& ok", so every value is attempted even after an earlier one
    // failed. The result is false if any of them failed.
    ok = store.writeString(uplinkSettingsSection, uplinkProxyHostValue, settings_.proxyHost.trimmed()) && ok;
    ok = store.writeInteger(uplinkSettingsSection, uplinkProxyPortValue, settings_.proxyPort) && ok;
    return ok;
}

QString uplinkSettingsLocation()
{
    return RegistryStore(settingsKey()).location(uplinkSettingsSection);
}

TNetSettingsDialog::TNetSettingsDialog(QWidget *parent_) : QDialog(parent_)
{
    setObjectName(QStringLiteral("UplinkNetSettings"));
    setWindowTitle(QStringLiteral("Network Settings"));
    auto *form = new QFormLayout;
    Host = new QLineEdit(this);
    Host->setObjectName(QStringLiteral("Host"));
    Host->setPlaceholderText(QStringLiteral("example.com or https://example.com:8443"));
    ProxyHost = new QLineEdit(this);
    ProxyHost->setObjectName(QStringLiteral("ProxyHost"));
    ProxyHost->setPlaceholderText(QStringLiteral("none: a direct connection"));
    ProxyPort = new QSpinBox(this);
    ProxyPort->setObjectName(QStringLiteral("ProxyPort"));
    // The range is the one readUplinkSettings enforces, so the loaded port is shown as it is.
    ProxyPort->setRange(1, 65535);
    form->addRow(QStringLiteral("&Upload host:"), Host);
    form->addRow(QStringLiteral("&Proxy host:"), ProxyHost);
    form->addRow(QStringLiteral("P&roxy port:"), ProxyPort);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TNetSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TNetSettingsDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, sizeHint().height());

    // Read after the widgets exist, so each field starts from the stored value.
    const UplinkSettings settings = readUplinkSettings();
    Host->setText(settings.host);
    ProxyHost->setText(settings.proxyHost);
    ProxyPort->setValue(settings.proxyPort);
}

void TNetSettingsDialog::accept()
{
    UplinkSettings settings;
    settings.host = Host->text();
    settings.proxyHost = ProxyHost->text();
    // The checks below run in order, and each returns before QDialog::accept. So the dialog stays
    // open and wasSaved stays false.
    settings.proxyPort = ProxyPort->value();
    // Kept open on each refusal, so what was typed is not lost.
    if (trimmedUploadHost(settings.host).size() > uploadHostLimit) {
        uplinkMessage(QStringLiteral("The upload host is longer than an upload host can be (%1 characters). The "
                                     "settings were not saved.")
                          .arg(uploadHostLimit),
                      true);
        return;
    }
    if (const QString why = proxyHostProblem(settings.proxyHost); !why.isEmpty()) {
        uplinkMessage(QStringLiteral("The proxy host \"%1\" cannot be used: %2. The settings were not saved.")
                          .arg(shownSetting(settings.proxyHost.trimmed()), why),
                      true);
        return;
    }
    if (!writeUplinkSettings(settings)) {
        uplinkMessage(QStringLiteral("The network settings could not be saved in %1.").arg(uplinkSettingsLocation()),
                      true);
        return;
    }
    wasSaved = true;
    QDialog::accept();
}

TDetailsDialog::TDetailsDialog(const QString &text_, QWidget *parent_) : QDialog(parent_)
{
    setObjectName(QStringLiteral("UplinkDetails"));
    setWindowTitle(QStringLiteral("Project Details"));
    Text = new QPlainTextEdit(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Each line is a label, a tab and a value: the values stand in one
    // column two letters past the longest label, which an unusually long
    // label may pass.
    const QFontMetrics metrics(Text->font());
    // In the fixed-width font, the width of "M" serves as one letter.
    const int letter = metrics.horizontalAdvance(QLatin1Char('M'));
    int widest = 0;
    for (const QString &line : text_.split(QLatin1Char('\n')))
        if (const qsizetype tab = line.indexOf(QLatin1Char('\t')); tab > 0)
            widest = std::max(widest, metrics.horizontalAdvance(line.left(tab)));
    // The column is capped at 40 letters. With an 8-pixel letter and a widest label of 10 letters
    // the stop is 80 + 16 = 96 pixels.
    Text->setTabStopDistance(std::min(widest, 40 * letter) + 2 * letter);
    Text->setPlainText(text_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The box's Close button emits rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &TDetailsDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Text, 1);
    layout->addWidget(buttons);
    resize(600, 480);
}
