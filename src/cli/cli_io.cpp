// Files, standard output and standard error for the commands of velmora-cli.
#include "cli_io.h"

#include "base/file_access.h"
#include "base/platform_console.h"
#include "base/platform_files.h"
#include "base/platform_folders.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace velmora::cli {

namespace {

struct InputFile {
    QString path;
    platform::FileIdentity identity;
};

// The regular files this run read: an output never goes over one of them.
std::vector<InputFile>& inputs()
{
    static std::vector<InputFile> files;
    return files;
}

// The identities (platform::identity_of) of the files this run read by names Qt cannot spell.
std::vector<QByteArray>& native_inputs()
{
    static std::vector<QByteArray> identities;
    return identities;
}

// The first fault of a write to standard output (an error number), and whether a command already told it.
int stdout_error = 0;
bool stdout_error_told = false;

void note_stdout_fault()
{
    if (stdout_error == 0)
        stdout_error = errno != 0 ? errno : EIO;
}

// The input that `identity` names, or nullptr.
const InputFile* input_named_by(const std::optional<platform::FileIdentity>& identity)
{
    if (!identity)
        return nullptr;
    for (const InputFile& input : inputs()) {
        if (input.identity == *identity)
            return &input;
    }
    return nullptr;
}

bool write_to_stdout(const QByteArray& bytes, QString* reason)
{
    if (const InputFile* input = input_named_by(platform::standard_output_identity())) {
        *reason = QStringLiteral("standard output is the input file %1; it is not written over").arg(input->path);
        return false;
    }
    write_stdout(bytes);
    if (stdout_error != 0) {
        *reason = platform::system_reason(stdout_error);
        stdout_error_told = true;
        return false;
    }
    return true;
}

// The length of the valid UTF-8 sequence at `i`, or 0.
int utf8_length(const QByteArray& bytes, int i)
{
    const auto byte = [&](int k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned int low = 0x80;
    unsigned int high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

namespace {

// The arguments as the system gave them (see remember_native_arguments).
std::vector<QByteArray>& native_arguments()
{
    static std::vector<QByteArray> arguments;
    return arguments;
}

} // namespace

QByteArray native_argument(const QString& path)
{
    for (const QByteArray& native : native_arguments()) {
        if (QFile::decodeName(native) == path)
            return native;
    }
    return QFile::encodeName(path);
}

void remember_native_arguments(int argc, char* argv[])
{
    for (int i = 0; i < argc; ++i)
        native_arguments().emplace_back(argv[i]);
}

QString shown_path(const QByteArray& native)
{
    QString out;
    int i = 0;
    while (i < native.size()) {
        int run = i;
        int length = 0;
        while (run < native.size() && (length = utf8_length(native, run)) > 0)
            run += length;
        out += QString::fromUtf8(native.constData() + i, run - i);
        if (run < native.size()) {
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(native.at(run)), 2, 16, QLatin1Char('0'));
            ++run;
        }
        i = run;
    }
    return out;
}

QString shown_argument(const QString& path)
{
    return shown_path(native_argument(path));
}

std::optional<QByteArray> read_input(const QString& path)
{
    QString reason;
    const QByteArray native = native_argument(path);
    if (QFile::encodeName(QFile::decodeName(native)) != native) {
        // a name Qt cannot spell (bytes that are not UTF-8) is opened by its bytes and shown escaped
        std::optional<QByteArray> content = platform::read_native_file(native, MAX_INPUT_BYTES, &reason);
        if (!content)
            print_error(shown_path(native) + QStringLiteral(": ") + reason);
        else
            native_inputs().push_back(platform::identity_of(native));
        return content;
    }
    std::optional<QByteArray> content = read_whole_file(path, PipeWait::wait, &reason);
    if (!content) {
        print_error(shown_argument(path) + QStringLiteral(": ") + reason);
        return std::nullopt;
    }
    if (platform::path_state(path).kind == platform::PathKind::regular) {
        if (const std::optional<platform::FileIdentity> identity = platform::file_identity(path))
            inputs().push_back({path, *identity});
    }
    return content;
}

std::optional<QByteArray> read_standard_input(QString* reason)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        *reason = input.errorString();
        return std::nullopt;
    }
    QByteArray content = input.read(MAX_INPUT_BYTES + 1);
    if (content.size() > MAX_INPUT_BYTES) {
        *reason = QStringLiteral("the input is larger than any articulation set");
        return std::nullopt;
    }
    return content;
}

bool write_output(const QString& path, const QByteArray& bytes, QString* reason)
{
    if (path.isEmpty() || path == QLatin1String("-"))
        return write_to_stdout(bytes, reason);
    const QByteArray native = native_argument(path);
    if (QFile::encodeName(QFile::decodeName(native)) != native) {
        // a name Qt cannot spell (bytes that are not UTF-8) is written by its bytes, never under the decoded
        // name, which would be another file
        const QByteArray identity = platform::identity_of(native);
        bool is_input = std::find(native_inputs().begin(), native_inputs().end(), identity) != native_inputs().end();
        for (const InputFile& input : inputs())
            is_input = is_input || platform::identity_of(native_argument(input.path)) == identity;
        if (!identity.isEmpty() && is_input) {
            *reason = QStringLiteral("it is the input file; it is not written over");
            return false;
        }
        return platform::write_native_file(native, bytes, reason);
    }
    const std::optional<platform::FileIdentity> target = platform::file_identity(path);
    if (const InputFile* input = input_named_by(target)) {
        *reason = input->path == path
                      ? QStringLiteral("it is the input file; it is not written over")
                      : QStringLiteral("it is the input file %1; it is not written over").arg(input->path);
        return false;
    }
    // /dev/stdout and the like: written through standard output, which keeps its place (an append goes on
    // appending) and reaches a socket that cannot be opened by name
    if (target && target == platform::standard_output_identity())
        return write_to_stdout(bytes, reason);
    return write_whole_file(path, bytes, PipeWait::wait, reason);
}

void write_stdout(const QByteArray& bytes)
{
    if (stdout_error != 0 || bytes.isEmpty())
        return;
    prepare_stdout(); // the bytes go out as they are, a line feed included
    // flushed at once, so the fault is met here with its own reason
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(stdout) != 0)
        note_stdout_fault();
}

bool finish_standard_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        note_stdout_fault();
    // a standard output closed from the start that nothing was written to is no fault
    errno = 0;
    if (std::fclose(stdout) != 0 && errno != EBADF)
        note_stdout_fault();
    if (stdout_error == 0)
        return true;
    if (!stdout_error_told)
        print_error(QStringLiteral("standard output: ") + platform::system_reason(stdout_error));
    return false;
}

namespace {

bool needs_escape(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029;
}

} // namespace

QString one_line(const QString& text)
{
    const auto plain = [](QChar c) { return !needs_escape(c.unicode()); };
    if (std::all_of(text.cbegin(), text.cend(), plain))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!needs_escape(u))
            out += c;
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x100)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    return out;
}

void print_error(const QString& text)
{
    // a path or a name from a file may hold control characters: never let one reach the terminal or the log
    const QByteArray line = "velmora-cli: " + one_line(text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

} // namespace velmora::cli
