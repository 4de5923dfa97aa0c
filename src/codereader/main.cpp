// brevan-codereader: reads the codes of camera frames for the app, in a process of its own, so
// that the code library failing on a frame takes down this process and not the app. Frames come
// on standard input and the codes found go to standard output, one message each
// (platform/CodeReaderMessages.h); it ends when its input does, or on a message out of order.
#include "platform/CodeReaderMessages.h"
#include "platform/MachineCode.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

bool writeAll(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

void complain(const QString& why)
{
    std::fprintf(stderr, "brevan-codereader: %s\n", qPrintable(why));
}

}

int main()
{
    QByteArray input;
    char chunk[1 << 16];
    for (;;) {
        QByteArray body;
        const auto taken = CodeReaderMessages::takeMessage(input, CodeReaderMessages::kMaxFrameMessage, body);
        if (taken == CodeReaderMessages::Take::Broken) {
            complain(QStringLiteral("a message's length is out of range"));
            return 2;
        }
        if (taken == CodeReaderMessages::Take::Incomplete) {
            // What has come so far: a frame is answered as soon as it is whole.
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                if (!input.isEmpty())
                    complain(QStringLiteral("input ended within a message"));
                return input.isEmpty() ? 0 : 2;
            }
            input.append(chunk, qsizetype(got));
            continue;
        }
        QString error;
        const auto answer = CodeReaderMessages::answerFrame(body, MachineCodes::read, &error);
        if (!answer) {
            complain(error);
            return 2;
        }
        if (!writeAll(*answer))
            return 3;
    }
}
